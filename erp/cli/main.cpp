// tavenor-erpdb: creates the ERP's databases for development and tests.
#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "erp/catalogue.h"
#include "erp/cli/command_line.h"
#include "erp/erp_databases.h"
#include "erp/ficheros_demo.h"

namespace {

// Carries out one parsed command. Success is printed after the work is done; failures leave as
// exceptions, which main turns into exit codes.
void Run(const TErpDbCommand& command) {
  // Must precede the create calls, which read the form from process-wide state and not from a
  // parameter.
  SetSchemaForm(command.form);
  const std::filesystem::path systemFile = command.dir / kSystemDatabaseFile;
  switch (command.action) {
    case TErpDbAction::kHelp:
      std::cout << UsageText();
      return;
    case TErpDbAction::kDemo:
      CreateDemo(command.server, command.dir, command.existing);
      std::cout << "created " << systemFile.string() << " with the demo companies\n";
      return;
    case TErpDbAction::kSystem:
      CreateSystemDatabase(command.server, systemFile, command.existing);
      std::cout << "created " << systemFile.string() << "\n";
      return;
    case TErpDbAction::kCompany: {
      std::error_code error;
      // Checked before the company file is made, so this refusal leaves nothing behind. With the
      // error code the call gives false instead of throwing, so a folder that cannot be read also
      // counts as having no system database.
      if (!std::filesystem::exists(systemFile, error)) {
        throw EErpDbError("no system database " + systemFile.string() +
                          " (create it with: tavenor-erpdb system --dir DIR)");
      }
      const std::filesystem::path file = command.dir / command.file;
      CreateCompanyDatabase(command.server, file, command.demoData, command.existing);
      int id = RegisterCompany(command.server, systemFile,
                               {command.description, file, command.order, command.prefix});
      std::cout << "created " << file.string() << ", registered as " << id << "\n";
      return;
    }
    case TErpDbAction::kFiles:
      CreateDemoFiles(command.dir);
      std::cout << "wrote the demo files under " << command.dir.string() << "\n";
      return;
    case TErpDbAction::kCatalogue: {
      const std::filesystem::path file = command.dir / command.file;
      // No size is passed, so kLargeCatalogue applies: 3000 articles and 60 offers, not the demo's
      // 300 and 40.
      FillCatalogue(command.server, file);
      std::cout << "filled " << file.string() << " with the catalogue\n";
      return;
    }
  }
}

}  // namespace

// Exits with 2 for a command line that cannot be run, 1 for a command that failed and 0 otherwise.
int main(int argc, char** argv) {
  TErpDbCommand command;
  try {
    command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                               ProcessEnvironment);
  } catch (const EUsageError& error) {
    std::cerr << "tavenor-erpdb: " << error.what() << "\n\n" << UsageText();
    return 2;
  }
  // EDatabaseExists is caught ahead of std::exception, its base, or the hint about --replace would
  // be lost.
  try {
    Run(command);
  } catch (const EDatabaseExists& error) {
    std::cerr << "tavenor-erpdb: " << error.what() << "\n"
              << "Use --replace to drop and recreate existing databases.\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "tavenor-erpdb: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
