// The save of money received in the field: a record whose subtype names an advance
// goes to its document (anticipo_documento.cpp); any other is the collection of a
// customer's invoice instalment, saved here.
#include <string>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/ledger/cartera.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "json/cartera_json.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "methods/cartera_comun.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ambito_transaccion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "service/aviso_mail.h"
#include "service/session_data.h"

namespace {

using Json = nlohmann::ordered_json;
using claves_json::Requerida;

constexpr const char* kPrefijo = "Error guardando cobro: ";

// The client receives the bare text and the log line carries the prefix. Nothing is raised here,
// so a caller must return at once or the save would go on.
void Rechazar(TLlamada& c, const std::string& texto) {
  c.SetError(texto);
  c.Log(TNivelLog::Excepcion, kPrefijo + texto);
}

// The rows stored with the values the insert of `movimiento` writes: its seller
// or else the instalment's, NULL when empty, and concept 0 as NULL.
bool ExisteIgual(TIBSQL& sql, const TMvtoCarteraCobro& movimiento, const TVencimientoCobro& vencimiento) {
  const TDatosMovimientoCartera& d = movimiento.Datos();
  const std::string& vendedor = d.Vendedor.empty() ? vencimiento.Datos().Vendedor : d.Vendedor;
  // COALESCE on the stored side makes NULL equal to the empty value of the new movement. A
  // movement with concept 0 is stored with CONCEPTO_ NULL, and a plain comparison with 0 would
  // never find it again.
  TConsulta consulta("SELECT FIRST 1 NUMERO FROM MOVIMIENTOCARTERA ");
  consulta.Linea("WHERE FECHA=:? AND TIPO_=:? AND COALESCE(CONCEPTO_,0)=:? ",
                 {TValorSQL::Fecha(d.Fecha), TValorSQL::Texto(std::string(1, movimiento.GetTipo())),
                  TValorSQL::Entero(movimiento.GetConcepto().GetConcepto())})
      .Linea("AND ")
      .TextoIgual("COALESCE(CONCEPTO,'')", d.Concepto)
      .Linea(" AND VENCIMIENTO_=:? AND COALESCE(DEBE,0)=0 AND HABER=:? AND ",
             {TValorSQL::Entero(vencimiento.GetVencimiento()), TValorSQL::Doble(d.Haber)})
      .TextoIgual("COALESCE(VENDEDOR_,'')", vendedor);
  consulta.Ejecutar(sql);
  const bool existe = !sql.Eof();
  // The statement is the call's own, which the insert uses next, so it is closed before the result
  // is returned.
  sql.Close();
  return existe;
}

// What the stored rows say of a collection before it is saved: true to save it.
bool AdmitirCobro(TLlamada& c, TListaJSON& lista, const TMvtoCarteraCobro& nuevo, const TVencimientoCobro& vto) {
  // Two facts decide: whether an equal movement is stored and whether the instalment is marked
  // collected. Both true is a resend, answered as a success; an equal movement alone is refused as
  // a possible duplicate; the mark alone is refused because the instalment is closed. Only when
  // neither holds is the movement saved.
  const std::string numero = std::to_string(vto.GetVencimiento());
  const bool cobrado = vto.GetCobrado() == 'S';
  bool existe = false;
  try {
    existe = ExisteIgual(c.Sentencia(), nuevo, vto);
  } catch (const std::exception& e) {
    // A failing look-up leaves `existe` false, so only the collected mark can still stop the save.
    c.Log(TNivelLog::Sincronizacion, std::string("Error comprobando posible duplicado. ") + e.what());
  }
  // This case must be tested first. A collection that settled its instalment and is sent again
  // would otherwise be refused by one of the tests below, although it is stored. The error is
  // emptied and the stored movements are the answer.
  if (existe && cobrado) {
    c.Log(TNivelLog::Sincronizacion, "Vencimiento " + numero + " ya cobrado y movimiento de cartera ya existente.");
    c.SetError("");
    MovimientosVencimientoJSON(c, lista, vto.GetVencimiento());
    return false;
  }
  if (existe) {
    InformarDuplicado(c, "Posible cobro duplicado del vto " + numero + ". No se ha guardado.",
                      "Existe un cobro para este vencimiento con la misma fecha e importe.",
                      "Si el cobro es correcto debe cambiarle el concepto y volver a enviarlo desde Tavenor.");
    return false;
  }
  if (cobrado) {
    const std::string texto =
        "Vencimiento " + numero + " ya marcado como cobrado. No se pueden guardar más movimientos.";
    c.Log(TNivelLog::Excepcion, texto);
    c.SetError(texto);
    AnadirAMail(TimeToStr(RelojActual().Now()) + " - " + texto);
    return false;
  }
  return true;
}

// The counterpart account of the movement's concept; empty for an unknown concept
// or a failed lookup.
void CopiarContrapartida(TMvtoCarteraCobro& movimiento, TIBQuery& query) {
  std::string contrapartida;
  try {
    if (movimiento.GetConcepto().Consultar(query) > 0)
      contrapartida = movimiento.GetConcepto().Datos().Contrapartida;
  } catch (const std::exception&) {
  }
  // Assigned in every case, so an account the movement already had is replaced, by an empty text
  // when the look-up fails.
  movimiento.Datos().Contrapartida = contrapartida;
}

// The collection of an instalment. Every write runs in the call's transaction
// after the customer's row is locked, so that collections for one customer are
// serialised and the totals count every committed movement.
void GuardarCobro(TLlamada& c, TListaJSON& lista, const Json& json) {
  const std::int32_t numeroCliente = claves_json::EnteroDe(json, "cliente_");
  TCliente cliente;
  // The lock comes before the ledger is read. Taken later, another collection could commit in
  // between and its amount would be missing from the totals written below.
  if (CargarClienteParaEscribir(c, cliente, numeroCliente) == 0) {
    c.SetError("El cliente no existe");
    c.Log(TNivelLog::Excepcion, std::string(kPrefijo) + "El cliente " + std::to_string(numeroCliente) + " no existe");
    return;
  }
  TCarteraCobros cartera;
  cartera.SetCliente(&cliente);
  cartera.CargarMovimientosFacturas(c.Consulta(), false);

  TVencimientoCobro vto;
  vto.SetVencimiento(claves_json::EnteroDe(json, "vencimiento_"));
  if (vto.Consultar(c.Consulta()) < 1) return Rechazar(c, "No existe el vencimiento a cobrar");
  // The totals updated below are those of the locked customer, so an instalment of another
  // customer must be refused before anything is inserted.
  if (vto.GetCliente().Datos().Cliente != numeroCliente)
    return Rechazar(c, "El vencimiento " + std::to_string(vto.GetVencimiento()) + " no es del cliente " +
                           std::to_string(numeroCliente) + ".");
  TMvtoCarteraCobro aCobrar;
  aCobrar.SetVencimiento(&vto);
  const std::int32_t numeroACobrar = claves_json::EnteroDe(json, "numero_acobrar");
  aCobrar.Datos().Numero = static_cast<std::uint16_t>(numeroACobrar);
  // The range is tested on the full integer before the look-up, because the cast above keeps 16
  // bits: 65537 would become 1 and could find a different movement. The short-circuit keeps a
  // wrapped number from being looked up.
  if (numeroACobrar < 1 || numeroACobrar > 0xFFFF || aCobrar.Consultar(c.Consulta()) == 0)
    return Rechazar(c, "No existe el movimiento a cobrar");

  TMvtoCarteraCobro nuevo;
  nuevo.SetVencimiento(&vto);
  JSONToMvtoCarteraCobro(json, nuevo);
  // AdmitirCobro has already set the answer or the error when it returns false, so nothing is
  // added here.
  if (!AdmitirCobro(c, lista, nuevo, vto)) return;
  CopiarContrapartida(nuevo, c.Consulta());

  nuevo.Datos().Numero = static_cast<std::uint16_t>(nuevo.NuevoNumero(c.Consulta()));
  nuevo.Insertar(c.Sentencia());
  // Asked after the insert, so that the new movement counts towards settling the instalment.
  if (vto.EstaSaldado(c.Consulta())) {
    vto.SetCobrado('S');
    vto.GuardarCobrado(c.Sentencia());
  }
  // The ledger was read before the insert: the new movement is added once.
  const double debe = cartera.TotalDebe() + nuevo.Datos().Debe;
  const double haber = cartera.TotalHaber() + nuevo.Datos().Haber;
  cliente.ActualizarDebeHaber(c.Sentencia(), debe, haber);
  // With 500 of debit and 300 of credit read before the insert, a collection of 50 with no debit
  // gives a credit of 350 and a balance of 150.
  cliente.Datos().Saldo = debe - haber;
  cliente.ActualizarSaldo(c.Sentencia());

  // After the commit: the instalment's movements as the answer, then the lines.
  const std::int32_t numeroVto = vto.GetVencimiento();
  // This runs when the call's transaction has ended, hence the transaction of its own for the
  // reads. The instalment number is captured by value because `vto` is a local that is gone by
  // then; `c` and `lista` are references and must still be alive.
  c.TrasConfirmar([&c, &lista, numeroVto] {
    TAmbitoTransaccion transaccion(c.Transaccion());
    c.SetError("");
    MovimientosVencimientoJSON(c, lista, numeroVto);
    transaccion.Confirmar();
  });
  const std::string importe = TextoDecimal(nuevo.Datos().Haber);
  const std::string codigo = std::to_string(numeroCliente);
  TrasGuardar(c, "Guardado cobro del cliente " + codigo + " por importe de " + importe,
              "Guardado cobro del cliente " + codigo + "-" +
                  NombreAviso(c, cliente.Datos().Nombre, cliente.Datos().NomComercial) + " por importe de " +
                  importe + " €");
}

void SaveMovimientoCarteraJSON(TLlamada& c, TListaJSON& lista, TObjetoEntrada json) {
  // The test is a case-sensitive search anywhere in the text: "ANTICIPO" with words around it
  // still goes to the document, while "Anticipo" is saved as a collection.
  if (Requerida(*json, "subtipo").find("ANTICIPO") != std::string::npos)
    GuardarAnticipoDocumento(c, lista, *json);
  else
    GuardarCobro(c, lista, *json);
}

}  // namespace

void InformarDuplicado(TLlamada& c, const std::string& primera, const std::string& existe,
                       const std::string& correccion) {
  // Each of the four lines is logged and mailed, and together, joined by line breaks, they become
  // the error the client receives. Nothing is raised, so the caller has to stop the save itself.
  const std::string lineas[] = {primera, existe, correccion,
                                "Si el cobro está duplicado proceda a eliminarlo en Tavenor."};
  std::string error;
  for (const std::string& linea : lineas) {
    c.Log(TNivelLog::Sincronizacion, linea);
    // An empty `error` marks the first line, the one mailed with the time; later lines are
    // indented under it. `primera` must therefore not be empty, or the second line would take its
    // place.
    if (error.empty()) {
      AnadirAMail(TimeToStr(RelojActual().Now()) + " - " + linea);
      error = linea;
    } else {
      AnadirAMail("          " + linea);
      error += "\n" + linea;
    }
  }
  c.SetError(error);
}

void RegistrarMetodosCobros(TRegistroMetodos& r) {
  r.Registrar<SaveMovimientoCarteraJSON>(
      "SaveMovimientoCarteraJSON", {"JSONMovimientoCartera"},
      {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorVar = true, .errorLog = kPrefijo});
}
