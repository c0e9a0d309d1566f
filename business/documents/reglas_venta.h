// The pricing rules a sales document applies, declared here for the documents
// and defined by the pricing area above them (business/pricing/reglas_venta.cpp),
// so that a document needs nothing of pricing: its customer's loyalty card, the
// points a card accrues and the customer's rebates.
#pragma once

#include <string>

class TAlbaranVenta;
class TCliente;
class TDocumento;
class TIBQuery;
class TIBSQL;

namespace reglas_venta {

// The number of `cliente`'s loyalty card, as its load left it (empty without one).
std::string NumeroTarjeta(const TCliente& cliente);
// Adds to the document's TfideMovPuntos the points that the card numbered
// `numero` accrues for the lines of its LineasPuntos; false, nothing added, when
// no card has that number.
bool SumarPuntosTarjeta(TDocumento& documento, const std::string& numero, TIBQuery& query);
// Each line's rebate (TAlbaranVenta::AplicarRapeles): the customer's open one of
// the lowest number for the line's article, family or subfamily on the
// document's date, its accumulation computed once; the line's RAPEL_GENERADO and
// RAPEL_CODIGO stored, or with `aplicar` false zeroed.
void Rapeles(TAlbaranVenta& documento, TIBSQL& sql, bool aplicar);

}  // namespace reglas_venta
