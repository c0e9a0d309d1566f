/*
 * Reads and edits ini files as a list of text lines, so whatever an edit does not touch is written
 * back as it was, apart from line ends. A read loads the file into an IniText, looks names up in
 * Windows-1252 and converts the result to UTF-8; the typed reads and writes are conversions around
 * ReadString and WriteString. A change goes through Modify, which holds a mutex and a file lock
 * while it loads, edits and replaces the file. IniText hands out views into its own lines, so it
 * must outlive the results of its queries.
 */
#include "platform/rtl/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/win1252.h"

namespace {

// ---- Text of the file (Windows-1252 bytes) ----

std::string_view Trim(std::string_view s) {
  // Once a non-blank is found, the search from the end cannot fail, so the length below is at
  // least 1.
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Upper-cases one Windows-1252 byte. Accented capitals lie 0x20 below their small letters, as in é
// 0xE9 to É 0xC9; 0xF7 is left out because it is the division sign and would become the
// multiplication sign 0xD7. The four letters in the switch have their capitals elsewhere in the
// code page.
unsigned char Fold(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ except ÷
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

// Comparing sizes first is valid because folding maps one byte to one byte.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

enum class Kind { Other, Section, Key };

// The views point into the line that was classified and dangle once that line is changed or
// destroyed.
struct LineInfo {
  Kind kind = Kind::Other;
  std::string_view name;   // section or key
  std::string_view value;  // key lines only
};

// Decides what a line is, the same way for queries and edits. " Port = a=b " is the key "Port"
// with value "a=b", since only the first "=" separates; "[ Main ] x" is the section "Main" and the
// rest is ignored. A "[" without "]" is Other even if the line holds "=", and so is a line with
// nothing before its "=".
LineInfo Classify(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t[0] == ';') return {};
  if (t[0] == '[') {
    const auto close = t.find(']');
    if (close == std::string_view::npos) return {};
    return {Kind::Section, Trim(t.substr(1, close - 1)), {}};
  }
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  const std::string_view key = Trim(t.substr(0, eq));
  if (key.empty()) return {};
  return {Kind::Key, key, Trim(t.substr(eq + 1))};
}

// The file as lines; every query and change works on Windows-1252 names.
class IniText {
 public:
  // Splits at LF and drops one CR before it. A last line without a line end is kept, and a final
  // line end adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give two lines.
  explicit IniText(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
      auto end = bytes.find('\n', start);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line);
      start = end + 1;
    }
  }

  // Ends each line with CRLF, so a file that had bare LFs, or no line end at its close, comes out
  // different from its bytes even when no line was edited.
  std::string Serialize() const {
    std::string out;
    for (const auto& line : lines_) {
      out += line;
      out += "\r\n";
    }
    return out;
  }

  // Calls fn(index, info) for each key line of the section's blocks, in file order;
  // fn returns false to stop.
  template <typename Fn>
  void ForEachKey(std::string_view section, Fn fn) const {
    // Starts false, so keys above the first header belong to no section. Each header sets it anew,
    // which is what joins several blocks of one name.
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const LineInfo info = Classify(lines_[i]);
      if (info.kind == Kind::Section)
        inside = SameName(info.name, section);
      else if (inside && info.kind == Kind::Key && !fn(i, info))
        return;
    }
  }

  // The first occurrence of a repeated key wins; Set and Keys follow the same rule. A key with an
  // empty value is found, which differs from nullopt.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const {
    std::optional<std::string_view> found;
    ForEachKey(section, [&](std::size_t, const LineInfo& info) {
      if (SameName(info.name, key)) found = info.value;
      return !found;
    });
    return found;
  }

  // Key lines of the section, first occurrence of each key.
  std::vector<LineInfo> Keys(std::string_view section) const {
    std::vector<LineInfo> keys;
    ForEachKey(section, [&](std::size_t, const LineInfo& info) {
      bool seen = false;
      for (const auto& k : keys) seen = seen || SameName(k.name, info.name);
      if (!seen) keys.push_back(info);
      return true;
    });
    return keys;
  }

  std::vector<std::string_view> Sections() const {
    std::vector<std::string_view> names;
    for (const auto& line : lines_) {
      const LineInfo info = Classify(line);
      if (info.kind != Kind::Section) continue;
      bool seen = false;
      for (const auto n : names) seen = seen || SameName(n, info.name);
      if (!seen) names.push_back(info.name);
    }
    return names;
  }

  // Changes the key in place if any block of the section has it, otherwise adds it to the
  // section's first block, otherwise appends a new section at the end of the file.
  void Set(std::string_view section, std::string_view key, std::string_view value) {
    std::optional<std::size_t> existing;
    ForEachKey(section, [&](std::size_t i, const LineInfo& info) {
      if (SameName(info.name, key)) existing = i;
      return !existing;
    });
    // Only the first occurrence is rewritten, the one Find returns; later duplicates stay but are
    // not read. The line is rebuilt from the trimmed name, so blanks around the key and the "="
    // go.
    if (existing) {
      // Keep the key as it was first written.
      lines_[*existing] = std::string(Classify(lines_[*existing]).name) + "=" + std::string(value);
      return;
    }
    std::string line = std::string(key) + "=" + std::string(value);
    const auto header = FirstHeader(section);
    if (!header) {
      // Puts one blank line before the new header, unless the file is empty or already ends in a
      // blank line.
      if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back("[" + std::string(section) + "]");
      lines_.push_back(std::move(line));
      return;
    }
    // After the last key of the first block, so trailing blanks and comments that
    // lead into the next section stay where they are.
    std::size_t at = *header + 1;
    // For the lines "[A]", "x=1", "", "[B]" the header is 0, so the position starts at 1, moves to
    // 2 after "x=1", and the new key lands before the blank line. In a block without keys it goes
    // directly under the header.
    for (std::size_t i = *header + 1; i < lines_.size(); ++i) {
      const LineInfo info = Classify(lines_[i]);
      if (info.kind == Kind::Section) break;
      if (info.kind == Kind::Key) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }

  // Comments and blank lines inside the section's blocks go with them, including those just before
  // the next header. Lines above the first header stay.
  void EraseSection(std::string_view section) {
    std::vector<std::string> kept;
    bool inside = false;
    for (auto& line : lines_) {
      const LineInfo info = Classify(line);
      if (info.kind == Kind::Section) inside = SameName(info.name, section);
      if (!inside) kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
  }

  // Removes each occurrence in all blocks of the section; if only the first went, Find would start
  // returning the next duplicate.
  void DeleteKey(std::string_view section, std::string_view key) {
    std::vector<std::size_t> doomed;
    ForEachKey(section, [&](std::size_t i, const LineInfo& info) {
      if (SameName(info.name, key)) doomed.push_back(i);
      return true;
    });
    // Erases from the highest index down, so the indices still to be handled do not shift.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  }

 private:
  std::optional<std::size_t> FirstHeader(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const LineInfo info = Classify(lines_[i]);
      if (info.kind == Kind::Section && SameName(info.name, section)) return i;
    }
    return std::nullopt;
  }

  std::vector<std::string> lines_;
};

// ---- Files ----

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw EIniFileException(what + " " + path + ": " + std::generic_category().message(error));
}

// Sole owner of a descriptor, closed on destruction unless it is negative. release() hands it over
// and leaves -1 behind, so it is not closed twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The file's bytes; empty when it does not exist.
std::string ReadFileBytes(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    Fail("Unable to read", path, errno);
  }
  std::string bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Unable to read", path, errno);
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  // write may take fewer bytes than asked, so the loop drops what was accepted and goes on with
  // the rest.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Unable to write to", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Replaces the file with `bytes` in one rename, keeping the old file's mode.
void ReplaceFile(const std::string& path, std::string_view bytes) {
  // Together with the process id, the counter gives each call its own temporary name, even when
  // two threads write files at once.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int raw = -1;
  for (int attempt = 0; raw < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // O_EXCL refuses a name that is already there, such as a leftover from a process with the same
    // id; the loop then tries the next number. Any other error fails at once.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && (errno != EEXIST || attempt > 100)) Fail("Unable to write to", path, errno);
  }
  FileDescriptor fd(raw);
  try {
    struct stat old {};
    // The mask keeps the permission bits and drops the file type. fchmod is not subject to the
    // umask, so the old mode is restored exactly; a file that did not exist keeps the mode given
    // by open.
    if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
      Fail("Unable to write to", path, errno);
    WriteAll(fd.get(), bytes, path);
    // The data must reach the disk before the rename, or a crash could leave the final name on a
    // file with missing contents.
    if (::fsync(fd.get()) != 0) Fail("Unable to write to", path, errno);
    // Closed by hand to see its error, and released first so that the destructor does not close
    // the same number again.
    if (::close(fd.release()) != 0) Fail("Unable to write to", path, errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) Fail("Unable to write to", path, errno);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable; the new contents are already in place, so a
  // folder that cannot be synced is not an error.
  const auto folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path, so its folder is the current one.
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// flock locks belong to an open file description, so each writer opens the lock
// file itself; the striped mutexes keep this process's threads from queueing in
// the kernel and order them fairly.
std::mutex& ProcessLockFor(const std::string& path) {
  // One path always maps to the same mutex. Two different paths may share one, which only makes
  // their writers wait for each other, so code holding a stripe must not ask for another.
  static std::array<std::mutex, 64> stripes;
  std::error_code ec;
  // Makes spellings such as "x.ini" and "./x.ini" pick the same mutex; if the absolute path cannot
  // be found, the path is hashed as given.
  const auto absolute = std::filesystem::absolute(path, ec).lexically_normal();
  const std::size_t h = std::hash<std::string>{}(ec ? path : absolute.string());
  return stripes[h % stripes.size()];
}

// The file is read only after both locks are held, so the change applies to the latest contents.
// The lock is on a separate file because the rename puts a new file under the ini's name, and a
// lock on the old one would not hold back a writer that opens the new one. On return or exception
// the descriptor closes first, then the mutex is released.
void Modify(const std::string& path, const std::function<void(IniText&)>& change) {
  std::lock_guard<std::mutex> processLock(ProcessLockFor(path));
  const std::string lockPath = path + ".lock";
  FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (lock.get() < 0) Fail("Unable to write to", path, errno);
  while (::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) Fail("Unable to lock", lockPath, errno);

  const std::string before = ReadFileBytes(path);
  IniText text(before);
  change(text);
  const std::string after = text.Serialize();
  // An edit that changes nothing leaves the file alone, and does not create a missing one.
  if (after != before) ReplaceFile(path, after);
}  // closing the lock descriptor releases the lock

// ---- Names and values of the API ----

std::string SectionName(std::string_view section) {
  // Checked after conversion and trimming, on the bytes that would be stored. A "]" would end the
  // header early when read back, and a line break would split it.
  const std::string name(Trim(Utf8ToWin1252(section)));
  if (name.empty() || name.find_first_of("]\r\n") != std::string::npos)
    throw EIniFileException("Invalid ini section name '" + std::string(section) + "'");
  return name;
}

// Refuses what Classify would not read back as this key: an "=" would cut the name short, and a
// leading "[" or ";" would make the line a header or a comment.
std::string KeyName(std::string_view ident) {
  const std::string name(Trim(Utf8ToWin1252(ident)));
  if (name.empty() || name.find_first_of("=\r\n") != std::string::npos || name[0] == '[' ||
      name[0] == ';')
    throw EIniFileException("Invalid ini key name '" + std::string(ident) + "'");
  return name;
}

// Outer blanks are stored as given but trimmed on reading: " a " comes back as "a".
std::string ValueText(std::string_view value) {
  std::string text = Utf8ToWin1252(value);
  if (text.find_first_of("\r\n") != std::string::npos)
    throw EIniFileException("An ini value cannot hold a line break");
  return text;
}

// A name to look up: trimmed like the names in the file.
std::string LookupName(std::string_view utf8) { return std::string(Trim(Utf8ToWin1252(utf8))); }

IniText Load(const std::string& path) { return IniText(ReadFileBytes(path)); }

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
  // Kept in a local because the value found below is a view into it.
  const IniText text = Load(fileName_);
  const auto value = text.Find(LookupName(section), LookupName(ident));
  return value ? Win1252ToUtf8(*value) : std::string(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  // Names and value are checked before Modify, so bad input throws before a lock is taken or a
  // file touched.
  const std::string s = SectionName(section), k = KeyName(ident), v = ValueText(value);
  Modify(fileName_, [&](IniText& text) { text.Set(s, k, v); });
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int32_t def) const {
  // A missing key arrives as empty text, which is not a number, so missing, empty and malformed
  // values all give the default.
  return StrToIntDef(ReadString(section, ident, ""), def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  // The default travels as 1 or 0, so text such as "yes" gives the default, while "2" gives true.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
  return StrToFloatDef(ReadString(section, ident, ""), def);
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

TDateTime TIniFile::ReadDateTime(std::string_view section, std::string_view ident, TDateTime def) const {
  return StrToDateTimeDef(ReadString(section, ident, ""), def);
}

void TIniFile::WriteDateTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TIniFile::ReadDate(std::string_view section, std::string_view ident, TDateTime def) const {
  return StrToDateDef(ReadString(section, ident, ""), def);
}

void TIniFile::WriteDate(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

TDateTime TIniFile::ReadTime(std::string_view section, std::string_view ident, TDateTime def) const {
  return StrToTimeDef(ReadString(section, ident, ""), def);
}

void TIniFile::WriteTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

void TIniFile::EraseSection(std::string_view section) {
  // LookupName does not reject names as SectionName does, so erasing a name that could not be
  // written is no error.
  const std::string s = LookupName(section);
  Modify(fileName_, [&](IniText& text) { text.EraseSection(s); });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  const std::string s = LookupName(section), k = LookupName(ident);
  Modify(fileName_, [&](IniText& text) { text.DeleteKey(s, k); });
}

bool TIniFile::SectionExists(std::string_view section) const {
  return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  // True for a key whose value is empty, where ReadString returns empty text instead of the
  // default.
  return Load(fileName_).Find(LookupName(section), LookupName(ident)).has_value();
}

std::vector<std::string> TIniFile::ReadSections() const {
  const IniText text = Load(fileName_);
  std::vector<std::string> names;
  // Lists headers without keys too, for which SectionExists returns false.
  for (const auto name : text.Sections()) names.push_back(Win1252ToUtf8(name));
  return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  const IniText text = Load(fileName_);
  std::vector<std::string> keys;
  for (const auto& info : text.Keys(LookupName(section)))
    keys.push_back(Win1252ToUtf8(info.name));
  return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  const IniText text = Load(fileName_);
  std::vector<std::string> lines;
  // For a repeated key the value is that of its first occurrence, and the line is rebuilt without
  // the blanks around "=".
  for (const auto& info : text.Keys(LookupName(section)))
    lines.push_back(Win1252ToUtf8(info.name) + "=" + Win1252ToUtf8(info.value));
  return lines;
}
