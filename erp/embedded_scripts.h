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
std::string_view CompanyPurchaseDemoScript();  // purchase-document demo rows, after the stock documents
std::string_view CompanySalesDemoScript();  // sales delivery-note demo rows beside the catalogue
std::string_view CompanyWorkshopDemoScript();  // production and workshop demo rows
std::string_view CompanyProductionDemoScript();  // production reports and formulas for the clients' reads
std::string_view CompanyManufacturingDemoScript();  // production reports the clients send back
std::string_view CompanySignaturesDemoScript();  // documents to sign, after the sales and workshop rows
std::string_view CompanyReceivablesDemoScript();  // invoice instalments, collections and advances
std::string_view CompanyInvoicesDemoScript();  // the handheld clients' invoice, count and transfer saves
