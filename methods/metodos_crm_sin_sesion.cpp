// CRM actions read without a session by the push-notice sender, which names the
// company database by its description. The setting CRMSinSesion of the section
// "DataSnap Server" says which addresses may call (direcciones_permitidas.h).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/config/conexion_bd.h"
#include "business/core/consulta.h"
#include "business/parties/accion.h"
#include "business/parties/carga_acciones.h"
#include "json/crm_json.h"
#include "methods/direcciones_permitidas.h"
#include "methods/filtros_crm.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/log.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/lista_empresas.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kUsuario = "Tavenor Cloud";

// The call's company database, opened by the description `bd` (the last entry of
// the list equal to it ignoring case); null when none is listed. The list is read
// on a connection of its own, so no login waits on this call.
std::unique_ptr<TTavenorSessionData> AbrirPorDescripcion(TLlamada& c, const std::string& bd) {
  const std::optional<std::vector<TDatosConexionBD>> entradas = c.Datos().Empresas().Leer(c.Datos());
  if (!entradas) throw std::runtime_error("No se pudo abrir la BD de sistema");
  const std::string buscada = UpperCase(bd);
  const TDatosConexionBD* elegida = nullptr;
  for (const TDatosConexionBD& e : *entradas)
    if (UpperCase(e.Descripcion) == buscada) elegida = &e;
  if (elegida == nullptr) return nullptr;
  auto sesion = std::make_unique<TTavenorSessionData>(c.Datos(), nullptr, false, false, nullptr);
  TConexionBD entrada;
  entrada.Datos() = *elegida;
  sesion->AbrirEmpresa(entrada);  // a failure logs itself; the first statement then fails
  return sesion;
}

// Runs `cuerpo` on the company named `bd` when the caller's address may call and
// the company is listed; a failure of the body answers `error` with a level-4 line.
template <class F>
void SinSesion(TLlamada& c, const std::string& bd, const char* prefijo, F cuerpo) {
  const std::string ajuste = c.Datos().IniServicio().ReadString("DataSnap Server", "CRMSinSesion", "");
  if (!DireccionPermitida(ajuste, c.Direccion())) {
    c.SetError("Usuario no válido");
    EscribirLog(TNivelLog::Error, kUsuario, bd, "Usuario no válido. Llamada sin sesión rechazada desde " + c.Direccion());
    return;
  }
  const std::unique_ptr<TTavenorSessionData> sesion = AbrirPorDescripcion(c, bd);
  if (!sesion) return;
  // The body works on that company through a call of its own.
  TLlamada llamada(c.Datos(), nullptr, sesion.get(), nullptr);
  try {
    cuerpo(llamada);
  } catch (const std::exception& e) {
    c.SetError(TextoError(e));
    EscribirLog(TNivelLog::Excepcion, kUsuario, bd, prefijo + std::string(e.what()));
  }
}

// `ids` as distinct 32-bit integers; blanks around an item allowed.
std::set<std::int32_t> LeerIds(const std::string& ids) {
  std::set<std::int32_t> numeros;
  std::string_view resto(ids);
  while (true) {
    const std::size_t coma = resto.find(',');
    std::int32_t n = 0;
    if (!TryStrToInt(Trim(resto.substr(0, coma)), n) || Trim(resto.substr(0, coma)).empty())
      throw EConvertError("Lista de acciones no válida");
    numeros.insert(n);
    if (coma == std::string_view::npos) return numeros;
    resto.remove_prefix(coma + 1);
  }
}

void GetAccionesPorIdsJSON(TLlamada& c, TListaJSON& lista, TTextoPlano ids, std::string bd, std::int32_t cliIni,
                           std::int32_t cliFin, TTextoPlano rutas, TTextoPlano vendedores, std::string soloActivas,
                           TFechaHoraEntrada desde) {
  SinSesion(c, bd, "Error exportando acciones: ", [&](const TLlamada& s) {
    // The numbers ascending, in IN lists: each list's actions follow the last's.
    std::vector<TValorSQL> pedidas;
    for (const std::int32_t n : LeerIds(ids.texto)) pedidas.push_back(TValorSQL::Entero(n));
    TPaginaAcciones pagina;
    for (const std::vector<TValorSQL>& tramo : TConsulta::Tramos(pedidas)) {
      TConsulta consulta("SELECT AC.* FROM CERM_ACCION AC ");
      consulta.Linea("LEFT JOIN CLIENTE CL ON AC.CLIENTE_=CL.CLIENTE_ ")
          .Linea("WHERE CL.CLIENTE_>=:? AND CL.CLIENTE_<=:? ", {TValorSQL::Entero(cliIni), TValorSQL::Entero(cliFin)})
          .Lista("AND AC.ACCION_ IN (", tramo, ") ");
      FiltroRutas(consulta, SplitCommaText(rutas.texto), "CL");
      FiltroEmpleados(consulta, VendedoresFiltro(c, vendedores.texto));
      FiltroActivas(consulta, soloActivas, "AC.");
      FiltroFechaDesde(consulta, desde.valor, "AC.");
      consulta.Linea("ORDER BY AC.ACCION_ ASC").Ejecutar(s.Sentencia());
      pagina.LeerFilas(s.Sentencia());
    }
    pagina.CargarRelacionados(s.Sentencia());
    lista.EscribirTextos(pagina.Tamano(), [&](std::string& texto, std::size_t i) {
      EscribirAccionTexto(texto, pagina.Accion(i), pagina.Documentos(i));
    });
    if (!lista.empty())
      EscribirLog(TNivelLog::Correcto, kUsuario, bd,
                  "Exportadas " + std::to_string(lista.size()) + " acciones en segundo plano.");
  });
}

void GetAccionBDJSON(TLlamada& c, TObjetoJSON& objeto, std::int32_t numero, std::string bd) {
  SinSesion(c, bd, "Error exportando accion: ", [&](const TLlamada& s) {
    TAccion accion;
    accion.Datos().Accion = numero;
    if (accion.Consultar(s.Consulta()) == 0) return;
    objeto = AccionToJSON(accion, LeerDocumentosAccion(s.Sentencia(), numero));
    EscribirLog(TNivelLog::Correcto, kUsuario, bd, "Exportada la acción " + std::to_string(numero));
  });
}

}  // namespace

void RegistrarMetodosCRMSinSesion(TRegistroMetodos& r) {
  r.Registrar<GetAccionesPorIdsJSON>("GetAccionesPorIdsJSON",
                                     {"ids", "bd", "cli_ini", "cli_fin", "rutas", "vendedores", "solo_activas",
                                      "fecha_desde"},
                                     {.acceso = TAcceso::Libre});
  r.Registrar<GetAccionBDJSON>("GetAccionBDJSON", {"accion_", "bd"}, {.acceso = TAcceso::Libre});
}
