// The statement a sales document's header (TAlbaranVenta) loads with, up to its
// WHERE, shared by the load of one document and the load of a page.
#pragma once

namespace albaran_venta_sql {

// The header row with its payment and shipping forms, sub-account (one row per
// vehicle of it) and the intrastat row of line 0 (alias S).
extern const char* const kCabecera;

}  // namespace albaran_venta_sql
