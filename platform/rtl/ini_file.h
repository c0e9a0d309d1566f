// TIniFile: a Windows ini file shared with the ERP, the service and its control
// panel.
//
// On disk: Windows-1252 text, "[Section]" headers, "Key=Value" lines, ";" comment
// lines, CRLF line ends written (LF read too). In the API every text is UTF-8;
// characters that Windows-1252 lacks are written as "?".
//
// Sections and keys match without regard to case (ASCII and the Windows-1252
// letters); a new one keeps the case of its first write. A key is trimmed; a value
// is the text after the first "=", trimmed of blanks at both ends as Windows reads
// it, inner blanks kept. A section written in several "[...]" blocks reads as one.
// Comments, blank lines, lines before the first header and lines that are neither
// header nor key survive every rewrite.
//
// Nothing is cached: every read parses the file as it is now, since another
// program may have changed it; a missing file reads as empty. A write locks
// "<file>.lock" (flock, and a mutex within this process) across its
// read-modify-write, then replaces the file atomically (temporary file in the same
// folder, fsync, rename) keeping the file's permissions, so concurrent writers in
// any process never lose each other's keys and readers never see half a file.
//
// Errors: a read of a file that exists but cannot be read, and a write that cannot
// be stored, raise EIniFileException; so does a write of a section name that holds
// "]", a key that holds "=" or starts with "[" or ";", an empty section or key, or
// any of them holding a line break.
// An object holds only its path; it may be shared between threads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"

class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view def) const;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

  // Decimal ("$1A" and "0x1A" read as hexadecimal); any other text reads as `def`.
  std::int32_t ReadInteger(std::string_view section, std::string_view ident, std::int32_t def) const;
  void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);

  // Stored as "1" and "0"; any non-zero integer reads as true, a non-integer as `def`.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  // FloatToStr form ("." separator); "," is read too. A bad text reads as `def`.
  double ReadFloat(std::string_view section, std::string_view ident, double def) const;
  void WriteFloat(std::string_view section, std::string_view ident, double value);

  // "dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy" and "hh:nn:ss" (seconds are the finest
  // unit stored). ReadDateTime also takes a date alone. A bad text reads as `def`.
  TDateTime ReadDateTime(std::string_view section, std::string_view ident, TDateTime def) const;
  void WriteDateTime(std::string_view section, std::string_view ident, TDateTime value);
  TDateTime ReadDate(std::string_view section, std::string_view ident, TDateTime def) const;
  void WriteDate(std::string_view section, std::string_view ident, TDateTime value);
  TDateTime ReadTime(std::string_view section, std::string_view ident, TDateTime def) const;
  void WriteTime(std::string_view section, std::string_view ident, TDateTime value);

  // Removes every "[section]" block with its lines; a missing one is no change.
  void EraseSection(std::string_view section);
  // Removes the key from the section; a missing one is no change.
  void DeleteKey(std::string_view section, std::string_view ident);

  // True when the section holds at least one key (an empty "[section]" does not
  // count, as the ERP's ini reader sees it).
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;

  // Section names in file order, each once.
  std::vector<std::string> ReadSections() const;
  // Key names of the section in file order, each once.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // "key=value" lines of the section, values as ReadString returns them.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

 private:
  std::string fileName_;
};
