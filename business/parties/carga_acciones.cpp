#include "business/parties/carga_acciones.h"

#include <algorithm>
#include <string>

#include "business/core/pagina_claves.h"
#include "business/core/registros_por_codigo.h"
#include "business/parties/accion.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/proveedor.h"
#include "business/users/codigos_vendedor.h"
#include "platform/db/ibx.h"

namespace {

// What the answer reads of a supplier: its code as stored and its name.
struct TNombreProveedor {
  std::string Codigo;
  std::string Nombre;
};

// An action whose answer names its supplier: neither customer nor prospect.
bool NombraProveedor(const TAccion& a) {
  return a.Cliente().Numero() <= 0 && a.PosibleCliente().GetCodigo() <= 0 && !a.Proveedor().GetCodigo().empty();
}

// The stored code and description of the channel or state whose code `maestro`
// holds, when there is one: all the answer reads of it (no copy of the record).
template <class M>
void Aplicar(const TRegistrosPorCodigo<M>& maestros, M& maestro) {
  if (const M* guardado = maestros.Buscar(maestro.Datos().Codigo)) {
    maestro.Datos().Codigo = guardado->Datos().Codigo;
    maestro.Datos().Descripcion = guardado->Datos().Descripcion;
  }
}

}  // namespace

// No ORDER BY: each action's documents come in stored order, as the read of one
// action gives them; the sort by action keeps it.
void TDocumentosAcciones::Cargar(TIBSQL& sql, const std::vector<std::int32_t>& acciones) {
  if (acciones.empty()) return;
  std::vector<std::vector<TValorSQL>> claves;
  claves.reserve(acciones.size());
  for (const std::int32_t accion : acciones) claves.push_back({TValorSQL::Entero(accion)});
  const TPaginaClaves pagina({"ACCION_"}, std::move(claves));
  for (const TConsulta& consulta : pagina.Consultas("SELECT ACCION_, TIPO_, SERIE_, NUMERO_ FROM CERM_ACC_SAL_ALM", "WHERE", "")) {
    consulta.Ejecutar(sql);
    for (; !sql.Eof(); sql.Next())
      FDocumentos.push_back({sql.Fields(0).AsInteger(), sql.Fields(1).AsInteger(), sql.Fields(2).AsInteger(),
                             sql.Fields(3).AsInteger()});
    sql.Close();
  }
  std::stable_sort(FDocumentos.begin(), FDocumentos.end(),
                   [](const TDocumentoAccion& a, const TDocumentoAccion& b) { return a.Accion < b.Accion; });
}

std::span<const TDocumentoAccion> TDocumentosAcciones::De(std::int32_t accion) const {
  const auto [desde, hasta] = std::equal_range(
      FDocumentos.begin(), FDocumentos.end(), TDocumentoAccion{.Accion = accion},
      [](const TDocumentoAccion& a, const TDocumentoAccion& b) { return a.Accion < b.Accion; });
  return {desde, hasta};
}

std::vector<TDocumentoAccion> LeerDocumentosAccion(TIBSQL& sql, std::int32_t accion) {
  TDocumentosAcciones documentos;
  documentos.Cargar(sql, {accion});
  const std::span<const TDocumentoAccion> suyos = documentos.De(accion);
  return {suyos.begin(), suyos.end()};
}

TPaginaAcciones::TPaginaAcciones() = default;

TPaginaAcciones::~TPaginaAcciones() = default;

void TPaginaAcciones::LeerFilas(TIBSQL& filas) {
  for (; !filas.Eof(); filas.Next()) FAcciones.emplace_back(std::make_unique<TAccion>())->LeerDeDataSet(filas);
  filas.Close();
}

void TPaginaAcciones::CargarRelacionados(TIBSQL& sql) {
  TRegistrosPorCodigo<TCanalCERM> canales("SELECT * FROM CERM_CANAL", TCanalCERM::Declaracion().Identidad());
  TRegistrosPorCodigo<TEstadoCERM> estados("SELECT * FROM CERM_ESTADO", TEstadoCERM::Declaracion().Identidad());
  TCodigosVendedor empleados;
  TRegistrosPorCodigo<TNombreProveedor> proveedores(
      "SELECT PROVEEDOR_, NOMBRE FROM PROVEEDOR", TProveedor::Declaracion().Identidad(),
      [](TNombreProveedor& p, TIBCustomStatement& fila) {
        p.Codigo = fila.Fields(0).AsString();
        p.Nombre = fila.Fields(1).AsString();
      });
  std::vector<std::int32_t> numeros;
  numeros.reserve(FAcciones.size());
  for (const auto& a : FAcciones) {
    numeros.push_back(a->Datos().Accion);
    // Empty codes name nothing: the action's own load does not look them up.
    if (!a->GetCanal().Datos().Codigo.empty()) canales.Pedir(a->GetCanal().Datos().Codigo);
    if (!a->GetEstado().Datos().Codigo.empty()) estados.Pedir(a->GetEstado().Datos().Codigo);
    for (const std::string* e : {&a->EmpleadoOrigen().GetCodigo(), &a->EmpleadoDestino().GetCodigo()})
      if (!e->empty()) empleados.Pedir(*e);
    if (NombraProveedor(*a)) proveedores.Pedir(a->Proveedor().GetCodigo());
  }
  canales.Cargar(sql);
  estados.Cargar(sql);
  empleados.Cargar(sql);
  proveedores.Cargar(sql);
  for (const auto& a : FAcciones) {
    Aplicar(canales, a->GetCanal());
    Aplicar(estados, a->GetEstado());
    empleados.Aplicar(a->EmpleadoOrigen().GetCodigo());
    empleados.Aplicar(a->EmpleadoDestino().GetCodigo());
    if (!NombraProveedor(*a)) continue;
    if (const TNombreProveedor* p = proveedores.Buscar(a->Proveedor().GetCodigo())) {
      TProveedor& proveedor = a->GetProveedor();
      proveedor.Datos().Proveedor = p->Codigo;
      proveedor.Datos().Nombre = p->Nombre;
    }
  }
  FDocumentos.Cargar(sql, numeros);
}

std::span<const TDocumentoAccion> TPaginaAcciones::Documentos(std::size_t i) const {
  return FDocumentos.De(FAcciones[i]->Datos().Accion);
}
