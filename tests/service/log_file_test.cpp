/*
 * Checks the service's log from the inside out: the fixed-size record of BuildLogRecord, one file
 * kept by TLogFile with its dated copies, the masking of secrets, and the two logs that
 * TServerLogs puts behind EscribirLog and EscribirLogDebug. The file tests work in a temporary
 * folder of their own with a clock that stands still until a test moves it, so whole files can be
 * compared byte by byte. Small size limits bring on copies after a few writes. The threaded tests
 * read the files back slot by slot and follow the sequence numbers of the writers.
 */
#include "service/log_file.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/datetime_text.h"
#include "platform/rtl/log.h"
#include "service/log_mask.h"
#include "tests/support/manual_clock.h"

namespace fs = std::filesystem;

namespace {

// A day above 12 shows a swapped day and month, and the one-digit hour, minute and second show
// missing zero padding in kStamp.
const TDateTime kMoment = EncodeDateTime({2026, 12, 13, 9, 5, 7, 0});
const std::string kStamp = "13/12/2026 09:05:07";
const std::string kNotice =
    "Se ha realizado una copia del fichero de log, Se ha realizado una copia del fichero de log";

// The 498 bytes of text padded with blanks, then CR LF.
std::string Padded(const std::string& text) {
  // resize below would silently cut a longer text, so an expected text that is too long has to
  // fail here.
  EXPECT_LE(text.size(), 498u);
  std::string record = text;
  record.resize(498, ' ');
  return record + "\r\n";
}

// A file that cannot be opened reads as empty, the same as an empty one; tests that care about
// existence look at Names().
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& content) {
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // a log opens it.
  std::ofstream(path, std::ios::binary) << content;
}

// Splits a file into its 500-byte slots. A size that is not a multiple fails the test, and the
// incomplete tail is left out of the result.
std::vector<std::string> Records(const std::string& content) {
  EXPECT_EQ(content.size() % kLogRecordSize, 0u);
  std::vector<std::string> records;
  for (std::size_t pos = 0; pos + kLogRecordSize <= content.size(); pos += kLogRecordSize)
    records.push_back(content.substr(pos, kLogRecordSize));
  return records;
}

// The record's text without the padding and the CR LF.
std::string TextOf(const std::string& record) {
  // size() - 3 is index 497, the last text byte before CR LF. With nothing but blanks the search
  // gives npos, and npos + 1 wraps to 0, an empty text. Blanks that end the message itself are
  // dropped as well.
  const auto end = record.find_last_not_of(' ', record.size() - 3);
  return record.substr(0, end + 1);
}

// The notice is a level 2 record of user Sistema whose database and message fields both carry the
// same sentence, hence the repetition in kNotice. The stamp is that of the moment of the copy.
std::string NoticeText(const std::string& stamp = kStamp) {
  return stamp + ", 2, Sistema, " + kNotice;
}

// A new folder for each instance, removed with its contents on destruction, so tests cannot see
// each other's logs.
class TTestFolder {
 public:
  TTestFolder() {
    std::string pattern = (fs::temp_directory_path() / "log_file_test.XXXXXX").string();
    // The name is filled in within the buffer itself; if this throws, no folder exists and the
    // destructor does not run.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  ~TTestFolder() {
    std::error_code ec;
    // With the error_code a failed removal is ignored rather than thrown from a destructor.
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name = "") const {
    // dir_ / "" would end in a slash; the plain folder is returned instead.
    return name.empty() ? dir_.string() : (dir_ / name).string();
  }
  // A set, because directory_iterator gives the entries in no particular order. Comparing the
  // whole set also catches files that should not be there.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

 private:
  fs::path dir_;
};

// ---------------------------------------------------------------------------
// The record

struct RecordCase {
  const char* name;
  TDateTime moment;
  int nivel;
  // These three are UTF-8, as the callers pass them; only text below is already converted.
  std::string usuario, bd, mensaje;
  std::string text;  // Windows-1252 text of bytes 1..498 before the padding
};

class LogRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(LogRecordTest, IsFiveHundredBytesOfWindows1252) {
  const auto& c = GetParam();
  const std::string record =
      BuildLogRecord(c.moment, static_cast<std::uint8_t>(c.nivel), c.usuario, c.bd, c.mensaje);
  ASSERT_EQ(record.size(), kLogRecordSize);
  EXPECT_EQ(record.substr(498), "\r\n");
  // Padded adds the blanks and the CR LF, so this compares all 500 bytes, not only the text.
  EXPECT_EQ(record, Padded(c.text));
}

const std::string k600(600, 'x');
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The cut cases rest on this sum: the stamp takes 19 bytes and ", 2, Sistema, -, " takes 17, so
// 498 - 36 = 462 bytes are left for the message. Literals such as "\xF1" "ez" are split because a
// hex escape would otherwise swallow the "e" as another digit. The last argument names each case
// in the test output, so the names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogRecordTest,
    ::testing::Values(
        RecordCase{"FieldLayout", kMoment, 4, "jlopez", "EMPRESA1", "Error leyendo cliente",
                   kStamp + ", 4, jlopez, EMPRESA1, Error leyendo cliente"},
        RecordCase{"EmptyMessageEndsInCommaBlank", kMoment, 2, "Sistema", "-", "",
                   kStamp + ", 2, Sistema, -, "},
        RecordCase{"EmptyUserAndDatabase", kMoment, 0, "", "", "x", kStamp + ", 0, , , x"},
        RecordCase{"MidnightAndHighestLevel", EncodeDateTime({2027, 2, 1, 0, 0, 0, 0}), 255,
                   "Servicio", "-", "Arranque", "01/02/2027 00:00:00, 255, Servicio, -, Arranque"},
        RecordCase{"TextsTrimmed", kMoment, 3, "  jlopez ", "\tEMPRESA1\r\n", "  sesión restaurada  ",
                   kStamp + ", 3, jlopez, EMPRESA1, sesi\xF3n restaurada"},
        // A user or database with commas would read as more fields: blanks instead.
        RecordCase{"CommasOutOfUserAndDatabase", kMoment, 2, "ana, EMPRESA X", "a,b", "uno, dos",
                   kStamp + ", 2, ana  EMPRESA X, a b, uno, dos"},
        RecordCase{"LongUserAndDatabaseAreCut", kMoment, 2, std::string(50, 'u'), std::string(70, 'd'), "mensaje",
                   kStamp + ", 2, " + std::string(40, 'u') + ", " + std::string(60, 'd') + ", mensaje"},
        RecordCase{"ControlCharactersBecomeBlanks", kMoment, 0, "j\tlopez", "EMP\nRESA1",
                   "línea 1\r\nlínea 2\tfin\x7F" "a\u0085b",
                   kStamp + ", 0, j lopez, EMP RESA1, l\xEDnea 1  l\xEDnea 2 fin a b"},
        RecordCase{"Windows1252Bytes", kMoment, 2, "Núñez", "AÑO", "ñ€ 5€",
                   kStamp + ", 2, N\xFA\xF1" "ez, A\xD1O, \xF1\x80 5\x80"},
        RecordCase{"MissingCharactersBecomeQuestionMarks", kMoment, 2, "-", "-", "中 Grüße 😀",
                   kStamp + ", 2, -, -, ? Gr\xFC\xDF" "e ?"},
        RecordCase{"LongMessageCutAt498", kMoment, 2, "Sistema", "-", k600,
                   (kStamp + ", 2, Sistema, -, " + k600).substr(0, 498)},
        // 500 two-byte characters: the cut falls on converted bytes, so the
        // record is full of them rather than half empty.
        RecordCase{"MultiByteMessageCutAfterConversion", kMoment, 2, "Sistema", "-",
                   Repeat("ñ", 500), kStamp + ", 2, Sistema, -, " + std::string(462, '\xF1')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One log file

class LogFileTest : public ::testing::Test {
 protected:
  // Hands out the fixture's own clock, so a later SetNow is also seen by a log already built on
  // it.
  const TClock& Clock() { return clock_; }
  // Builds the expected record with the clock's present time. After SetNow, records written
  // earlier have to be built with their old moment instead.
  std::string Record(int nivel, const std::string& mensaje) {
    return BuildLogRecord(clock_.Now(), static_cast<std::uint8_t>(nivel), "Sistema", "-", mensaje);
  }

  TTestFolder folder_;
  TManualClock clock_{kMoment};
};

TEST_F(LogFileTest, CreatesTheFileAndAppendsOneRecordPerWrite) {
  // A record already in the file must survive: opening appends and does not truncate.
  WriteFile(folder_.Path("Quenvar.log"), Record(2, "anterior"));
  TLogFile log(folder_.Path(), "Quenvar", Clock());
  EXPECT_EQ(log.Fichero(), folder_.Path("Quenvar.log"));
  log.Escribir(4, "jlopez", "EMPRESA1", "uno");
  log.Escribir(2, "Sistema", "-", "dos");
  EXPECT_EQ(ReadFile(log.Fichero()),
            Record(2, "anterior") + Padded(kStamp + ", 4, jlopez, EMPRESA1, uno") +
                Padded(kStamp + ", 2, Sistema, -, dos"));
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"Quenvar.log"});
}

TEST_F(LogFileTest, ExactlyTheLimitIsNotRotated) {
  // Opening cuts a partial record at the end, so this content stays intact only if kLogMaxSize is
  // a whole number of records.
  const std::string full(kLogMaxSize, 'a');
  WriteFile(folder_.Path("Quenvar.log"), full);
  TLogFile log(folder_.Path(), "Quenvar", Clock());
  log.Escribir(2, "Sistema", "-", "nuevo");
  EXPECT_EQ(ReadFile(log.Fichero()), full + Record(2, "nuevo"));
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"Quenvar.log"});
}

TEST_F(LogFileTest, ARecordAboveTheLimitIsCopiedAndStartedAfresh) {
  // The size is checked before a write: the file is already one record over the limit, so it is
  // copied first and "nuevo" goes into the fresh log, behind the notice.
  const std::string full(kLogMaxSize + kLogRecordSize, 'a');
  WriteFile(folder_.Path("Quenvar.log"), full);
  TLogFile log(folder_.Path(), "Quenvar", Clock());
  log.Escribir(2, "Sistema", "-", "nuevo");
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar_13122026.log")), full);
  const auto records = Records(ReadFile(log.Fichero()));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(TextOf(records[0]), NoticeText());
  EXPECT_EQ(records[1], Record(2, "nuevo"));
}

// Small limit: 3 records (1500 bytes) are above 1000, 2 (1000) are not.
TEST_F(LogFileTest, LaterCopiesOfTheSameDayKeepTheEarlierOnes) {
  TLogFile log(folder_.Path(), "Quenvar", Clock(), 1000);
  // r1 to r3 bring the log to 1500 bytes, so r4 first makes a copy and leaves notice + r4, 1000
  // bytes. r5 still fits the rule and makes 1500; r6 then makes copy _2 and leaves notice + r6.
  for (int i = 1; i <= 6; ++i) log.Escribir(2, "Sistema", "-", "r" + std::to_string(i));
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar_13122026.log")),
            Record(2, "r1") + Record(2, "r2") + Record(2, "r3"));
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar_13122026_2.log")),
            Padded(NoticeText()) + Record(2, "r4") + Record(2, "r5"));
  EXPECT_EQ(ReadFile(log.Fichero()), Padded(NoticeText()) + Record(2, "r6"));

  // On the new day r7 brings the log to 1500 bytes and r8 causes the copy. Its name takes the date
  // of the copy, so r6 of the day before ends up in the file of the 14th, and the numbering starts
  // again without a suffix.
  clock_.SetNow(EncodeDateTime({2026, 12, 14, 0, 0, 1, 0}));
  log.Escribir(2, "Sistema", "-", "r7");
  log.Escribir(2, "Sistema", "-", "r8");
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar_14122026.log")),
            Padded(NoticeText()) + BuildLogRecord(kMoment, 2, "Sistema", "-", "r6") +
                Record(2, "r7"));
  EXPECT_EQ(ReadFile(log.Fichero()),
            Padded(NoticeText("14/12/2026 00:00:01")) + Record(2, "r8"));
  EXPECT_EQ(folder_.Names(),
            (std::set<std::string>{"Quenvar.log", "Quenvar_13122026.log", "Quenvar_13122026_2.log",
                                   "Quenvar_14122026.log"}));
}

// The copy's name is 9 bytes longer than the log's; with a log name at the
// file-name limit the copy cannot be created.
TEST_F(LogFileTest, FailedCopyLeavesTheLogGrowingAndIsRetried) {
  // 251 characters plus ".log" make 255, the longest name Linux file systems commonly take; the
  // copy's name would need 264.
  const std::string name(255 - 4, 'q');
  TLogFile log(folder_.Path(), name, Clock(), 1000);
  // From r4 on the log is above 1000 bytes, so r4 and r5 each meet a copy that fails. Both are
  // still appended, and no notice is written because nothing was copied.
  for (int i = 1; i <= 5; ++i) log.Escribir(2, "Sistema", "-", "r" + std::to_string(i));
  std::string expected;
  for (int i = 1; i <= 5; ++i) expected += Record(2, "r" + std::to_string(i));
  EXPECT_EQ(ReadFile(log.Fichero()), expected);
  EXPECT_EQ(folder_.Names(), std::set<std::string>{name + ".log"});
}

TEST_F(LogFileTest, APartialRecordLeftAtTheEndIsCutWhenOpened) {
  // 500 + 400 bytes: only the 400 after the last whole record go. Left in place, they would shift
  // the records that follow off their 500-byte slots.
  WriteFile(folder_.Path("Quenvar.log"), Record(2, "entero") + std::string(400, 'p'));
  TLogFile log(folder_.Path(), "Quenvar", Clock());
  log.Escribir(2, "Sistema", "-", "siguiente");
  EXPECT_EQ(ReadFile(log.Fichero()), Record(2, "entero") + Record(2, "siguiente"));
}

TEST_F(LogFileTest, FilesAndCopiesAreForOwnerAndGroupOnly) {
  WriteFile(folder_.Path("Quenvar.log"), "");
  // Set explicitly, so the starting mode does not depend on the umask. The log has to narrow an
  // existing file from 0644 to 0640, not just create new ones that way.
  fs::permissions(folder_.Path("Quenvar.log"), fs::perms(0644));
  TLogFile log(folder_.Path(), "Quenvar", Clock(), 1000);
  // The fourth write finds 1500 bytes, above 1000, and makes the copy whose mode is checked as
  // well.
  for (int i = 0; i < 4; ++i) log.Escribir(2, "Sistema", "-", "r");
  for (const char* name : {"Quenvar.log", "Quenvar_13122026.log"})
    EXPECT_EQ(fs::status(folder_.Path(name)).permissions() & fs::perms::all, fs::perms(0640)) << name;
}

// Copies of both logs share the limit: 4 copies of 1,500 bytes fit in 6,000.
TEST_F(LogFileTest, CopiesBeyondTheirDiskLimitGoOldestFirst) {
  // The files are created in the same moment and out of order, so age has to come from the date in
  // the name. Compared as plain text, "31122025" would come after "01012026" although it is the
  // older day.
  WriteFile(folder_.Path("Quenvar_debug_01012026.log"), std::string(1500, 'd'));
  WriteFile(folder_.Path("Quenvar_12122026_3.log"), std::string(1500, 'c'));
  WriteFile(folder_.Path("Quenvar_12122026.log"), std::string(1500, 'b'));
  WriteFile(folder_.Path("Quenvar_31122025.log"), std::string(1500, 'a'));
  WriteFile(folder_.Path("Otro_01012020.log"), std::string(1500, 'o'));
  // After the 1000-byte limit of the log come the 6000 bytes allowed for copies and the names of
  // the logs whose copies count. Otro is not among them, so its file stays although its date is
  // the oldest.
  TLogFile log(folder_.Path(), "Quenvar", Clock(), 1000, 6000, {"Quenvar", "Quenvar_debug"});
  for (int i = 1; i <= 3; ++i) log.Escribir(2, "Sistema", "-", "r" + std::to_string(i));
  log.Escribir(2, "Sistema", "-", "r4");  // the copy of r1..r3 makes five
  // Five copies make 7500 bytes. Removing the one of 31/12/2025 brings them to 6000, which is not
  // above the limit, so the next oldest, the debug copy, stays.
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"Quenvar.log", "Quenvar_13122026.log", "Quenvar_12122026.log",
                                                    "Quenvar_12122026_3.log", "Quenvar_debug_01012026.log",
                                                    "Otro_01012020.log"}));
  const auto records = Records(ReadFile(log.Fichero()));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(TextOf(records[0]), NoticeText());
  // The deletion is itself logged, after the copy notice and before the record that set it off.
  EXPECT_EQ(records[1], Record(2, "Copia de log borrada por el l\u00edmite de espacio: Quenvar_31122025.log"));
  EXPECT_EQ(records[2], Record(2, "r4"));
}

TEST(EnmascararSecretos, HidesValuesOfKeysNamedLikeSecrets) {
  // The match ignores case and takes the word anywhere in the key, so "passes" is masked too,
  // while the same words in plain text are not. Bare JSON values such as 12 or null become a
  // quoted "***", which keeps the JSON valid. An escaped quote does not end a value; in key=value
  // text, "&" or a blank does.
  const struct {
    const char* texto;
    const char* esperado;
  } casos[] = {
      {R"('{"FIELD_BD":"DEMO","FIELD_PASS":"1tbZiIiJ"}' is not a valid JSON array)",
       R"('{"FIELD_BD":"DEMO","FIELD_PASS":"***"}' is not a valid JSON array)"},
      {R"({"password" : "a\"b", "x": 1})", R"({"password" : "***", "x": 1})"},
      {R"({"Clave":12,"token":null})", R"({"Clave":"***","token":"***"})"},
      {"GET /x?user=ana&pwd=secreto&b=1", "GET /x?user=ana&pwd=***&b=1"},
      {"client_secret=abc refresh_token=def", "client_secret=*** refresh_token=***"},
      {R"({"FIELD_LOGIN":"ana","passes":3})", R"({"FIELD_LOGIN":"ana","passes":"***"})"},
      {"Sin secretos: 1, 2", "Sin secretos: 1, 2"},
  };
  // The input is printed on failure, since the cases have no names.
  for (const auto& c : casos) EXPECT_EQ(EnmascararSecretos(c.texto), c.esperado) << c.texto;
}

// ---------------------------------------------------------------------------
// Concurrent writers

struct SlotId {
  int thread, seq;
};

// Every 500-byte slot: a date and time, the fields, the padding, CR LF; returns
// the writer's id from the message "t<thread> s<seq>", or -1/-1 for a notice.
SlotId ParseSlot(const std::string& slot) {
  EXPECT_EQ(slot.size(), kLogRecordSize);
  EXPECT_EQ(slot.substr(498), "\r\n");
  TDateTime when;
  // The first 19 characters are the stamp, as in "13/12/2026 09:05:07".
  EXPECT_TRUE(TryStrToDateTime(slot.substr(0, 19), when)) << slot;
  const std::string text = TextOf(slot);
  // Matches only notices stamped kStamp, so the tests that use this must leave the clock alone.
  if (text == NoticeText()) return {-1, -1};
  const std::string prefix = kStamp + ", 2, hilo, BD, t";
  EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
  // -2 differs from the -1 of a notice: if no number can be read, the slot fails the callers'
  // range check and is not counted as a notice.
  SlotId id{-2, -2};
  const char* p = text.data() + prefix.size();
  const char* end = text.data() + text.size();
  p = std::from_chars(p, end, id.thread).ptr;
  // The min keeps the string within the text when fewer than two characters are left.
  EXPECT_EQ(std::string(p, std::min<std::size_t>(2, end - p)), " s");
  // from_chars stops at the first character that is not a digit, so the dots after the number do
  // no harm.
  std::from_chars(p + 2, end, id.seq);
  return id;
}

constexpr int kThreads = 8;

// Starts kThreads writers on one log and returns when the last has finished, so the caller can
// read the files without a race and the reference to log stays valid.
void RunWriters(TLogFile& log, int per_thread) {
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&log, t, per_thread] {
      // Each thread adds 40 * t dots, from 0 to 280, so a mix of two writers' records shows in the
      // text. The longest text, about 320 bytes, is well below the cut at 498.
      for (int s = 0; s < per_thread; ++s)
        log.Escribir(2, "hilo", "BD",
                     "t" + std::to_string(t) + " s" + std::to_string(s) + std::string(40 * t, '.'));
    });
  for (auto& w : writers) w.join();
}

TEST_F(LogFileTest, ConcurrentWritersNeverInterleave) {
  constexpr int kPerThread = 100;
  TLogFile log(folder_.Path(), "Quenvar", Clock());
  RunWriters(log, kPerThread);
  const std::string content = ReadFile(log.Fichero());
  // 8 * 100 records of 500 bytes are 400,000 bytes; the exact size also shows that no copy was
  // taken and no notice written.
  ASSERT_EQ(content.size(), std::size_t{kThreads * kPerThread} * kLogRecordSize);
  // The sequence number expected next from each thread. Threads may mix in the file in any way,
  // but each one's own records must run 0, 1, 2...
  std::vector<int> next(kThreads, 0);
  for (const auto& slot : Records(content)) {
    const auto id = ParseSlot(slot);
    // Has to stop the test, since the id is used as an index on the next line.
    ASSERT_TRUE(id.thread >= 0 && id.thread < kThreads) << slot;
    EXPECT_EQ(id.seq, next[id.thread]++);
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
}

// Limit of 10 records: dozens of rotations while the threads write. Read in
// copy order (first copy, _2, _3..., the live log), each thread's records are
// all there, once, in order; every copy was taken just above the limit.
TEST_F(LogFileTest, ConcurrentWritersAcrossRotations) {
  constexpr int kPerThread = 60;
  constexpr std::uint64_t kLimit = 10 * kLogRecordSize;
  // A copy needs more than 10 records, so the first holds 11 and the later ones the notice and 10
  // more. With 8 * 60 = 480 records, copy n comes with record 10n + 2: 47 copies, and 9 records
  // plus a notice remain in the live log.
  TLogFile log(folder_.Path(), "Quenvar", Clock(), kLimit);
  RunWriters(log, kPerThread);

  const auto names = folder_.Names();
  // All names but the live log count as copies; the comparison below then proves that the
  // numbering has no gaps and no other file is present.
  const int copies = static_cast<int>(names.size()) - 1;
  ASSERT_GE(copies, 2);
  std::vector<std::string> files{"Quenvar_13122026.log"};
  for (int n = 2; n <= copies; ++n) files.push_back("Quenvar_13122026_" + std::to_string(n) + ".log");
  files.push_back("Quenvar.log");
  EXPECT_EQ(names, std::set<std::string>(files.begin(), files.end()));

  std::vector<int> next(kThreads, 0);
  int notices = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f]);
    const std::string content = ReadFile(folder_.Path(files[f]));
    // The last file is the live log, which may have any size up to a copy. A copy holds more than
    // the limit by one record at most, as the size is checked before each write.
    if (f + 1 < files.size()) {
      EXPECT_GT(content.size(), kLimit);
      EXPECT_LE(content.size(), kLimit + kLogRecordSize);
    }
    const auto records = Records(content);
    for (std::size_t r = 0; r < records.size(); ++r) {
      const auto id = ParseSlot(records[r]);
      if (id.thread == -1) {
        ++notices;
        EXPECT_EQ(r, 0u) << "the copy notice opens a fresh log";
        // The first copy comes from a log that began empty, so it has no notice; the other files
        // open with one, which makes as many notices as copies.
        EXPECT_NE(f, 0u);
        continue;
      }
      ASSERT_TRUE(id.thread >= 0 && id.thread < kThreads) << records[r];
      EXPECT_EQ(id.seq, next[id.thread]++);
    }
  }
  EXPECT_EQ(notices, copies);
  // Equal counts at the end mean no record was lost or written twice on the way from one file to
  // the next.
  EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
}

// ---------------------------------------------------------------------------
// The service's two logs behind EscribirLog / EscribirLogDebug

class ServerLogsTest : public LogFileTest {};

TEST_F(ServerLogsTest, TheDebugLogMasksSecrets) {
  TServerLogs logs(folder_.Path(), "Quenvar", true, Clock());
  // Goes through the global function, not through logs: the constructor has made itself the target
  // of both functions. Empty user and database leave their commas, as in ", 2, , , ".
  EscribirLogDebug(2, "", "", R"(Error: '{"FIELD_PASS":"1tbZiIiJ"}')");
  EXPECT_EQ(ReadFile(logs.FicheroLogDebug()), Padded(kStamp + R"(, 2, , , Error: '{"FIELD_PASS":"***"}')"));
}


TEST_F(ServerLogsTest, OpensBothFilesAndRoutesEachKindToItsLog) {
  {
    // The inner block ends the life of logs, so the calls after it find nobody listening.
    TServerLogs logs(folder_.Path(), "Quenvar", true, Clock());
    EXPECT_EQ(logs.FicheroLog(), folder_.Path("Quenvar.log"));
    EXPECT_EQ(logs.FicheroLogDebug(), folder_.Path("Quenvar_debug.log"));
    EXPECT_EQ(ReadFile(logs.FicheroLog()), "");
    EXPECT_EQ(ReadFile(logs.FicheroLogDebug()), "");
    EscribirLog(0, "Sistema", "-", "principal");
    EscribirLogDebug(2, "", "", "depuracion");
    EXPECT_EQ(ReadFile(logs.FicheroLog()), Record(0, "principal"));
    EXPECT_EQ(ReadFile(logs.FicheroLogDebug()), Padded(kStamp + ", 2, , , depuracion"));
  }
  // With the logs gone, both calls must return quietly and leave the files as they were.
  EscribirLog(0, "Sistema", "-", "sin sink");
  EscribirLogDebug(0, "Sistema", "-", "sin sink");
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar.log")), Record(0, "principal"));
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar_debug.log")), Padded(kStamp + ", 2, , , depuracion"));
}

TEST_F(ServerLogsTest, DebugLogRotatesToItsOwnDatedCopy) {
  TServerLogs logs(folder_.Path(), "Quenvar", true, Clock(), 1000);
  // d4 finds 1500 bytes and causes the copy. The limit applies to each log by itself, and the copy
  // takes the name Quenvar_debug, so the main log is untouched.
  for (int i = 1; i <= 4; ++i) EscribirLogDebug(2, "Sistema", "-", "d" + std::to_string(i));
  EXPECT_EQ(ReadFile(folder_.Path("Quenvar_debug_13122026.log")),
            Record(2, "d1") + Record(2, "d2") + Record(2, "d3"));
  EXPECT_EQ(ReadFile(logs.FicheroLogDebug()), Padded(NoticeText()) + Record(2, "d4"));
  EXPECT_EQ(ReadFile(logs.FicheroLog()), "");
}

TEST_F(ServerLogsTest, DebugOffWritesNothingAndNeverRotates) {
  // Three whole records' worth, above the limit of 1000: with debug on, the next write would copy
  // it.
  const std::string full(1500, 'a');
  WriteFile(folder_.Path("Quenvar_debug.log"), full);
  TServerLogs logs(folder_.Path(), "Quenvar", false, Clock(), 1000);
  EXPECT_FALSE(logs.ModoDebug());
  // Dropped without even a size check, so the old content stays and no dated copy appears.
  EscribirLogDebug(2, "Sistema", "-", "oculto");
  EscribirLog(2, "Sistema", "-", "visible");
  EXPECT_EQ(ReadFile(logs.FicheroLogDebug()), full);
  EXPECT_EQ(ReadFile(logs.FicheroLog()), Record(2, "visible"));
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"Quenvar.log", "Quenvar_debug.log"}));
}

TEST_F(ServerLogsTest, DebugOffStillCreatesTheDebugFile) {
  TServerLogs logs(folder_.Path(), "Quenvar", false, Clock());
  // Names() proves that the file exists; reading it could not tell an empty file from a missing
  // one.
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"Quenvar.log", "Quenvar_debug.log"}));
  EXPECT_EQ(fs::file_size(logs.FicheroLogDebug()), 0u);
}

TEST_F(ServerLogsTest, MissingFolderDropsRecordsUntilItExists) {
  const std::string carpeta = folder_.Path("Log");
  // Neither the constructor nor a write creates the folder or throws for want of it.
  TServerLogs logs(carpeta, "Quenvar", true, Clock());
  EscribirLog(2, "Sistema", "-", "perdido");
  EscribirLogDebug(2, "Sistema", "-", "perdido");
  EXPECT_FALSE(fs::exists(carpeta));

  // Once it exists, the first record says what was lost.
  fs::create_directory(carpeta);
  EscribirLog(2, "Sistema", "-", "principal");
  EscribirLogDebug(2, "Sistema", "-", "depuracion");
  // The two logs count their losses separately: one record was lost in each, so each notice says
  // 1, not 2. The notice goes first, at level 0.
  const std::string perdido = Record(0, "No se han podido escribir 1 registros del log");
  EXPECT_EQ(ReadFile(logs.FicheroLog()), perdido + Record(2, "principal"));
  EXPECT_EQ(ReadFile(logs.FicheroLogDebug()), perdido + Record(2, "depuracion"));
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(carpeta)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"Quenvar.log", "Quenvar_debug.log"}));
}

}  // namespace
