// The ERP's SQL scripts, compiled into the binary from erp/sql.
#pragma once

#include <string_view>

std::string_view SystemSchemaScript();   // system database schema
std::string_view CompanySchemaScript();  // company database schema
std::string_view CompanyDemoScript();    // demo rows of a company database
std::string_view CompanyCatalogueScript();  // the deterministic catalogue (catalogue.h)
std::string_view CompanyPosDemoScript();    // point-of-sale demo rows beside the catalogue
std::string_view CompanyStockDemoScript();  // stock-document demo rows beside the catalogue
std::string_view CompanyDocumentsDemoScript();  // sales and purchase documents with advances
