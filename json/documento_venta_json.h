// The parts every sales document's object shares (orders, quotes, delivery
// notes): its lines, advances and signature, both ways, and the texts of its
// dates. Each document mapper adds its own header keys around them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "business/core/lista_propia.h"
#include "platform/rtl/datetime.h"

class TAlbaranVenta;
class TCliente;
class TDocumento;
class TVtoAnticipoCobro;
class TIBQuery;
class TIBSQL;

namespace documento_venta_json {

std::string Fecha(TDateTime fecha);  // "dd/mm/yyyy hh:nn:ss"

// The header keys the sales documents write alike, added to `json` in the order
// given: "tipo_", "documento_", "cliente_", "vendedor_", "repartidor_",
// "formapago_", "formaenvio_", "almacen_", "serie_", "fecha", "referencia",
// "observaciones", the amounts ("imp_iva" … "total"), "facturado", "cobrado",
// "serie_fac", "documento_fac", "fecha_fac" and "anticipo". Raises
// std::logic_error for another key.
void EscribirClaves(nlohmann::ordered_json& json, const TAlbaranVenta& documento,
                    std::initializer_list<const char*> claves);
// The amounts "imp_iva", "imp_rec", "por_dto", "imp_dto", "imp_tasas", "base",
// "subtotal", "total", in this order.
void EscribirImportes(nlohmann::ordered_json& json, const TAlbaranVenta& documento);

// "S" when the document holds attached files (loaded through `query` when not
// yet); "N" with a level-0 line "Error consultando ficheros del <texto> …" when
// they cannot be counted.
std::string TieneFicheros(TDocumento& documento, TIBQuery& query, const char* texto);

// The header every sales document reads alike: "cliente_" and "vendedor_" (each
// loaded at once on `query`), "serie_", "formapago_" (kept only above 0),
// "formaenvio_" (one character gets a leading "0"), "almacen_", "observaciones",
// "referencia", "fecha", the amounts, all required; then the optional carriage
// keys "portes", "iva_portes", "rec_portes" and "cod_iva_portes".
void LeerCabecera(const nlohmann::ordered_json& json, TAlbaranVenta& documento, TIBQuery& query);
// "repartidor_" when present, its seller loaded on `query`.
void LeerRepartidor(const nlohmann::ordered_json& json, TAlbaranVenta& documento, TIBQuery& query);

// What "cantidad_aux" of a line object holds: the served quantity (orders), the
// ordered quantity (quotes), or no such key (delivery notes).
enum class TCantidadAux { Servida, Pedida, Ninguna };
// "lineas_documento": each line's object with "tipo_", "serie_", "documento_" and
// "cantidad_aux" as `aux` says.
nlohmann::ordered_json Lineas(const TAlbaranVenta& documento, TCantidadAux aux);
// Replaces the lines by those of "lineas_documento" (required), each mapped,
// bound to the document and its amounts computed.
void LeerLineas(const nlohmann::ordered_json& json, TAlbaranVenta& documento, TIBQuery& query, TIBSQL& registro);

// The advance records of every receipt movement of the document's advances
// (loaded through `query`), each with "cliente_", "subtipo" `subtipo`,
// "tipo_doc", "serie_", "documento_" and "factura"; an empty array for none.
nlohmann::ordered_json Anticipos(TAlbaranVenta& documento, TIBQuery& query, const char* subtipo);
// The same of any document's advances: its customer, the advances' subtype, and
// its kind, series and number.
struct TDatosAnticipos {
  std::int32_t cliente;
  const char* subtipo;
  std::int32_t tipo, serie, numero;
};
nlohmann::ordered_json Anticipos(TListaPropia<TVtoAnticipoCobro>& anticipos, const TDatosAnticipos& datos,
                                 TIBQuery& query);
// Replaces the advances by those of "anticipos" (required), each the document's.
void LeerAnticipos(const nlohmann::ordered_json& json, TAlbaranVenta& documento);

// "firma" (PNG in Base64), "fecha_firma", "contacto_firma" and "tipo_firma" 1 when
// the document holds a signature; a picture that cannot become a PNG leaves
// "firma" out with a level-0 line "Error exportando imagen de firma de <texto> …".
void EscribirFirma(const TDocumento& documento, nlohmann::ordered_json& json, const char* texto = "documento");
// "firma" when present: a picture that cannot be read leaves the document
// without one (level-3 line); then "contacto_firma", which must be 0 or one of
// the customer's contacts (`texto` names the document in the refusal), and
// "fecha_firma".
void LeerFirma(const nlohmann::ordered_json& json, TAlbaranVenta& documento, const char* texto);
// The same for any document signed by one of `cliente`'s contacts: the level-3
// line "No se ha podido obtener la firma <deDocumento> …", the refusal "… que ha
// firmado <firmado> no existe en ERP.".
struct TTextosFirma {
  std::string deDocumento;  // "de la orden"
  std::string firmado;      // "la orden"
};
void LeerFirma(const nlohmann::ordered_json& json, TDocumento& documento, const TCliente& cliente,
               const TTextosFirma& textos);

}  // namespace documento_venta_json
