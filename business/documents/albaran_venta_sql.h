// The statements a sales document (TAlbaranVenta) loads with, up to their WHERE:
// the header's, shared by the load of one document and the load of a page, and
// the lines', whose page form reads the articles apart, once per article.
#pragma once

#include <string>

namespace albaran_venta_sql {

// The header row with its payment and shipping forms, sub-account (one row per
// vehicle of it) and the intrastat row of line 0 (alias S).
extern const char* const kCabecera;

// Each line (alias L) joined with its article, VAT types, unit, property values
// with their breakdown, e-invoice data, offer type and intrastat row: one row per
// value. The article's columns follow the line's, whose names win where both
// have one.
const std::string& Lineas();
// The same rows without the article's columns (a page's lines), and the
// article's row with its VAT types and unit for each article the lines of a
// slice of documents name, "WHERE" and their keys to follow, then its tail
// (K.ARTICULO_ first: the line's code, which names a line's article even where
// its row is gone). The joined row's columns are the line's, then these.
const std::string& LineasSinArticulo();
extern const char* const kArticulosLineas;
const std::string& ColaArticulosLineas();

}  // namespace albaran_venta_sql
