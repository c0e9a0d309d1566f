/*
 * Builds route conditions for customer lists, queues what must follow a save, and prepares records
 * before they are written. The route filters append text that begins with AND, so the caller's
 * query must already have its WHERE. Notices go from TrasGuardarCliente through TrasGuardarParte
 * to TrasGuardar, each step adding text, and nothing is logged or mailed until the commit.
 */
#include "methods/partes_comun.h"

#include "business/core/consulta.h"
#include "business/parties/cliente.h"
#include "methods/llamada.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/text_helpers.h"
#include "service/aviso_mail.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

std::vector<std::string> VendedoresFiltro(const TLlamada&, std::string_view vendedores) {
  return SplitCommaText(vendedores);
}

void FiltroRutaClientes(TConsulta& consulta, const std::string& ruta) {
  // Closes the parenthesis that both branches below open. A comparison with NULL is never true in
  // SQL, so missing routes need their own test.
  const char* cierre = ruta.empty() ? " OR (C.RUTA_ is null AND S.RUTA_ is null) ) " : " ) ";
  // An overlong route is not bound at all; the false condition takes its place, and `cierre` is
  // then the plain " ) " because the route is not empty.
  if (ruta.size() > TConsulta::kLongitudMaximaCodigo) {
    consulta.Linea(std::string("AND ( (1=0) ") + cierre);
    return;
  }
  consulta.MismoTexto(std::string("AND ( (UPPER(C.RUTA_)=UPPER(:?) OR UPPER(S.RUTA_)=UPPER(:?)) ") + cierre, ruta);
}

void FiltroRutaCartera(TConsulta& consulta, const std::string& ruta) {
  // An empty route needs two tests on each side, since '' does not equal NULL: for sub-accounts,
  // IN finds the empty text and EXISTS finds the NULL.
  if (ruta.empty()) {
    consulta.Linea("AND ( ( C.RUTA_='' OR C.RUTA_ is null)")
        .Linea(" OR '' IN (SELECT UPPER(RUTA_) FROM SUBCUENTA S WHERE S.CLIENTE_=C.CLIENTE_) ")
        .Linea(" OR EXISTS (SELECT 1 FROM SUBCUENTA S WHERE S.CLIENTE_=C.CLIENTE_ AND S.RUTA_ is null)")
        .Linea(" )");
  } else if (ruta.size() > TConsulta::kLongitudMaximaCodigo) {
    consulta.Linea("AND (1=0) ");
  } else {
    consulta.MismoTexto(
        "AND ( UPPER(C.RUTA_)=UPPER(:?) OR UPPER(:?) IN (SELECT UPPER(RUTA_) FROM SUBCUENTA S WHERE "
        "S.CLIENTE_=C.CLIENTE_) )",
        ruta);
  }
}

// The first function keeps `c` by reference, so the call must still exist when the commit runs it;
// the texts are moved in. The time in the notice is that of the sending, not of this call.
void TrasGuardar(TLlamada& c, std::string linea, std::string aviso) {
  c.TrasConfirmar([&c, linea = std::move(linea)] { c.Log(TNivelLog::Correcto, linea); });
  c.TrasConfirmar([aviso = std::move(aviso)] { AnadirAMail(TimeToStr(RelojActual().Now()) + " - " + aviso); });
}

std::string NombreAviso(const TLlamada& c, const std::string& nombre, const std::string& nombreComercial) {
  return c.Datos().IniServicio().ReadBool("Email avisos", "MostrarNombreComercial", false) ? nombreComercial : nombre;
}

void TrasGuardarParte(TLlamada& c, std::string linea, const std::string& accion, const std::string& nombre,
                      const std::string& nombreComercial) {
  // The name is chosen now, before the commit, so the queued notice holds finished text and needs
  // no party object later.
  TrasGuardar(c, std::move(linea), accion + " - " + NombreAviso(c, nombre, nombreComercial));
}

void TrasGuardarCliente(TLlamada& c, std::string linea, const std::string& accion, const TCliente& cliente) {
  TrasGuardarParte(c, std::move(linea), accion, cliente.Datos().Nombre, cliente.Datos().NomComercial);
}

void CargarNombres(TProvinciaPais& holder, TIBQuery& query) {
  // A code that names no stored row keeps its value (with no name): the load
  // alone would clear the province and make the country Spain.
  TDatosProvincia& provincia = holder.GetProvincia().Datos();
  TDatosPais& pais = holder.GetPais().Datos();
  // The codes are copied first because `provincia` and `pais` refer to the very data the loads
  // overwrite.
  const std::int32_t codigoProvincia = provincia.Provincia, codigoPais = pais.Pais;
  // The province is looked up within a country, so the holder's code must be in place before the
  // load.
  holder.GetProvincia().GetPais().Datos().Pais = codigoPais;
  if (holder.GetProvincia().Consultar(query) == 0) provincia.Provincia = codigoProvincia;
  if (holder.GetPais().Consultar(query) == 0) {
    pais.Pais = codigoPais;
    pais.Nombre.clear();
  }
}

int CargarClienteParaEscribir(TLlamada& c, TCliente& cliente, std::int32_t numero) {
  cliente.Datos().Cliente = numero;
  // A customer another transaction holds fails as any write on it does.
  const int filas = cliente.Bloquear(c.Consulta(), TConflictoFila::Motor);
  // A missing customer is left to the caller; the check for a complete reading applies only to a
  // row that was found.
  if (filas == 0) return 0;
  cliente.ExigirLecturaCompleta();
  return filas;
}
