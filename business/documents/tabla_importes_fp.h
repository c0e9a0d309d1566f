// The rows of a document's further payments kept in a table of their own
// (TICKET_FP, MOVIMIENTOCAJA_FP): keyed by the series, the document's number and
// NUMERO, 0 to n-1 in list order. A blank account is written NULL and reads back
// as the payment method's own.
#pragma once

#include <cstdint>
#include <string>

#include "business/documents/conjunto_importes_fp.h"
#include "platform/db/ibx.h"

struct TTablaImportesFP {
  std::string tabla;          // "TICKET_FP"
  std::string columnaNumero;  // the document's number: "TICKET_"
  std::int32_t serie = 0;
  std::int32_t numero = 0;
};

// "SELECT … FROM <tabla> TFP JOIN FORMAPAGO FP …\n": the payment rows as a load
// reads them, with `mas` (further columns) after them.
std::string SelectImportesFP(const std::string& tabla, const std::string& mas = {});
// Empties the list (total 0), then adds the stored rows in order, each with its
// stored description and account over the payment method's; returns the rows.
int CargarImportesFP(TConjuntoImportesFP& formas, TIBQuery& query, const TTablaImportesFP& tabla);
// Writes one row per item, NUMERO from 0; returns the rows written.
int InsertarImportesFP(const TConjuntoImportesFP& formas, TIBSQL& sql, const TTablaImportesFP& tabla);
// Deletes the document's rows; returns the rows deleted.
int EliminarImportesFP(TIBSQL& sql, const TTablaImportesFP& tabla);
