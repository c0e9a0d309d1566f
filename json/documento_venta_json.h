// What every sales document's object shares (orders, quotes, delivery notes):
// the header keys through the document's declaration, and the keys no column
// holds (lines, advances, signature, files), both ways. Each document mapper
// gives its key tables in its own order and writes and reads its own keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "business/core/lista_propia.h"
#include "json/registro_json.h"
#include "platform/rtl/datetime.h"

class TAlbaranVenta;
class TCliente;
class TDocumento;
class TVtoAnticipoCobro;
class TIBQuery;
class TIBSQL;

namespace documento_venta_json {

std::string Fecha(TDateTime fecha);  // "dd/mm/yyyy hh:nn:ss"

// "S" when the document holds attached files (loaded through `query` when not
// yet); "N" with a level-0 line "Error consultando ficheros del <texto> …" when
// they cannot be counted.
std::string TieneFicheros(TDocumento& documento, TIBQuery& query, const char* texto);

// What "cantidad_aux" of a line object holds: the served quantity (orders), the
// ordered quantity (quotes), or no such key (delivery notes).
enum class TCantidadAux { Servida, Pedida, Ninguna };

// What a kind of sales document writes of the keys no column holds.
struct TSalidaDocumento {
  const char* texto;         // the document in the failure lines ("pedido")
  TCantidadAux aux;          // of the line objects
  const char* subtipo = "";  // "subtipo" of its advance records
  bool subcuentaTexto = false;  // "subcuenta_" as text (quotes) instead of a number
  // The kind's own keys ("estado", the invoice's signature…); null for none.
  TFormatoJSON::TEscribirEnSitio propias{};
  // The document in the signature's failure line ("del presupuesto").
  const char* deFirma = "de documento";
  // The line objects as trees, or each written to its text (a day's answer).
  TFormaJSON lineas = TFormaJSON::Arbol;
};

// The object of a sales document: the keys of `formato` in its order, each of a
// column through the declaration, and the keys no column holds written here:
// "formaenvio_", "tiene_ficheros" (the attached files loaded through `query`;
// "N" with a level-0 line "Error consultando ficheros del <texto> …" when they
// cannot be counted), "lineas_documento", "anticipos" (left out when empty; the
// movements loaded through `query`), "subcuenta_" (a JSON number unless
// `salida.subcuentaTexto`) and "firma"
// (the signature's keys, see EscribirFirma); any other by `salida.propias`.
nlohmann::ordered_json Escribir(const TFormatoJSON& formato, TAlbaranVenta& documento, TIBQuery& query,
                                const TSalidaDocumento& salida);
// The same keys written into `objeto`, an object being written where its text
// stays (a day's answer), the line objects among them, byte for byte as the
// tree with its lines in either form.
void Escribir(const TFormatoJSON& formato, TAlbaranVenta& documento, TIBQuery& query, const TSalidaDocumento& salida,
              JsonObjectWriter& objeto);

// The header keys every sales document reads alike, in the order read: "cliente_",
// "vendedor_", "serie_", "formapago_", "formaenvio_", "almacen_", "observaciones",
// "referencia", "fecha" and the amounts, all required (`Requeridas`), then the
// optional carriage keys "portes", "iva_portes", "rec_portes" and "cod_iva_portes".
const std::vector<std::string_view>& ClavesCabecera();
const std::vector<std::string_view>& ClavesCabeceraRequeridas();
// How a sales document's format reads those keys: the required ones required,
// and "fecha" the document's own day (claves_json::FechaDocumento: never empty,
// a day of the years 1901 to 2100).
TFormatoJSON& EntradaCabecera(TFormatoJSON& entrada);
// Reads every declared key of `entrada` into the document (each converted
// before any is set), then what no column reads: "formaenvio_" (one character
// gets a leading "0"); the customer, the seller and, when sent, the delivery
// person are loaded on `query`, and a payment form of 0 or less keeps the
// document's.
void LeerCabecera(const TFormatoJSON& entrada, const nlohmann::ordered_json& json, TAlbaranVenta& documento,
                  TIBQuery& query);
// "subcuenta_" when present.
void LeerSubcuenta(const nlohmann::ordered_json& json, TAlbaranVenta& documento);

// "lineas_documento": each line's object with "tipo_", "serie_", "documento_" and
// "cantidad_aux" as `aux` says, as a tree or written to its text (`forma`).
nlohmann::ordered_json Lineas(const TAlbaranVenta& documento, TCantidadAux aux,
                              TFormaJSON forma = TFormaJSON::Arbol);
// Replaces the lines by those of "lineas_documento" (required), each mapped,
// bound to the document and its amounts computed. `liberar`, when given, is
// `json` itself as the caller may change it: each line's object there is freed
// (made null) once its line is mapped, so that a document of thousands of lines
// does not hold its parsed lines beside the line objects made from them.
void LeerLineas(const nlohmann::ordered_json& json, TAlbaranVenta& documento, TIBQuery& query, TIBSQL& registro,
                nlohmann::ordered_json* liberar = nullptr);

// The advance records of every receipt movement of the document's advances
// (as the document's load read them), each with "cliente_", "subtipo" `subtipo`,
// "tipo_doc", "serie_", "documento_" and "factura" of this document; an empty
// array for none. A delivery note lists its own advances first, then those of
// other documents applied to it.
nlohmann::ordered_json Anticipos(const TAlbaranVenta& documento, const char* subtipo);
// The same of any document's advances, their movements loaded: its customer, the
// advances' subtype, and its kind, series and number.
struct TDatosAnticipos {
  std::int32_t cliente;
  const char* subtipo;
  std::int32_t tipo, serie, numero;
};
nlohmann::ordered_json Anticipos(const TListaPropia<TVtoAnticipoCobro>& anticipos, const TDatosAnticipos& datos);
// Replaces the advances by those of "anticipos" (required), each the document's;
// `query` looks up their concepts (JSONToVtoAnticipoCobro).
void LeerAnticipos(const nlohmann::ordered_json& json, TAlbaranVenta& documento, TIBQuery& query);

// "firma" (PNG in Base64), "fecha_firma", "contacto_firma" and "tipo_firma" 1 when
// the document holds a signature; a picture that cannot become a PNG leaves
// "firma" out with a level-0 line "Error exportando imagen de firma <deTexto> …".
void EscribirFirma(const TDocumento& documento, nlohmann::ordered_json& json, const char* deTexto = "de documento");
// "firma" when present: a picture that cannot be read leaves the document
// without one (level-3 line "No se ha podido obtener la firma <deTexto> …");
// then "contacto_firma", which must be 0 or one of the customer's contacts
// (`texto` names the document in the refusal), and "fecha_firma".
void LeerFirma(const nlohmann::ordered_json& json, TAlbaranVenta& documento, const char* texto,
               const char* deTexto = "del documento");
// The same for any document signed by one of `cliente`'s contacts: the level-3
// line "No se ha podido obtener la firma <deDocumento> …", the refusal "… que ha
// firmado <firmado> no existe en ERP.".
struct TLecturaFirma {
  std::string deDocumento;  // "de la orden"
  std::string firmado;      // "la orden"
  // A picture that cannot be read fails the read after its level-3 line (the
  // document keeps the picture it had).
  bool exigirImagen = false;
  // A "contacto_firma" of 0 or below leaves the signing contact as it was.
  bool soloContactoPositivo = false;
};
void LeerFirma(const nlohmann::ordered_json& json, TDocumento& documento, const TCliente& cliente,
               const TLecturaFirma& lectura);

}  // namespace documento_venta_json
