// The statements a sales document (TAlbaranVenta) loads with, up to their WHERE,
// shared by the load of one document and the load of a page.
#pragma once

namespace albaran_venta_sql {

// The header row with its payment and shipping forms, sub-account (one row per
// vehicle of it) and the intrastat row of line 0 (alias S).
extern const char* const kCabecera;
// Each line (alias L) joined with its article, VAT types, unit, property values
// with their breakdown, e-invoice data and offer type: one row per value.
extern const char* const kLineas;

}  // namespace albaran_venta_sql
