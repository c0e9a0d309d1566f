/*
 * Checks the text rendered for a systemd service unit and the file written from it. The tests
 * share one small valid unit, change the fields they are about and look at the text, the exception
 * or the file. Two of them pin the complete text, so a changed, added or reordered line fails
 * there. The last one expects the file to hold exactly what the renderer returns in memory.
 */
#include "platform/os/systemd_unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/platform/os/temp_dir.h"

namespace {

// The unit's name is not set here, so the default supplies it; the write test relies on that when
// it expects tavenor.service.
TSystemdUnit Tavenor() {
  TSystemdUnit unit;
  unit.displayName = "Tavenor";
  unit.description = "Servicio de Varenko Software para conexión con Holvane ERP";
  unit.executable = "/opt/tavenor/TavenorServerSvc";
  return unit;
}

// A file that cannot be opened gives an empty string instead of an error, so a missing file shows
// up as a text mismatch.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Optional fields left unset produce no line at all, rather than a key with an empty value.
TEST(SystemdUnit, ServiceText) {
  EXPECT_EQ(RenderSystemdUnit(Tavenor()),
            "[Unit]\n"
            "Description=Tavenor - Servicio de Varenko Software para conexión con Holvane ERP\n"
            "Wants=network-online.target\n"
            "After=network-online.target\n"
            "\n[Service]\n"
            "Type=simple\n"
            "ExecStart=\"/opt/tavenor/TavenorServerSvc\"\n"
            "Restart=on-failure\n"
            "RestartSec=10\n"
            "\n[Install]\n"
            "WantedBy=multi-user.target\n");
}

TEST(SystemdUnit, LeastPrivilegeUnit) {
  TSystemdUnit unit = Tavenor();
  // The extra unit is added to After= but not to Wants=, so it only affects the order of starting
  // and is not pulled in by this service.
  unit.after = {"firebird3.0.service"};
  unit.user = "tavenor";
  unit.group = "tavenor";
  // ProtectSystem=strict makes the file system read-only for the service, so a folder it must
  // write to has to be listed in ReadWritePaths. The quotes in the expected line keep the blanks
  // from splitting the path into several.
  unit.writablePaths = {"/var/lib/Varenko lomvera/Holvane ERP"};
  unit.environment = {{"TAVENOR_COMMON_APPDATA", "/var/lib"}};
  unit.openFiles = 65536;
  EXPECT_EQ(RenderSystemdUnit(unit),
            "[Unit]\n"
            "Description=Tavenor - Servicio de Varenko Software para conexión con Holvane ERP\n"
            "Wants=network-online.target\n"
            "After=network-online.target firebird3.0.service\n"
            "\n[Service]\n"
            "Type=simple\n"
            "ExecStart=\"/opt/tavenor/TavenorServerSvc\"\n"
            "Restart=on-failure\n"
            "RestartSec=10\n"
            "LimitNOFILE=65536\n"
            "Environment=\"TAVENOR_COMMON_APPDATA=/var/lib\"\n"
            "User=tavenor\n"
            "Group=tavenor\n"
            "UMask=0027\n"
            "RuntimeDirectory=tavenor\n"
            "StateDirectory=tavenor\n"
            "NoNewPrivileges=yes\n"
            "ProtectSystem=strict\n"
            "ProtectHome=yes\n"
            "PrivateTmp=yes\n"
            "ReadWritePaths=\"/var/lib/Varenko lomvera/Holvane ERP\"\n"
            "\n[Install]\n"
            "WantedBy=multi-user.target\n");
}

TEST(SystemdUnit, TextsAreEscapedAsSystemdReadsThem) {
  TSystemdUnit unit = Tavenor();
  unit.displayName = "";
  unit.description = "Tavenor 100% móvil";
  // A percent sign starts a specifier in unit files, and %h would expand to a home directory, so
  // it is doubled. Inside the quoted ExecStart the quotes and the backslash each get a backslash
  // in front: "q"\x becomes \"q\"\\x.
  unit.executable = R"(/opt/Tavenor 7/%h/"q"\x)";
  const std::string text = RenderSystemdUnit(unit);
  EXPECT_NE(text.find("\nDescription=Tavenor 100%% móvil\n"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(ExecStart="/opt/Tavenor 7/%%h/\"q\"\\x")"), std::string::npos) << text;

  // With either name or description empty, the " - " between them must go too.
  unit.displayName = "Tavenor";
  unit.description = "";
  EXPECT_NE(RenderSystemdUnit(unit).find("\nDescription=Tavenor\n"), std::string::npos);
}

TEST(SystemdUnit, RejectsWhatWouldBreakTheFile) {
  // A plain function pointer is enough because the lambdas below capture nothing; one with a
  // capture would not convert.
  struct TCase {
    const char* name;
    void (*change)(TSystemdUnit&);
  };
  // The format is read line by line, so text after a line break would count as a directive of its
  // own: the third case would add an ExecStartPre command to the service.
  const TCase cases[] = {
      {"relative program", [](TSystemdUnit& u) { u.executable = "TavenorServerSvc"; }},
      {"empty program", [](TSystemdUnit& u) { u.executable = ""; }},
      {"line break in description",
       [](TSystemdUnit& u) { u.description = "Tavenor\nExecStartPre=/bin/rm -rf /"; }},
      {"line break in display name", [](TSystemdUnit& u) { u.displayName = "a\rb"; }},
      {"line break in program", [](TSystemdUnit& u) { u.executable = "/opt/a\nb"; }},
      {"empty unit name", [](TSystemdUnit& u) { u.name = ""; }},
      {"unit name with a folder", [](TSystemdUnit& u) { u.name = "../tavenor"; }},
      {"unit name with a blank", [](TSystemdUnit& u) { u.name = "tav enor"; }},
      {"unit to follow with a blank", [](TSystemdUnit& u) { u.after = {"a b.service"}; }},
      {"user with a colon", [](TSystemdUnit& u) { u.user = u.group = "a:b"; }},
      {"relative writable path", [](TSystemdUnit& u) { u.writablePaths = {"var/lib"}; }},
      {"line break in a writable path", [](TSystemdUnit& u) { u.writablePaths = {"/var\nExecStart=/bin/sh"}; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new valid unit, so the exception can only come from its own change.
    TSystemdUnit unit = Tavenor();
    c.change(unit);
    EXPECT_THROW(RenderSystemdUnit(unit), std::invalid_argument);
  }
}

TEST(SystemdUnit, WriteReplacesTheUnitFile) {
  TTempDir dir;
  const std::filesystem::path folder = dir.Path("system");
  std::filesystem::create_directory(folder);
  // An earlier file is put in place so that the comparison below fails if the new text is appended
  // or old text is left behind.
  std::ofstream(folder / "tavenor.service") << "[Unit]\nDescription=old and much longer text than the new one\n";

  const std::filesystem::path written = WriteSystemdUnit(Tavenor(), folder);
  EXPECT_EQ(written, folder / "tavenor.service");
  EXPECT_EQ(Slurp(written), RenderSystemdUnit(Tavenor()));
  struct stat info {};
  ASSERT_EQ(::stat(written.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left

  // A missing target folder is reported as an error to the caller.
  EXPECT_THROW(WriteSystemdUnit(Tavenor(), dir.Path("missing")), std::system_error);
}

}  // namespace
