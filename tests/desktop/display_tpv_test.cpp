/*
 * Drives a customer display through a pseudo-terminal and compares the exact bytes it sends. The
 * display gets a folder, where it looks for DEC.ini with replacement commands and writes
 * display.log; Port has to be set before InitPort, and commands come after that. Failures end up
 * in the log instead of being thrown, so the tests read them there, with a fixed clock making the
 * time stamps predictable.
 */
#include "desktop/display_tpv.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/rtl/win1252.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/support/manual_clock.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A pseudo-terminal: the slave is the display's port; a thread drains the master
// so that large writes never wait on the test.
class Pty {
 public:
  Pty() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    path_ = ::ttyname(slave_);
    reader_ = std::thread([this] {
      pollfd p{master_, POLLIN, 0};
      // The poll gives up after 20 ms, so the thread looks at stop_ again even when no data comes.
      while (!stop_) {
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    // The thread must have ended before the descriptors are closed, as it still polls the master;
    // a std::thread destroyed without a join would also end the program.
    stop_ = true;
    reader_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& Path() const { return path_; }
  // Every byte written since the last call, once the line has been quiet a moment.
  std::string Read() {
    // No real size equals SIZE_MAX, so at least two rounds run. The text is handed over once two
    // looks 30 ms apart find the same size, which also ends the wait when nothing was sent. The
    // lock lasts one round and is free during the sleep, letting the reader append.
    std::size_t seen = SIZE_MAX;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::lock_guard lock(mutex_);
      if (received_.size() == seen) return std::exchange(received_, std::string());
      seen = received_.size();
    }
  }
  // Descriptors of this process open on the slave, the test's own left out.
  int DisplayDescriptors() const {
    int count = 0;
    // Each entry is a link from a descriptor number to what it has open; those leading to the
    // slave's path are counted. An unreadable link yields an empty path through error and does not
    // match.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(entry.path(), error) == path_ && entry.path().filename() != std::to_string(slave_))
        ++count;
    }
    return count;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::mutex mutex_;
  std::string received_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// Binary mode keeps \r\n and non-text bytes as they are. A file that cannot be opened gives an
// empty string.
std::string Fichero(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DisplayTest : public ::testing::Test {
 protected:
  TTempDir dir;
  Pty pty;
  // Declared before ambito, which takes it by reference and must be destroyed first.
  TManualClock reloj{EncodeDateTime({2026, 3, 7, 9, 5, 2, 0})};
  TAmbitoReloj ambito{reloj};
  std::string Log() const { return Win1252ToUtf8(Fichero(dir.Path("display.log"))); }
};

TEST_F(DisplayTest, SendsEachCommandAsTheDisplayExpectsIt) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // display is made.
  std::ofstream(dir.Path("DEC.ini")) << "[Commands]\r\nClear=\\1F\\0C\r\n";
  TDisplayTPV display(dir.Path(""));
  display.Port = pty.Path();
  display.InitPort();
  struct Case {
    const char* name;
    std::function<void(TDisplayTPV&)> send;
    std::string bytes;
  };
  // Numbers travel in two ways: DisplayTime(23, 59) sends the raw bytes 0x17 and 0x3B, while the
  // annunciator sends digits, 0x31 and 0x35 for 1 and 5. Values out of range, such as hour 24 or
  // minute 60, send nothing. The ñ goes out as 0xA4, the display's code, and not as its
  // Windows-1252 byte 0xF1.
  const Case cases[] = {
      {"CursorBottom", [](TDisplayTPV& d) { d.CursorBottom(); }, "\x1F\x42"},
      {"A\\41", [](TDisplayTPV& d) { d.Send(d.ConstructCommand("A\\41")); }, "AA"},
      {"\\4 at the end", [](TDisplayTPV& d) { d.Send(d.ConstructCommand("x\\4")); }, "x\x04"},
      {"lone \\", [](TDisplayTPV& d) { d.Send(d.ConstructCommand("x\\")); }, "x\0"s},
      {"SetMode 2", [](TDisplayTPV& d) { d.SetMode('2'); }, "\x04\x01\x4D\x32\x17"},
      {"DisplayTime 24:00", [](TDisplayTPV& d) { d.DisplayTime(24, 0); }, ""},
      {"DisplayTime 12:60", [](TDisplayTPV& d) { d.DisplayTime(12, 60); }, ""},
      {"DisplayTime 23:59", [](TDisplayTPV& d) { d.DisplayTime(23, 59); }, "\x1F\x54\x17\x3B"},
      {"anunciator 1 5", [](TDisplayTPV& d) { d.TurnAnunciatorONOFF(1, 5); }, "\x1F\x23\x31\x35"},
      {"anunciator 2 5", [](TDisplayTPV& d) { d.TurnAnunciatorONOFF(2, 5); }, ""},
      {"anunciator 1 20", [](TDisplayTPV& d) { d.TurnAnunciatorONOFF(1, 20); }, ""},
      {"CursorPosition 1 2", [](TDisplayTPV& d) { d.CursorPosition(1, 2); }, "\x1F\x24\x01\x02"},
      {"Clear from DEC.ini", [](TDisplayTPV& d) { d.Clear(); }, "\x1F\x0C"},
      {"Print ñ", [](TDisplayTPV& d) { d.Print("Año ñ"); }, "A\xA4o \xA4"},
      {"Blink", [](TDisplayTPV& d) { d.Blink("Hola"); }, "\x1F" "EHola"},
      {"SelectCharacterSet", [](TDisplayTPV& d) { d.SelectCharacterSet('7'); }, "\x04\x01I7\x0F"},
      {"line feed passes raw", [](TDisplayTPV& d) { d.CursorDown(); }, "\x0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send(display);
    // Read waits for the line to go quiet, which keeps the bytes of one case out of the next.
    EXPECT_EQ(pty.Read(), c.bytes);
  }
  // Out-of-range arguments are dropped without a log entry.
  EXPECT_FALSE(fs::exists(dir.Path("display.log")));
}

TEST_F(DisplayTest, ErrorsGoToItsLogAndNeverOut) {
  {
    TDisplayTPV display(dir.Path(""));
    display.Clear();  // before InitPort
    EXPECT_EQ(Log(), "07/03/2026 09:05:02 | Error, el puerto no está abierto | 9\r\n");
    // Log() converts to UTF-8, so the encoding on disk has to be checked on the raw bytes.
    EXPECT_NE(Fichero(dir.Path("display.log")).find("est\xE1"), std::string::npos);  // Windows-1252 on disk
  }
  // An existing log that cannot be read as text is appended to, not replaced.
  const std::string ilegible = "\xFF\xFE\0\x01 no es texto\r"s;
  // Truncates the log of the first block, whose display is already gone, so that the file starts
  // with just these bytes.
  std::ofstream(dir.Path("display.log"), std::ios::binary | std::ios::trunc) << ilegible;
  TDisplayTPV display(dir.Path(""));
  display.Port = dir.Path("no-existe");
  display.InitPort();
  display.Initialize();  // the failed open left the port closed
  const std::string log = Fichero(dir.Path("display.log"));
  // The old bytes must come first and unchanged; only what follows them is decoded as log text.
  EXPECT_EQ(log.substr(0, ilegible.size()), ilegible);
  EXPECT_EQ(Win1252ToUtf8(log.substr(ilegible.size())),
            "07/03/2026 09:05:02 | Error abriendo puerto\r\n"
            "07/03/2026 09:05:02 | Error, el puerto no está abierto | 9\r\n");
}

TEST_F(DisplayTest, InitPortTwiceHoldsOneDescriptor) {
  TDisplayTPV display(dir.Path(""));
  display.Port = pty.Path();
  display.InitPort();
  display.InitPort();
  // The second InitPort has to close the descriptor of the first, or two would be counted.
  EXPECT_EQ(pty.DisplayDescriptors(), 1);
  display.Print("ok");
  EXPECT_EQ(pty.Read(), "ok");
  // Not a terminal: the settings cannot be read. The device stays open.
  std::ofstream(dir.Path("fichero")) << "";
  display.Port = dir.Path("fichero");
  display.InitPort();
  // Opening the other port released the terminal.
  EXPECT_EQ(pty.DisplayDescriptors(), 0);
  EXPECT_NE(Log().find("| Error configurando puerto\r\n"), std::string::npos);
  display.Print("x");
  EXPECT_EQ(Fichero(dir.Path("fichero")), "x");
}

TEST_F(DisplayTest, HostileCommandFilesNeverBreakIt) {
  // The values mix sheer length with escapes that are cut short, have no digits or follow a
  // character outside ASCII. No exact bytes are expected, only that every call returns and
  // something arrives.
  const std::string valores[] = {std::string(60 * 1024, 'A'), std::string(60 * 1024, '\\'), "\\zz\\Q\\", "\\\\\\\\\\",
                                 "\\ff\\", "€\\80"};
  for (const std::string& valor : valores) {
    {
      // The inner block closes the file before the display reads it.
      std::ofstream ini(dir.Path("DEC.ini"), std::ios::trunc);
      ini << "[Commands]\r\n";
      for (const char* key : {"Clear", "Blink", "CursorPosition", "DisplayTime", "Initialize"})
        ini << key << "=" << valor << "\r\n";
    }
    TDisplayTPV display(dir.Path(""));
    display.Port = pty.Path();
    display.InitPort();
    display.Clear();
    display.Blink("x");
    // 300 does not fit in one byte, and 92 is the code of the backslash, the character that starts
    // an escape in these commands.
    display.CursorPosition(300, 92);
    display.DisplayTime(1, 2);
    display.Initialize();
    EXPECT_FALSE(pty.Read().empty());
  }
}

}  // namespace
