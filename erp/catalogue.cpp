/*
 * Writes the article and offer counts over the marks in the embedded catalogue script and runs the
 * result on a company database. The overload that takes a file opens a connection of its own and
 * passes it to the other.
 */
#include "erp/catalogue.h"

#include <string>
#include <string_view>

#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "platform/db/ibx.h"

namespace {

void Replace(std::string& text, std::string_view mark, int value) {
  const std::string number = std::to_string(value);
  // The search resumes after the digits just written, so text already replaced is not scanned
  // again.
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + number.size()))
    text.replace(at, mark.size(), number);
}

}  // namespace

void FillCatalogue(TIBDatabase& database, TCatalogueSize size) {
  std::string script(CompanyCatalogueScript());
  Replace(script, "{ARTICULOS}", size.articles);
  Replace(script, "{OFERTAS}", size.offers);
  RunSqlScript(database, script);
}

void FillCatalogue(const TErpServer& server, const std::filesystem::path& file, TCatalogueSize size) {
  TIBDatabase database;
  database.SetDatabaseName(server.DatabaseName(std::filesystem::absolute(file).lexically_normal()));
  database.SetUserName(server.user);
  database.SetPassword(server.password);
  database.Open();
  FillCatalogue(database, size);
}
