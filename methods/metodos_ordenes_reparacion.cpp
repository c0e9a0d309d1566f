// Repair orders on the handheld clients: the days on which orders exist that match
// the client's filters (customer range, routes, series, finished orders), and the
// save and update of an order with its stock booking and synchronisation test.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/core/consulta.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/parties/automovil.h"
#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "business/production/orden_reparacion.h"
#include "business/production/trabajo_reparacion.h"
#include "json/claves_json.h"
#include "json/orden_reparacion_json.h"
#include "methods/documentos_dia.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "methods/sincronizacion.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"

namespace {

// Finished orders are left out unless `finalizadas` is exactly "S"; so are those
// whose FINALIZADA is NULL.
const char* CondicionFinalizadas(const std::string& finalizadas) {
  return finalizadas == "S" ? "" : "AND OREP.FINALIZADA != 'S' ";
}

void GetFechasOrdenesReparacionJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                    TTextoPlano rutas, TFechaHoraEntrada desde, TTextoPlano series,
                                    std::string finalizadas) {
  TFiltroDia filtro{cliIni, cliFin, std::move(rutas), TTextoPlano(""), desde.valor, std::move(series),
                    TTextoPlano("")};
  FechasDia(c, lista,
            ConsultaDia(c, TLecturaDia::Fechas, TOrdenReparacion::kTipoDocumento, CondicionFinalizadas(finalizadas),
                        filtro, TFechaDia::Propia, nullptr, kOrdenesReparacion));
}

// The orders of one day under the same filters, each as OrdenReparacionToJSON
// makes it, written in place ({} for a row whose order does not load).
void GetOrdenesReparacionJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                              TTextoPlano rutas, TFechaHoraEntrada dia, TTextoPlano series, std::string finalizadas) {
  TFiltroDia filtro{cliIni, cliFin, std::move(rutas), TTextoPlano(""), dia.valor, std::move(series), TTextoPlano("")};
  DocumentosEscritosEnLista<TOrdenReparacion>(
      QueryDia(c), lista,
      ConsultaDia(c, TLecturaDia::Documentos, TOrdenReparacion::kTipoDocumento, CondicionFinalizadas(finalizadas),
                  filtro, TFechaDia::Propia, nullptr, kOrdenesReparacion),
      [&](TOrdenReparacion& orden, JsonObjectWriter& objeto) { EscribirOrdenReparacion(orden, c.ConsultaAux(), objeto); });
  ExportadosDia(c, lista, "ordenes de reparación", dia.valor, "Exportadas");
}


// --- Save and update ------------------------------------------------------------------------

std::string Clave(const TOrdenReparacion& orden) {
  return std::to_string(orden.GetSerie().Datos().Serie) + "/" + std::to_string(orden.Datos().Numero);
}

// Every record the order names exists, checked in this order; the first missing
// one refuses the save with its text.
// What the order's mapping found (`leidos`) is not looked up again.
void ComprobarReferencias(TLlamada& c, TOrdenReparacion& orden, const TLeidosOrden& leidos) {
  TIBQuery& query = c.Consulta();
  const auto exigir = [](bool existe, const char* que) {
    if (!existe) throw std::runtime_error(std::string("No se puede traspasar la orden de reparación. ") + que);
  };
  TCliente cliente;
  cliente.Datos().Cliente = orden.NumeroCliente();
  exigir(leidos.cliente || cliente.Existe(query), "Cliente no existe.");
  TSerie serie;
  serie.Datos().Serie = orden.GetSerie().Datos().Serie;
  exigir(leidos.serie || serie.Consultar(query) > 0, "Serie no existe.");
  TAlmacen almacen;
  almacen.Datos().Almacen = orden.GetAlmacen().Datos().Almacen;
  exigir(almacen.ConsultarAlmacen(query, true) > 0, "Almacen no existe.");
  if (const std::string& codigo = orden.GetAutomovil().Datos().Matricula; !codigo.empty()) {
    TAutomovil objeto;
    objeto.Datos().Matricula = codigo;
    exigir(leidos.automovil || objeto.Consultar(query) > 0, "Objeto no existe.");
  }
  if (const std::int32_t numero = orden.GetSubcuenta().Datos().Numero; numero > 0) {
    TSubcuenta subcuenta;
    subcuenta.NumeroCliente() = cliente.Datos().Cliente;
    subcuenta.Datos().Numero = numero;
    exigir(leidos.subcuenta || subcuenta.Consultar(query) > 0, "Subcuenta no existe.");
  }
}

// Books the order's stock when asked for (or when it was booked before an
// update): `error` then answers "VALIDADO".
void Reservar(TLlamada& c, TOrdenReparacion& orden, bool reservar) {
  if (!reservar) return;
  orden.ActualizarStock(c.Sentencia());
  c.SetError("VALIDADO");
}

// Booking stores the totals it computes: computed before the order is written,
// each row is written once. The advance is checked first against the total sent,
// as the write would.
void TotalesAntesDeReservar(TOrdenReparacion& orden, TIBQuery& query) {
  orden.ComprobarAnticipo();
  orden.CalcularTotales(query);
}

// "<accion> del cliente N-<name> con número S/N" after the commit, the name by
// "MostrarNombreComercial".
void AvisarOrden(TLlamada& c, std::string linea, const char* accion, TOrdenReparacion& orden,
                 const std::string& clave) {
  const TCliente& cliente = orden.GetCliente();
  TrasGuardar(c, std::move(linea),
              accion + std::to_string(orden.NumeroCliente()) + "-" +
                  NombreAviso(c, cliente.Datos().Nombre, cliente.Datos().NomComercial) + " con número " + clave);
}

// The stored twin answers the save: its number, "VALIDADO" when its stock is
// booked (as the lost answer said), and a level-1 line.
void ResponderGemela(TLlamada& c, TNumeroGuardado& numero, TOrdenReparacion& orden, std::int32_t gemela) {
  TOrdenReparacion guardada;
  guardada.GetSerie().Datos().Serie = orden.GetSerie().Datos().Serie;
  guardada.Datos().Numero = gemela;
  guardada.Consultar(c.Consulta());
  numero.valor = gemela;
  c.SetError(guardada.Datos().Stock ? "VALIDADO" : "");
  orden.Datos().Numero = gemela;
  c.Log(TNivelLog::Sincronizacion,
        "Orden de reparación ya existente con número " + Clave(orden) + ". Se marcará como exportado en Tavenor.");
}

// The order's writes run in a savepoint: a number the key refuses is answered
// with the duplicate-number text (or by the stored order when it is this one),
// and nothing of this save stays (the series' counter included), whatever the
// frame then commits. The series stays locked from the checks to the commit, so
// that a resend saved by another call is committed before this one looks.
void SaveOrdenReparacionJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada json) {
  TOrdenReparacion orden;
  TLecturasGuardado lecturas(orden);
  std::string duplicado;
  {
    TAmbitoPuntoGuardado punto(c.Transaccion());
    try {
      TLeidosOrden leidos;
      JSONToOrdenReparacion(*json, orden, c.Consulta(), &leidos);
      ComprobarReferencias(c, orden, leidos);
      orden.ClienteHallado();
      const bool definitiva = claves_json::Booleano(claves_json::Requerida(*json, "serie_definitiva"));
      const bool reservar = claves_json::Booleano(claves_json::Requerida(*json, "VALIDAR_ORDENES"));
      // Its counters read as the lock finds them: the numbering reads and locks
      // the series no more.
      lecturas.BloquearSerie(orden.GetSerie(), c.Consulta());
      if (orden.Datos().Numero == 0) {
        if (const std::vector<std::int32_t> gemelas = DocumentosGemelos(c.Consulta(), orden); !gemelas.empty()) {
          ResponderGemela(c, numero, orden, gemelas.front());
          return;
        }
      }
      if (definitiva && orden.Datos().Numero > 0)
        RegistrarNumeroPropio(orden.GetSerie(), TClaseNumeracion::OrdenReparacion, orden.Datos().Numero, c.Sentencia(),
                              true);
      if (reservar) TotalesAntesDeReservar(orden, c.Consulta());
      orden.Insertar(c.Sentencia());  // a number of 0 is the series'
      if (reservar) {
        orden.ReservarInsertada(c.Sentencia());
        c.SetError("VALIDADO");
      }
      punto.Liberar();
    } catch (const EIBError& e) {
      if (!EsClaveDuplicada(e, "PK_ORDENREP")) throw;
      duplicado = e.what();
    }
  }
  if (!duplicado.empty()) {
    c.SetError("");
    if (!DocumentosGemelos(c.Consulta(), orden, orden.Datos().Numero).empty()) {
      ResponderGemela(c, numero, orden, orden.Datos().Numero);
      return;
    }
    try {
      c.SetError("La orden de reparación " + Clave(orden) +
                 " no puede guardarse en Holvane ERP porque el número ya existe. Revise y cambie el número en "
                 "Tavenor y vuelva a exportarlo.");
      c.Log(TNivelLog::Excepcion, "Error guardando orden de reparación: " + duplicado);
    } catch (const std::exception& e) {
      c.SetError(e.what());
      c.Log(TNivelLog::Excepcion, std::string("Error generando orden de reparación: ") + e.what());
    }
    return;
  }
  numero.valor = orden.Datos().Numero;
  const std::string clave = Clave(orden);
  AvisarOrden(c,
              "Guardada nueva orden de reparación del cliente " + std::to_string(orden.NumeroCliente()) +
                  " con el número " + clave,
              "Guardada nueva orden de reparación del cliente ", orden, clave);
}

// Lock, then load: a second update of the same order waits for nothing and fails
// with the lock-conflict text, or, once the first committed, loads its result and
// faces the synchronisation test. The order and its jobs are written from the
// copy; its advances are the stored ones plus those new to it.
void UpdateOrdenReparacionJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada json, std::int32_t modo) {
  TOrdenReparacion orden;
  orden.GetSerie().Datos().Serie = StrToInt(claves_json::Requerida(*json, "serie_"));
  orden.Datos().Numero = StrToInt(claves_json::Requerida(*json, "documento_"));
  const std::string clave = Clave(orden);
  if (orden.Bloquear(c.Consulta()) == 0) {
    const std::string texto = "La orden de reparación " + clave + " no existe en Holvane ERP, no se puede actualizar.";
    c.SetError(texto);
    c.Log(TNivelLog::Sincronizacion, texto);
    return;
  }
  orden.ExigirLecturaCompleta();
  ComprobarSincronizacion(c, modo, orden.Datos().TimeUpdate, *json, kSincronizacionOrden);
  if (orden.Datos().Facturado)
    throw std::runtime_error(
        "Orden no sincronizada. La orden de reparación está FACTURADA en Holvane ERP. No se puede actualizar.");
  if (orden.Datos().Finalizada)
    throw std::runtime_error(
        "Orden no sincronizada. La orden de reparación está FINALIZADA en Holvane ERP. No se puede actualizar.");
  const bool reservada = orden.Datos().Stock;
  if (reservada) orden.DeshacerStock(c.Sentencia());
  JSONToOrdenReparacion(*json, orden, c.Consulta());
  // The money received stays as stored, whatever the copy holds; the header's
  // amounts are those of the advances.
  orden.UnirAnticiposGuardados(c.Consulta());
  bool reservar = reservada;
  try {
    reservar = reservar || claves_json::Booleano(claves_json::Requerida(*json, "VALIDAR_ORDENES"));
  } catch (const std::exception&) {
    // refused below, after the write, at its place
  }
  if (reservar) TotalesAntesDeReservar(orden, c.Consulta());
  orden.Modificar(c.Sentencia());
  Reservar(c, orden, claves_json::Booleano(claves_json::Requerida(*json, "VALIDAR_ORDENES")) || reservada);
  numero.valor = StrToInt(claves_json::Requerida(*json, "documento_"));
  AvisarOrden(c, "Actualizada correctamente la orden de reparación " + clave,
              "Actualizada la orden de reparación del cliente ", orden, clave);
}

}  // namespace

void RegistrarMetodosOrdenesReparacion(TRegistroMetodos& r) {
  r.Registrar<GetFechasOrdenesReparacionJSON>(
      "GetFechasOrdenesReparacionJSON", {"cli_ini", "cli_fin", "rutas", "fecha_desde", "series", "finalizadas"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando fechas de ordenes de reparacion: "});
  r.Registrar<GetOrdenesReparacionJSON>(
      "GetOrdenesReparacionJSON", {"cli_ini", "cli_fin", "rutas", "docs_del_dia", "series", "finalizadas"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando ordenes de reparación: "});
  r.Registrar<SaveOrdenReparacionJSON>("SaveOrdenReparacionJSON", {"JSONOrdenReparacion"},
                                       {.acceso = TAcceso::Escritura, .errorLog = "Error guardando orden de reparación: "});
  r.Registrar<UpdateOrdenReparacionJSON>(
      "UpdateOrdenReparacionJSON", {"JSONOrdenReparacion", "modo_sync"},
      {.acceso = TAcceso::Escritura, .errorLog = "Error actualizando orden de reparación: "});
}
