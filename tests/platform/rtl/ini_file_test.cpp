/*
 * Exercises TIniFile against real files: what it reads from hand-written bytes, the exact bytes it
 * writes, and how it behaves on errors and with other processes. The fixture gives each test its
 * own temporary directory; Put and Bytes go round the class to the raw file, and Spawn with Wait
 * runs code in a child process. Tests may mix Put, writes and reads on one object, because it
 * follows changes made to the file beneath it.
 */
#include "platform/rtl/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "ini_file_test_XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string and holds the
    // final name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "Quenvar.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Put(const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, which flushes the bytes before the
    // next read.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // Runs `body` in a child process and waits for it; true when it exited cleanly.
  template <typename Body>
  static pid_t Spawn(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        body();
      } catch (...) {
        code = 1;
      }
      // _Exit skips static destructors and exit handlers, and the child never returns into the
      // test, so TearDown and the rest of the test run once, in the parent.
      std::_Exit(code);
    }
    return pid;
  }
  static bool Wait(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  fs::path dir_;
  std::string path_;
};

}  // namespace

TEST_F(IniFileTest, MissingFileReadsAsDefaultsAndIsNotCreated) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("General", "IDTerminal", "X"), "X");
  EXPECT_EQ(ini.ReadInteger("Sistema", "PortServidor", 3050), 3050);
  EXPECT_TRUE(ini.ReadBool("Debug", "Debug", true));
  EXPECT_FALSE(ini.SectionExists("General"));
  EXPECT_FALSE(ini.ValueExists("General", "IDTerminal"));
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.EraseSection("General");
  ini.DeleteKey("General", "IDTerminal");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, EveryTypeRoundTripsAsTheErpStoresIt) {
  TIniFile ini(path_);
  const TDateTime when = EncodeDateTime({2024, 2, 29, 18, 30, 15, 0});
  ini.WriteString("Texto", "Nombre", "Café  del  Año");
  ini.WriteInteger("Números", "Entero", -2147483647 - 1);
  ini.WriteBool("Números", "Si", true);
  ini.WriteBool("Números", "No", false);
  // The sum is 0.30000000000000004 as a double; the text keeps fewer digits and stores 0.3.
  ini.WriteFloat("Números", "Real", 0.1 + 0.2);
  ini.WriteDateTime("Fechas", "Momento", when);
  ini.WriteDate("Fechas", "Dia", when);
  ini.WriteTime("Fechas", "Hora", when);

  TIniFile reader(path_);
  EXPECT_EQ(reader.ReadString("Texto", "Nombre", ""), "Café  del  Año");
  EXPECT_EQ(reader.ReadInteger("Números", "Entero", 0), -2147483647 - 1);
  EXPECT_TRUE(reader.ReadBool("Números", "Si", false));
  EXPECT_FALSE(reader.ReadBool("Números", "No", true));
  EXPECT_DOUBLE_EQ(reader.ReadFloat("Números", "Real", 0), 0.3);
  EXPECT_EQ(reader.ReadDateTime("Fechas", "Momento", 0), when);
  EXPECT_EQ(reader.ReadDate("Fechas", "Dia", 0), DateOf(when));
  EXPECT_EQ(reader.ReadTime("Fechas", "Hora", 0), TimeOf(when));

  EXPECT_EQ(Bytes(),
            "[Texto]\r\nNombre=Caf\xE9  del  A\xF1o\r\n"
            "\r\n[N\xFAmeros]\r\nEntero=-2147483648\r\nSi=1\r\nNo=0\r\nReal=0.3\r\n"
            "\r\n[Fechas]\r\nMomento=29/02/2024 18:30:15\r\nDia=29/02/2024\r\nHora=18:30:15\r\n");
}

TEST_F(IniFileTest, StoresWindows1252OnDisk) {
  TIniFile ini(path_);
  ini.WriteString("Sección", "Clave", "ñ€");
  EXPECT_EQ(Bytes(), "[Secci\xF3n]\r\nClave=\xF1\x80\r\n");

  // Replaces the file under the existing object, now with LF line ends; the next read has to see
  // it.
  Put("[Mail]\nAsunto=Recepci\xF3n \x80 5\n");
  EXPECT_EQ(ini.ReadString("Mail", "Asunto", ""), "Recepción € 5");
  EXPECT_EQ(ini.ReadSectionValues("Mail"), std::vector<std::string>{"Asunto=Recepción € 5"});
  // Characters outside Windows-1252 cannot be stored.
  ini.WriteString("Mail", "Firma", "你");
  EXPECT_EQ(ini.ReadString("Mail", "Firma", ""), "?");
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndKeepTheirFirstSpelling) {
  TIniFile ini(path_);
  ini.WriteString("DataSnap Server", "MaxMem", "500");
  ini.WriteString("DATASNAP SERVER", "maxmem", "800");
  ini.WriteString("Configuración", "Año", "1");
  // Case folding covers Ó and Ñ too, so this updates the first entry and leaves its spelling.
  ini.WriteString("CONFIGURACIÓN", "AÑO", "2");
  EXPECT_EQ(ini.ReadString("datasnap server", "MAXMEM", ""), "800");
  EXPECT_EQ(ini.ReadString("configuración", "año", ""), "2");
  EXPECT_TRUE(ini.ValueExists("DataSnap server", "maxMem"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DataSnap Server", "Configuración"}));
  EXPECT_EQ(ini.ReadSection("configuracIÓN"), std::vector<std::string>{"Año"});
  EXPECT_EQ(Bytes(), "[DataSnap Server]\r\nMaxMem=800\r\n\r\n[Configuraci\xF3n]\r\nA\xF1o=2\r\n");
}

TEST_F(IniFileTest, RewritePreservesCommentsAndForeignLines) {
  Put("; written by the ERP\n"
      "stray line\n"
      "orphan=1\n"
      "\n"
      "[General]\n"
      "; terminal settings\n"
      "IDTerminal = CAJA 1 \n"
      "Modo=A=B\n"
      "\n"
      "; printers follow\n"
      "[Impresoras]\n"
      "Tickets=EPSON\n"
      "[General]\n"
      "Extra=x\n"
      "[Old]\r\n"
      "Gone=1\r\n");
  TIniFile ini(path_);
  // The rewritten line loses the spaces around = and at its end; lines that are not changed keep
  // their text.
  ini.WriteString("General", "IDTerminal", "CAJA 2");
  // A new key goes after the last key of the first [General] block, ahead of the blank line and
  // the comment that lead to the next section.
  ini.WriteString("General", "Nuevo", "n");
  ini.EraseSection("Old");
  ini.WriteInteger("Caja", "Codigo", 3);
  // Removing the last key leaves the header in place, whereas EraseSection above takes the header
  // as well.
  ini.DeleteKey("Impresoras", "Tickets");

  EXPECT_EQ(Bytes(),
            "; written by the ERP\r\n"
            "stray line\r\n"
            "orphan=1\r\n"
            "\r\n"
            "[General]\r\n"
            "; terminal settings\r\n"
            "IDTerminal=CAJA 2\r\n"
            "Modo=A=B\r\n"
            "Nuevo=n\r\n"
            "\r\n"
            "; printers follow\r\n"
            "[Impresoras]\r\n"
            "[General]\r\n"
            "Extra=x\r\n"
            "\r\n"
            "[Caja]\r\n"
            "Codigo=3\r\n");
}

TEST_F(IniFileTest, ReadsValuesAsWindowsDoes) {
  Put("orphan=1\n"
      "[General]\n"
      "  Clave  =  a  b  \n"
      "Modo=A=B\n"
      "Vacio=\n"
      "=sin clave\n"
      "[Empty]\n"
      "; nothing\n"
      "[General]\n"
      "Clave=shadowed\n"
      "Extra=x\n");
  TIniFile ini(path_);
  // Spaces around the key and value are dropped and inner ones kept. The first Clave wins over the
  // one in the later [General] block.
  EXPECT_EQ(ini.ReadString("General", "Clave", ""), "a  b");
  EXPECT_EQ(ini.ReadString(" General ", " Clave ", ""), "a  b");
  // Only the first = splits the line.
  EXPECT_EQ(ini.ReadString("General", "Modo", ""), "A=B");
  // An empty value is still a value, so the default isn't used.
  EXPECT_EQ(ini.ReadString("General", "Vacio", "def"), "");
  EXPECT_TRUE(ini.ValueExists("General", "Vacio"));
  EXPECT_EQ(ini.ReadString("General", "Extra", ""), "x");  // both blocks of a section count
  // Keys ahead of the first header belong to no section, not to one with an empty name.
  EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
  // The line without a key is left out, and the repeated Clave is listed once.
  EXPECT_EQ(ini.ReadSection("General"), (std::vector<std::string>{"Clave", "Modo", "Vacio", "Extra"}));
  EXPECT_EQ(ini.ReadSectionValues("General"),
            (std::vector<std::string>{"Clave=a  b", "Modo=A=B", "Vacio=", "Extra=x"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Empty"}));
  EXPECT_TRUE(ini.SectionExists("general"));
  EXPECT_FALSE(ini.SectionExists("Empty"));  // a header without keys
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault) {
  Put("[V]\nHex=$1A\nHex0x=0x1A\nText=abc\nBlank=\nSpaced= 12 \nTwo=2\nZero=0\n"
      "Comma=1,5\nExp=1.5E3\nDate=1/2/2024\nDateTime=1/2/2024 9:05\nBadDate=31/02/2024\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("V", "Hex", 0), 26);
  EXPECT_EQ(ini.ReadInteger("V", "Hex0x", 0), 26);
  EXPECT_EQ(ini.ReadInteger("V", "Text", 7), 7);
  EXPECT_EQ(ini.ReadInteger("V", "Blank", 7), 7);
  EXPECT_EQ(ini.ReadInteger("V", "Spaced", 7), 12);
  // A comma is a decimal mark for ReadFloat but makes the text no integer.
  EXPECT_EQ(ini.ReadInteger("V", "Comma", 7), 7);
  // Booleans are read as integers with non-zero true; text that is no integer gives the default,
  // whichever it is.
  EXPECT_TRUE(ini.ReadBool("V", "Two", false));
  EXPECT_FALSE(ini.ReadBool("V", "Zero", true));
  EXPECT_TRUE(ini.ReadBool("V", "Text", true));
  EXPECT_FALSE(ini.ReadBool("V", "Text", false));
  EXPECT_EQ(ini.ReadFloat("V", "Comma", 0), 1.5);
  EXPECT_EQ(ini.ReadFloat("V", "Exp", 0), 1500);
  EXPECT_EQ(ini.ReadFloat("V", "Text", -1), -1);
  // The day comes first, so 1/2/2024 is 1 February.
  EXPECT_EQ(ini.ReadDateTime("V", "Date", 0), EncodeDate(2024, 2, 1));
  EXPECT_EQ(ini.ReadDateTime("V", "DateTime", 0), EncodeDateTime({2024, 2, 1, 9, 5, 0, 0}));
  // ReadDate refuses a text with a time part instead of cutting it off, and 31 February gives the
  // default instead of rolling into March.
  EXPECT_EQ(ini.ReadDate("V", "DateTime", -1), -1);
  EXPECT_EQ(ini.ReadDate("V", "BadDate", -1), -1);
  EXPECT_EQ(ini.ReadTime("V", "Text", -1), -1);
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
  TIniFile ini(path_);
  ini.WriteString("S", "K", "v");
  const std::string before = Bytes();
  // Stored as is, the break would end the value and start a section named Injected.
  EXPECT_THROW(ini.WriteString("S", "K", "line\r\n[Injected]"), EIniFileException);
  // K=1 would read back as key K with value 1=v; the next two would turn the line into a header or
  // a comment.
  EXPECT_THROW(ini.WriteString("S", "K=1", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "[K", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", ";K", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "  ", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S]x", "K", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("", "K", "v"), EIniFileException);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(IniFileTest, FailuresToStoreOrReadAreReported) {
  TIniFile nowhere((dir_ / "missing" / "x.ini").string());
  EXPECT_EQ(nowhere.ReadString("S", "K", "d"), "d");
  EXPECT_THROW(nowhere.WriteString("S", "K", "v"), EIniFileException);

  fs::create_directory(dir_ / "folder.ini");
  TIniFile folder((dir_ / "folder.ini").string());
  // Something that exists but can't be read is an error, not a set of defaults.
  EXPECT_THROW(folder.ReadString("S", "K", "d"), EIniFileException);
  EXPECT_THROW(folder.WriteString("S", "K", "v"), EIniFileException);
}

TEST_F(IniFileTest, RewriteKeepsPermissionsAndLeavesNoTemporaryFiles) {
  TIniFile ini(path_);
  ini.WriteString("S", "K", "1");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  ini.WriteString("S", "K", "2");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // The lock file stays beside the ini file; a leftover temporary would add a third name.
  EXPECT_EQ(names, (std::vector<std::string>{"Quenvar.ini", "Quenvar.ini.lock"}));
}

TEST_F(IniFileTest, ReadsSeeWhatAnotherProcessWrote) {
  TIniFile ini(path_);
  ini.WriteString("Email avisos", "Destinatarios", "old@example.com");
  EXPECT_EQ(ini.ReadString("Email avisos", "Destinatarios", ""), "old@example.com");
  const std::string path = path_;
  ASSERT_TRUE(Wait(Spawn([path] {
    TIniFile other(path);
    other.WriteString("Email avisos", "Destinatarios", "new@example.com");
    other.WriteInteger("No-Ip", "Intervalo", 15);
  })));
  EXPECT_EQ(ini.ReadString("Email avisos", "Destinatarios", ""), "new@example.com");
  EXPECT_EQ(ini.ReadInteger("No-Ip", "Intervalo", 0), 15);
}

TEST_F(IniFileTest, ConcurrentWritersInTwoProcessesKeepEveryKey) {
  constexpr int kThreads = 4, kKeys = 40;
  const std::string path = path_;
  // Each process writes its keys from several threads, each through its own object.
  auto writeAll = [path](const std::string& who) {
    std::vector<std::thread> threads;
    bool ok = true;
    // char and not bool: vector<bool> packs its elements into shared words, and threads writing
    // neighbours would race.
    std::vector<char> results(kThreads, 1);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // An exception leaving a thread's function would end the process, so it becomes a flag and
        // an error is thrown after the joins.
        try {
          TIniFile ini(path);
          // Threads 0 and 2 share one section and 1 and 3 another, while the key names differ by
          // thread. Over both processes that is 2 * 4 * 40 = 320 keys in four sections.
          for (int k = 0; k < kKeys; ++k)
            ini.WriteInteger(who + std::to_string(t % 2), "K" + std::to_string(t) + "_" + std::to_string(k), k);
        } catch (...) {
          results[t] = 0;
        }
      });
    }
    for (auto& th : threads) th.join();
    for (const char r : results) ok = ok && r;
    if (!ok) throw std::runtime_error("a writer failed");
  };

  // Forks before the parent starts its writers, because a child gets only the thread that called
  // fork, and a lock held by another would stay locked in it.
  const pid_t child = Spawn([&] { writeAll("child"); });
  ASSERT_GT(child, 0);
  EXPECT_NO_THROW(writeAll("parent"));
  ASSERT_TRUE(Wait(child));

  TIniFile ini(path_);
  // The default of -1 differs from every value written, so a lost key shows.
  for (const std::string who : {"parent", "child"})
    for (int t = 0; t < kThreads; ++t)
      for (int k = 0; k < kKeys; ++k)
        EXPECT_EQ(ini.ReadInteger(who + std::to_string(t % 2), "K" + std::to_string(t) + "_" + std::to_string(k), -1), k)
            << who << " thread " << t << " key " << k;
}
