// The signature a client takes for a document already stored: "firma" (a picture
// in Base64, line breaks allowed), "contacto_firma" and "fecha_firma" into the
// loaded document. Nothing is taken without "firma". Neither writes: the caller
// updates the document.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TAlbaranVenta;
class TOrdenReparacion;

// A quote, order or delivery note loaded with its customer and contacts. A
// picture that cannot be read raises after the level-3 line "No se ha podido
// obtener la firma del documento …"; a contact of 0 or below leaves the signing
// contact as loaded; one the customer does not have raises "El contacto <n> del
// cliente <c> que ha firmado el documento no existe en ERP.".
void JSONToFirmaDocumento(const nlohmann::ordered_json& json, TAlbaranVenta& documento);

// The same for a repair order ("… de la orden …", "… ha firmado la orden …"),
// whose signing contact becomes "contacto_firma" whatever it is (0 clears it).
void JSONToFirmaOrden(const nlohmann::ordered_json& json, TOrdenReparacion& orden);
