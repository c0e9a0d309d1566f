#include "business/parties/carga_acciones.h"

#include <string>
#include <utility>

#include "business/core/consulta.h"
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

// The channel or state whose code `maestro` holds, as stored, when there is one.
template <class M>
void Aplicar(const TRegistrosPorCodigo<M>& maestros, M& maestro) {
  if (const M* guardado = maestros.Buscar(maestro.Datos().Codigo)) maestro.Copiar(*guardado);
}

}  // namespace

std::map<std::int32_t, std::vector<TDocumentoAccion>> LeerDocumentosAcciones(TIBSQL& sql,
                                                                            const std::vector<std::int32_t>& acciones) {
  std::vector<TValorSQL> claves;
  for (const std::int32_t a : acciones) claves.push_back(TValorSQL::Entero(a));
  std::map<std::int32_t, std::vector<TDocumentoAccion>> documentos;
  // No ORDER BY: each action's documents come in stored order, as the read of one
  // action gives them.
  for (const std::vector<TValorSQL>& tramo : TConsulta::Tramos(claves)) {
    TConsulta("SELECT ACCION_, TIPO_, SERIE_, NUMERO_ FROM CERM_ACC_SAL_ALM")
        .Lista(" WHERE ACCION_ IN (", tramo, ")")
        .Ejecutar(sql);
    for (; !sql.Eof(); sql.Next()) {
      const TDocumentoAccion d{sql.Fields(0).AsInteger(), sql.Fields(1).AsInteger(), sql.Fields(2).AsInteger(),
                               sql.Fields(3).AsInteger()};
      documentos[d.Accion].push_back(d);
    }
    sql.Close();
  }
  return documentos;
}

std::vector<TDocumentoAccion> LeerDocumentosAccion(TIBSQL& sql, std::int32_t accion) {
  return std::move(LeerDocumentosAcciones(sql, {accion})[accion]);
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
  FDocumentos = LeerDocumentosAcciones(sql, numeros);
}

const std::vector<TDocumentoAccion>& TPaginaAcciones::Documentos(std::size_t i) const {
  static const std::vector<TDocumentoAccion> kNinguno;
  const auto d = FDocumentos.find(FAcciones[i]->Datos().Accion);
  return d == FDocumentos.end() ? kNinguno : d->second;
}
