// The deterministic catalogue of a company database: articles with stock, bar
// codes, properties and breakdowns, the master lists, sale and article tariffs and
// offers, the same rows on every run (sizes and rules in erp/sql/catalogue.sql).
// Tests and benchmarks of the catalogue exports fill their companies with it.
#pragma once

#include <filesystem>

#include "erp/erp_databases.h"

// Fills the company database `file`, made with CreateCompanyDatabase (with or
// without the demo rows), in one transaction. A database that already holds
// catalogue rows raises EIBError (duplicate keys) and keeps what it held.
void FillCatalogue(const TErpServer& server, const std::filesystem::path& file);
