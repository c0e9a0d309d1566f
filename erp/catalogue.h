// The deterministic catalogue of a company database: articles with stock, bar
// codes, properties and breakdowns, the master lists, sale and article tariffs and
// offers, the same rows on every run (sizes and rules in erp/sql/catalogue.sql).
// Tests and benchmarks of the catalogue exports fill their companies with the
// large one; the demo company "EMPRESA DEMO" holds the small one.
#pragma once

#include <filesystem>

#include "erp/erp_databases.h"

class TIBDatabase;

// How many articles (and with them stock rows, breakdowns, bar codes and tariff
// lines) and offers the catalogue has.
struct TCatalogueSize {
  int articles = 0;
  int offers = 0;
};
inline constexpr TCatalogueSize kLargeCatalogue{3000, 60};
inline constexpr TCatalogueSize kDemoCatalogue{300, 40};

// Fills the company database `file`, made with CreateCompanyDatabase (with or
// without the demo rows), in one transaction. A database that already holds
// catalogue rows raises EIBError (duplicate keys) and keeps what it held.
void FillCatalogue(const TErpServer& server, const std::filesystem::path& file,
                   TCatalogueSize size = kLargeCatalogue);
// The same on a company database the caller has open (no transaction of its own
// active on it).
void FillCatalogue(TIBDatabase& database, TCatalogueSize size = kLargeCatalogue);
