// Receivables as the clients keep them: the collection concepts, the movements
// of the customers' invoice instalments (by filter, by instalment, by invoice) and
// the advances received on a document.
#include <string>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimientos_factura.h"
#include "json/cartera_json.h"
#include "json/json_valores.h"
#include "methods/cartera_comun.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

using Json = nlohmann::ordered_json;

// The advance texts are left out (a charge without subtype whose text is "COBRO
// POR ANTICIPO"), settlements ('F') too; a NULL text or amount keeps its row.
constexpr const char* kSinLiquidaciones = "AND (MC.SUBTIPO IS NULL OR MC.SUBTIPO<>'F') ";
// COALESCE keeps the test from becoming unknown. With a NULL subtype, a NULL CONCEPTO and DEBE 50,
// the empty text does not match, the test is false and NOT keeps the row; without COALESCE the
// test would be NULL, NOT would leave it NULL, and the WHERE would drop the row.
constexpr const char* kSinCobrosPorAnticipo =
    "AND NOT (MC.SUBTIPO IS NULL AND UPPER(COALESCE(MC.CONCEPTO,'')) = 'COBRO POR ANTICIPO' AND "
    "COALESCE(MC.DEBE,0) <> 0) ";

// The columns of a movement record, each under the name the record reads.
constexpr const char* kColumnasMovimiento =
    "SELECT MC.VENCIMIENTO_, MC.NUMERO, VC.CLIENTE_, MC.FECHA, MC.TIPO_, MC.SUBTIPO, MC.CONCEPTO_, MC.VENDEDOR_, "
    "MC.CONCEPTO, MC.DEBE, MC.HABER, VC.COBRADO, VC.SERIE_, VC.FACTURA_ ";
// The join is a left one, but both queries that use this text filter on a column of the joined
// side, which NULL never satisfies. A movement without its VENCIMIENTOCOBRO row therefore stays
// out.
constexpr const char* kDesdeMovimientos =
    "FROM MOVIMIENTOCARTERA MC LEFT JOIN VENCIMIENTOCOBRO VC ON VC.VENCIMIENTO_=MC.VENCIMIENTO_ ";

// Codes go out as text and NULL becomes "0", so the clients cannot tell a missing code from a
// stored zero.
std::string Entero(const TField& campo) { return campo.IsNull() ? "0" : std::to_string(campo.AsInteger()); }

// Reads the current row by column name, so a query handed to ExportarMovimientos must deliver
// these same names, through kColumnasMovimiento or through aliases. The document kind comes in as
// JSON because callers send it either as a number or as text.
Json MovimientoJSON(TIBSQL& fila, const Json& tipoDoc) {
  const std::int32_t serie = fila.FieldByName("SERIE_").AsInteger();
  const std::int32_t factura = fila.FieldByName("FACTURA_").AsInteger();
  return {{"vencimiento_", Entero(fila.FieldByName("VENCIMIENTO_"))},
          {"numero_", Entero(fila.FieldByName("NUMERO"))},
          {"cliente_", fila.FieldByName("CLIENTE_").IsNull() ? "0" : Trim(fila.FieldByName("CLIENTE_").AsString())},
          {"fecha", FormatDateTime("dd/mm/yyyy hh:nn:ss", fila.FieldByName("FECHA").AsDateTime())},
          {"tipo", fila.FieldByName("TIPO_").AsString()},
          {"subtipo", fila.FieldByName("SUBTIPO").AsString()},
          {"concepto_", Entero(fila.FieldByName("CONCEPTO_"))},
          {"vendedor_", fila.FieldByName("VENDEDOR_").AsString()},
          {"descripcion", fila.FieldByName("CONCEPTO").AsString()},
          {"debe", TextoDecimal(fila.FieldByName("DEBE").AsDouble())},
          {"haber", TextoDecimal(fila.FieldByName("HABER").AsDouble())},
          {"cobrado", fila.FieldByName("COBRADO").AsString()},
          {"factura", ReferenciaFactura(serie, factura)},
          {"serie_", std::to_string(serie)},
          {"documento_", std::to_string(factura)},
          {"tipo_doc", tipoDoc}};
}

// Runs `consulta` on `sql` and appends one movement record per row.
void ExportarMovimientos(const TConsulta& consulta, TIBSQL& sql, TListaJSON& lista, const Json& tipoDoc) {
  consulta.Ejecutar(sql);
  for (; !sql.Eof(); sql.Next()) lista.push_back(MovimientoJSON(sql, tipoDoc));
  sql.Close();
}

// There is no ORDER BY, so the order is left to the database. The count is logged even when it is
// zero, unlike in the movement lists.
void GetConceptosJSON(TLlamada& c, TListaJSON& lista) {
  TIBSQL& sql = c.Sentencia();
  TConsulta("SELECT CONCEPTO_, DESCRIPCION FROM CONCEPTOCARTERA WHERE TIPO_ = 'C' and PARTIDA = 'H'").Ejecutar(sql);
  for (; !sql.Eof(); sql.Next())
    lista.push_back({{"concepto_", Entero(sql.FieldByName("CONCEPTO_"))},
                     {"nombre", sql.FieldByName("DESCRIPCION").AsString()}});
  sql.Close();
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " conceptos de cartera");
}

// Each piece of the query that has :? marks brings its own values, so a condition and its values
// must move together. The customer range includes both ends; a start above the end gives an empty
// list.
void GetMovimientosCarteraJSON_V2(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                  TTextoPlano ruta, TFechaHoraEntrada fechaDesde, TTextoPlano vendedores,
                                  std::string pendientes) {
  TConsulta consulta(kColumnasMovimiento);
  consulta.Linea(kDesdeMovimientos)
      .Linea("LEFT JOIN CLIENTE C ON VC.CLIENTE_=C.CLIENTE_ ")
      .Linea(std::string("WHERE 1=1 ") + kSinLiquidaciones)
      .Linea(kSinCobrosPorAnticipo)
      .Linea("AND C.CLIENTE_>=:? AND C.CLIENTE_<=:? ", {TValorSQL::Entero(cliIni), TValorSQL::Entero(cliFin)});
  FiltroRutaCartera(consulta, ruta.texto);
  consulta.CodigosEn("C.VENDEDOR_CLI", VendedoresFiltro(c, vendedores.texto), "AND");
  const TValorSQL desde = TValorSQL::Fecha(fechaDesde.valor);
  // With "S", an uncollected instalment's movement qualifies whatever its date; otherwise the date
  // alone decides. For a start on the 10th, an uncollected movement of the 5th goes out only with
  // "S", while one of the 10th at 18:00 goes out either way, since the cast drops the time. The
  // outer brackets keep the OR from bypassing the customer, route and seller conditions.
  if (pendientes == "S")
    consulta.Linea("AND ( (VC.COBRADO = 'N') OR (CAST(MC.FECHA AS DATE) >= :? ) )", {desde});
  else
    consulta.Linea("AND (CAST(MC.FECHA AS DATE) >= :? )", {desde});
  // The kind is the number 11 here but the text "11" in the instalment and invoice lists; changing
  // either one changes the JSON type the clients receive.
  ExportarMovimientos(consulta, c.Sentencia(), lista, 11);
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " movimientos de cartera.");
}

void GetMovimientosCarteraParaVencimientoJSON(TLlamada& c, TListaJSON& lista, std::int32_t vencimiento) {
  MovimientosVencimientoJSON(c, lista, vencimiento);
}

void GetMovimientosCarteraParaFacturaJSON(TLlamada& c, TListaJSON& lista, std::int32_t serie, std::int32_t factura) {
  // The customer and the date are the instalment's. Only movements of a sales
  // invoice's instalments: an instalment without movements, or a purchase
  // invoice's of the same series and number, gives no row.
  TConsulta consulta(
      "SELECT VV.VENCIMIENTO_ AS VENCIMIENTO_, MC.NUMERO, VV.TERCERO_ AS CLIENTE_, VV.FECHA AS FECHA, MC.TIPO_, "
      "MC.SUBTIPO, MC.CONCEPTO_, MC.VENDEDOR_, MC.CONCEPTO, MC.DEBE, MC.HABER, VC.COBRADO, VV.SERIE_ AS SERIE_, "
      "VV.FACTURA_ AS FACTURA_ ");
  // The second join goes through MC.VENCIMIENTO_, so an instalment without movements finds no VC
  // row either. The IS NOT NULL test then removes it, which makes both left joins act as inner
  // ones.
  consulta.Linea("FROM VIEW_VENCIMIENTOS VV ")
      .Linea("LEFT JOIN MOVIMIENTOCARTERA MC ON VV.VENCIMIENTO_=MC.VENCIMIENTO_ ")
      .Linea("LEFT JOIN VENCIMIENTOCOBRO VC ON VC.VENCIMIENTO_=MC.VENCIMIENTO_ ")
      .Linea("WHERE VV.SERIE_ = :? ", {TValorSQL::Entero(serie)})
      .Linea("AND VV.FACTURA_ = :? ", {TValorSQL::Entero(factura)})
      .Linea("AND VC.VENCIMIENTO_ IS NOT NULL ")
      .Linea(kSinLiquidaciones)
      .Linea(kSinCobrosPorAnticipo);
  // The query has no ORDER BY, so movements of different instalments may come mixed.
  ExportarMovimientos(consulta, c.SentenciaAux(), lista, "11");
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " movimientos de la fra. " +
                                   std::to_string(serie) + "/" + std::to_string(factura));
}

// The subtype and kind an advance record names its document by; none for a kind
// other than an order or a delivery note.
void AnadirTipoDocumento(Json& registro, std::int32_t tipo) {
  // Assigning by key replaces a value the record already has, so this must run after
  // VencimientoToJSON has built the record.
  if (tipo == 10) {
    registro["subtipo"] = "ANTICIPO_ALBARAN_ERP";
    registro["tipo_doc"] = 10;
  } else if (tipo == 9) {
    registro["subtipo"] = "ANTICIPO_PEDIDO_ERP";
    registro["tipo_doc"] = 9;
  }
}

void GetAnticiposExportadosJSON(TLlamada& c, TListaJSON& lista, std::int32_t tipo, std::int32_t serie,
                                std::int32_t documento) {
  // The receipts of the document's advances, read whole in one statement.
  TConsulta consulta("SELECT MC.*, VC.CLIENTE_ AS CLIENTE_DOC ");
  consulta.Linea("FROM MOVIMIENTOCARTERA MC ")
      .Linea("JOIN VTOANTICOBRO VC ON VC.VENCIMIENTO_=MC.VENCIMIENTO_ ")
      .Linea("WHERE VC.TIPO_=:? AND VC.SERIE_=:? AND VC.NUMEROSALIDA_=:? ",
             {TValorSQL::Entero(tipo), TValorSQL::Entero(serie), TValorSQL::Entero(documento)})
      .Linea("AND MC.TIPO_='C' AND MC.SUBTIPO='A' AND MC.NUMERO>1 ")
      .Linea("ORDER BY MC.VENCIMIENTO_, MC.NUMERO");
  TIBSQL& sql = c.SentenciaAux();
  consulta.Ejecutar(sql);
  int exportados = 0;
  for (; !sql.Eof(); sql.Next()) {
    // Both objects are new for each row, so nothing of the previous receipt remains. The movement
    // is given the instalment's address, so the instalment is declared first and destroyed last.
    TVtoAnticipoCobro vencimiento;
    vencimiento.SetVencimiento(sql.FieldByName("VENCIMIENTO_").AsInteger());
    TMvtoCarteraCobro movimiento;
    movimiento.SetVencimiento(&vencimiento);
    movimiento.LeerDeDataSet(sql);
    Json registro = VencimientoToJSON(movimiento);
    // A movement that yields no JSON is skipped and not counted, so the logged figure covers just
    // the records added.
    if (registro.empty()) continue;
    // The alias CLIENTE_DOC keeps the instalment's customer apart from any column that MC.*
    // brings. Customer, series and document are numbers here, while the movement records carry
    // them as text.
    registro["cliente_"] = sql.FieldByName("CLIENTE_DOC").AsInteger();
    AnadirTipoDocumento(registro, tipo);
    registro["serie_"] = serie;
    registro["documento_"] = documento;
    registro["factura"] = ReferenciaFactura(serie, documento);
    lista.push_back(std::move(registro));
    ++exportados;
  }
  sql.Close();
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(exportados) + " anticipos de documento recibido.");
}

}  // namespace

// Pads the series to two digits and the number to seven: series 3 and number 125 give
// "03/0000125". The advances use it for their own documents too.
std::string ReferenciaFactura(std::int32_t serie, std::int32_t numero) {
  return ZeroFill(std::to_string(serie), 2) + "/" + ZeroFill(std::to_string(numero), 7);
}

// Runs on the call's main statement, so a caller must not be in the middle of reading rows from
// it. The logged count is the size of the whole list, so it matches the instalment when the list
// comes in empty.
void MovimientosVencimientoJSON(TLlamada& c, TListaJSON& lista, std::int32_t vencimiento) {
  TConsulta consulta(kColumnasMovimiento);
  consulta.Linea(kDesdeMovimientos)
      .Linea(std::string("WHERE 1=1 ") + kSinLiquidaciones)
      .Linea(kSinCobrosPorAnticipo)
      .Linea("AND VC.VENCIMIENTO_ = :? ", {TValorSQL::Entero(vencimiento)})
      .Linea("ORDER BY MC.NUMERO");
  ExportarMovimientos(consulta, c.Sentencia(), lista, "11");
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " movimientos del vto. " +
                                   std::to_string(vencimiento));
}

// The parameter names follow the order of each method's arguments after the call and the result.
// The two methods that read through SentenciaAux ask for transaccionAux; another one moved to that
// statement needs the flag as well.
void RegistrarMetodosCartera(TRegistroMetodos& r) {
  r.Registrar<GetConceptosJSON>(
      "GetConceptosJSON",
      {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = "Error exportando conceptos de cartera: "});
  r.Registrar<GetMovimientosCarteraJSON_V2>(
      "GetMovimientosCarteraJSON_V2",
      {"cli_ini", "cli_fin", "ruta", "fecha_desde", "vendedores", "pendientes"},
      {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = "Error exportando movimientos de cartera: "});
  r.Registrar<GetMovimientosCarteraParaVencimientoJSON>(
      "GetMovimientosCarteraParaVencimientoJSON", {"vencimiento_"},
      {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = "Error exportando movimientos del vto.: "});
  r.Registrar<GetMovimientosCarteraParaFacturaJSON>(
      "GetMovimientosCarteraParaFacturaJSON", {"serie_", "factura_"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando movimientos de cartera de facturas: "});
  r.Registrar<GetAnticiposExportadosJSON>(
      "GetAnticiposExportadosJSON", {"tipo", "serie", "documento"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando anticipos de documento recibido: "});
}
