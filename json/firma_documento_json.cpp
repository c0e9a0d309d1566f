/*
 * Hands a signature sent by a client to the shared reader LeerFirma, with the loaded document, its
 * customer and the options and wording that set the two kinds of document apart.
 */
#include "json/firma_documento_json.h"

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/production/orden_reparacion.h"
#include "json/documento_venta_json.h"

void JSONToFirmaDocumento(const nlohmann::ordered_json& json, TAlbaranVenta& documento) {
  documento_venta_json::LeerFirma(json, documento, documento.GetCliente(),
                                  {.deDocumento = "del documento",
                                   .firmado = "el documento",
                                   .exigirImagen = true,
                                   .soloContactoPositivo = true});
}

// soloContactoPositivo is not set here and keeps the default of the options type.
void JSONToFirmaOrden(const nlohmann::ordered_json& json, TOrdenReparacion& orden) {
  documento_venta_json::LeerFirma(json, orden, orden.GetCliente(),
                                  {.deDocumento = "de la orden", .firmado = "la orden", .exigirImagen = true});
}
