// The pricing rules the sales documents apply (documents/reglas_venta.h declares
// what the documents call): the points a loyalty card accrues for a document.
#pragma once

class TDocumento;
class TIBQuery;
class TTarjetaFidelizacion;

namespace reglas_venta {

// Adds to the document's TfideMovPuntos the points that `tarjeta` accrues for the
// lines of its LineasPuntos. Only those lines accrue, never the line that
// redeems points, and nothing when the document's total is below the card
// type's minimum sale or its amount per accrual is 0 or less. Rule lookups raise.
void CalcularPuntos(TDocumento& documento, TIBQuery& query, const TTarjetaFidelizacion& tarjeta);

}  // namespace reglas_venta
