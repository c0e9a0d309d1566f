/*
 * Checks how a list of arguments and a lookup of environment variables become one TErpDbCommand,
 * or an EUsageError whose text tells the user what to correct. The tests share a fixture that puts
 * a map in place of the process environment, so nothing set on the machine can alter a result. A
 * test edits that map between two parses to see which source wins for the same setting. No server
 * is contacted: only parsed fields and error texts are compared.
 */
#include "erp/cli/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  // The lookup captures the fixture, so each parse sees the map as it is at that moment. A name
  // missing from the map gives nullopt, which is distinct from a variable that is set to empty
  // text.
  TErpDbCommand Parse(const std::vector<std::string>& args) {
    return ParseCommandLine(args, [this](const char* name) -> std::optional<std::string> {
      auto found = env_.find(name);
      if (found == env_.end()) return std::nullopt;
      return found->second;
    });
  }

  // The password is preset because the commands parsed here are refused without one. Each test
  // gets a fresh fixture, so its edits to the map do not reach the next test.
  std::map<std::string, std::string> env_ = {{"TAVENOR_FB_PASSWORD", "secret"}};
};

TEST_F(CommandLineTest, ConnectionComesFromFlagsThenEnvironmentThenDefaults) {
  TErpDbCommand defaults = Parse({"system", "--dir", "/data"});
  EXPECT_EQ(defaults.server.host, "127.0.0.1");
  EXPECT_EQ(defaults.server.port, 3050);
  EXPECT_EQ(defaults.server.user, "SYSDBA");
  EXPECT_EQ(defaults.server.password, "secret");

  // A variable that is set but empty counts as not set, so the host falls back to the default.
  env_["TAVENOR_FB_HOST"] = "";
  EXPECT_EQ(Parse({"system", "--dir", "/data"}).server.host, "127.0.0.1");

  env_["TAVENOR_FB_HOST"] = "db.local";
  env_["TAVENOR_FB_PORT"] = "3051";
  env_["TAVENOR_FB_USER"] = "ERPADMIN";
  TErpDbCommand fromEnv = Parse({"system", "--dir", "/data"});
  EXPECT_EQ(fromEnv.server.host, "db.local");
  EXPECT_EQ(fromEnv.server.port, 3051);
  EXPECT_EQ(fromEnv.server.user, "ERPADMIN");

  // The environment still holds db.local, 3051 and ERPADMIN here, so these results show that a
  // flag wins over a variable.
  TErpDbCommand fromFlags = Parse({"system", "--dir", "/data", "--host", "10.0.0.5", "--port",
                                   "3052", "--user", "OTHER", "--password", "flagpass"});
  EXPECT_EQ(fromFlags.server.host, "10.0.0.5");
  EXPECT_EQ(fromFlags.server.port, 3052);
  EXPECT_EQ(fromFlags.server.user, "OTHER");
  EXPECT_EQ(fromFlags.server.password, "flagpass");
}

TEST_F(CommandLineTest, ReadsEachCommand) {
  TErpDbCommand demo = Parse({"demo", "--dir", "/data/demo", "--replace"});
  EXPECT_EQ(demo.action, TErpDbAction::kDemo);
  EXPECT_EQ(demo.dir, "/data/demo");
  EXPECT_EQ(demo.existing, TExistingFile::kReplace);

  TErpDbCommand system = Parse({"system", "--dir", "/data"});
  EXPECT_EQ(system.action, TErpDbAction::kSystem);
  EXPECT_EQ(system.existing, TExistingFile::kRefuse);

  TErpDbCommand company = Parse({"company", "--dir", "/data", "--file", "EMPRESA3.FDB",
                                 "--description", "EMPRESA TRES", "--order", "3", "--prefix",
                                 "7", "--demo"});
  EXPECT_EQ(company.action, TErpDbAction::kCompany);
  EXPECT_EQ(company.file, "EMPRESA3.FDB");
  EXPECT_EQ(company.description, "EMPRESA TRES");
  EXPECT_EQ(company.order, 3);
  EXPECT_EQ(company.prefix, 7);
  EXPECT_TRUE(company.demoData);

  // An order or prefix that was not given stays empty instead of becoming 0, so the two cases can
  // be told apart.
  TErpDbCommand plain = Parse({"company", "--dir", "/data", "--file", "E.FDB",
                               "--description", "E"});
  EXPECT_FALSE(plain.order.has_value());
  EXPECT_FALSE(plain.prefix.has_value());
  EXPECT_FALSE(plain.demoData);

  EXPECT_EQ(demo.form, TSchemaForm::kOurs);
  // The option is tried last and in the middle of the line, because its position must not matter.
  for (const std::vector<std::string>& erp :
       {std::vector<std::string>{"demo", "--dir", "/d", "--erp-form"}, {"system", "--erp-form", "--dir", "/d"},
        {"company", "--dir", "/d", "--file", "E.FDB", "--description", "E", "--erp-form"}}) {
    EXPECT_EQ(Parse(erp).form, TSchemaForm::kErp) << erp[0];
  }

  TErpDbCommand catalogue = Parse({"catalogue", "--dir", "/data", "--file", "EMPRESA1.FDB"});
  EXPECT_EQ(catalogue.action, TErpDbAction::kCatalogue);
  EXPECT_EQ(catalogue.dir, "/data");
  EXPECT_EQ(catalogue.file, "EMPRESA1.FDB");

  TErpDbCommand ficheros = Parse({"files", "--dir", "/demo/Holvane"});
  EXPECT_EQ(ficheros.action, TErpDbAction::kFiles);
  EXPECT_EQ(ficheros.dir, "/demo/Holvane");

  for (const std::vector<std::string>& help :
       {std::vector<std::string>{}, {"help"}, {"--help"}, {"-h"}}) {
    EXPECT_EQ(Parse(help).action, TErpDbAction::kHelp);
  }
}

TEST_F(CommandLineTest, RefusesIncompleteOrWrongCommandLines) {
  struct Case {
    // The complaint is a fragment looked up in the error text, so the wording around it may
    // change.
    std::vector<std::string> args;
    const char* complaint;
  };
  // An option that the command does not know and one that exists but does not apply to it give
  // different complaints: system answers --file with "does not apply" and --force with "unknown
  // option".
  const std::vector<Case> cases = {
      {{"create"}, "unknown command"},
      {{"system"}, "--dir"},
      {{"system", "--dir"}, "--dir needs a value"},
      {{"system", "--dir", "/d", "--force"}, "unknown option '--force'"},
      {{"demo", "--dir", "/d", "--demo"}, "unknown option '--demo'"},
      {{"catalogue", "--dir", "/d", "--file", "A.FDB", "--erp-form"}, "unknown option '--erp-form'"},
      {{"system", "--dir", "/d", "--file", "A.FDB"}, "--file does not apply"},
      {{"system", "--dir", "/d", "--port", "30x"}, "--port needs a whole number"},
      {{"company", "--dir", "/d", "--description", "X"}, "--file is required"},
      {{"company", "--dir", "/d", "--file", "A.FDB"}, "--description is required"},
      {{"company", "--dir", "/d", "--file", "A.FDB", "--description", ""},
       "--description is required"},
      {{"company", "--dir", "/d", "--file", "sub/A.FDB", "--description", "X"},
       "without folders"},
      {{"company", "--dir", "/d", "--file", "..", "--description", "X"}, "without folders"},
      {{"company", "--dir", "/d", "--file", "A.FDB", "--description", "X", "--order", ""},
       "--order needs a whole number"},
      {{"catalogue", "--dir", "/d"}, "--file is required"},
      {{"catalogue", "--dir", "/d", "--file", "sub/A.FDB"}, "without folders"},
      {{"catalogue", "--dir", "/d", "--file", "A.FDB", "--description", "X"},
       "--description does not apply"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      // Without this line, a command line that is wrongly accepted would pass unnoticed.
      ADD_FAILURE() << "accepted: " << ::testing::PrintToString(c.args);
    } catch (const EUsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.complaint), std::string::npos)
          << error.what();
    }
  }
}

TEST_F(CommandLineTest, NeedsAPasswordAndNeverRepeatsIt) {
  // A missing password and an empty one must both be refused, with a message that names the
  // variable to set.
  for (bool setButEmpty : {false, true}) {
    env_.clear();
    if (setButEmpty) env_["TAVENOR_FB_PASSWORD"] = "";
    try {
      Parse({"system", "--dir", "/data"});
      ADD_FAILURE() << "accepted a command line without password";
    } catch (const EUsageError& error) {
      EXPECT_NE(std::string(error.what()).find("TAVENOR_FB_PASSWORD"), std::string::npos);
    }
  }
  try {
    // The unknown option forces an error on a line that also carries a password.
    Parse({"system", "--password", "hunter2", "--dir", "/d", "--bogus"});
    ADD_FAILURE() << "accepted an unknown option";
  } catch (const EUsageError& error) {
    EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
  }
}

}  // namespace
