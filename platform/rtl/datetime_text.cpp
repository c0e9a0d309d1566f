/*
 * Formats and parses dates and times without consulting a locale. Formatting decodes the value
 * once and walks the pattern token by token. Parsing runs a Scanner over the text, fills a
 * TDateTimeParts and encodes it only when the whole text has been accepted. The throwing, default
 * and Try entry points share that one parser and differ only in how they report failure.
 */
#include "platform/rtl/datetime_text.h"

#include <charconv>

#include "platform/rtl/exceptions.h"

namespace {

// The width is a minimum: 5 at width 2 gives "05", while 123 at width 1 stays "123".
void AppendNumber(std::string& out, int value, int width) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, static_cast<std::size_t>(length));
}

// Only ASCII letters are handled, so bytes above 127 in a pattern count as non-letters and are
// copied through.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

[[noreturn]] void BadPattern(std::string_view pattern, std::string_view token) {
  throw EConvertError("Unsupported token '" + std::string(token) + "' in date-time pattern '" +
                      std::string(pattern) + "'");
}

// A cursor that only moves forward. Char leaves it in place on a mismatch, but Number keeps the
// digits it has read even when it fails, so a failed scan must be abandoned, not retried.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() const { return pos_ == text_.size(); }
  bool AtBlank() const { return pos_ < text_.size() && text_[pos_] == ' '; }

  bool Char(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Stops at maxDigits without looking further: with a maximum of 2, "123" reads 12 and leaves the
  // "3" for the next step to reject. The callers' limit of four digits keeps the value far from
  // overflow.
  bool Number(int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (pos_ < text_.size() && count < maxDigits && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_++] - '0');
      ++count;
    }
    return count >= minDigits;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool ScanDate(Scanner& s, TDateTimeParts& p) {
  // The encoded result is discarded; the call is there to reject dates that do not exist, such as
  // 31/02/2024.
  TDateTime unused;
  return s.Number(1, 2, p.day) && s.Char('/') && s.Number(1, 2, p.month) && s.Char('/') &&
         s.Number(4, 4, p.year) && TryEncodeDate(p.year, p.month, p.day, unused);
}

bool ScanTime(Scanner& s, TDateTimeParts& p) {
  TDateTime unused;
  if (!s.Number(1, 2, p.hour) || !s.Char(':') || !s.Number(1, 2, p.minute)) return false;
  p.second = 0;
  // Once a second colon is read, seconds are required, so "9:05:" fails.
  if (s.Char(':') && !s.Number(1, 2, p.second)) return false;
  return TryEncodeTime(p.hour, p.minute, p.second, 0, unused);
}

enum class Form { Date, Time, DateTime };

bool Parse(std::string_view text, Form form, TDateTime& value) {
  Scanner s(text);
  TDateTimeParts p;
  s.SkipBlanks();
  if (form == Form::Time) {
    if (!ScanTime(s, p)) return false;
  } else {
    if (!ScanDate(s, p)) return false;
    // A time must be set apart by a blank. In "1/2/20249:05" the year takes four digits, and the
    // "9:05" left over fails the end check below.
    if (form == Form::DateTime && s.AtBlank()) {
      s.SkipBlanks();
      // A date followed only by blanks is accepted, with the time left at the 00:00 defaults of
      // TDateTimeParts.
      if (!s.AtEnd() && !ScanTime(s, p)) return false;
    }
  }
  s.SkipBlanks();
  if (!s.AtEnd()) return false;
  // The first write to the caller's value, reached after all checks, which is why a failed parse
  // leaves it unchanged.
  value = form == Form::Time ? EncodeTime(p.hour, p.minute, p.second, 0) : EncodeDateTime(p);
  return true;
}

TDateTime ParseOrThrow(std::string_view text, Form form, const char* what) {
  TDateTime value = 0;
  if (!Parse(text, form, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
  return value;
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
  // Decoding once means all tokens see the same rounding, so the date and the time cannot disagree
  // around midnight.
  const TDateTimeParts p = DecodeDateTime(value);
  std::string out;
  out.reserve(pattern.size() + 8);  // numbers are as wide as their letters, or a little wider
  // The letter of the latest token. Separators and quoted text do not reset it, so in "dd/mm/yyyy
  // hh:mm" the first mm follows d and prints the month, and the second follows h and prints
  // minutes.
  char lastToken = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = pattern.find(c, i + 1);
      // An unclosed quote runs to the end of the pattern.
      const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    if (!IsLetter(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char token = Lower(c);
    std::size_t run = 1;
    while (i + run < pattern.size() && Lower(pattern[i + run]) == token) ++run;
    const std::string_view text = pattern.substr(i, run);
    i += run;
    const int width = static_cast<int>(run);
    switch (token) {
      case 'd':
        if (run > 2) BadPattern(pattern, text);
        AppendNumber(out, p.day, width);
        break;
      case 'm':
        if (run > 2) BadPattern(pattern, text);
        AppendNumber(out, lastToken == 'h' ? p.minute : p.month, width);
        break;
      case 'y':
        if (run > 4) BadPattern(pattern, text);
        // One or two letters print two digits, so 2005 gives "05" even for a single y; three or
        // four print the full year.
        if (run <= 2)
          AppendNumber(out, p.year % 100, 2);
        else
          AppendNumber(out, p.year, 4);
        break;
      case 'h':
      case 'n':
      case 's':
        if (run > 2) BadPattern(pattern, text);
        AppendNumber(out, token == 'h' ? p.hour : token == 'n' ? p.minute : p.second, width);
        break;
      case 'z':
        // "zz" is refused because it has no clear width: 7 ms prints as "7" with z and "007" with
        // zzz.
        if (run == 2 || run > 3) BadPattern(pattern, text);
        AppendNumber(out, p.msec, width);
        break;
      default:
        BadPattern(pattern, text);
    }
    lastToken = token;
  }
  return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime("dd/mm/yyyy", value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime("hh:nn:ss", value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", value); }
std::string DateTimeToStrNoSeconds(TDateTime value) { return FormatDateTime("dd/mm/yyyy hh:nn", value); }

bool TryStrToDate(std::string_view text, TDateTime& value) { return Parse(text, Form::Date, value); }
bool TryStrToTime(std::string_view text, TDateTime& value) { return Parse(text, Form::Time, value); }
bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  return Parse(text, Form::DateTime, value);
}

TDateTime StrToDate(std::string_view text) { return ParseOrThrow(text, Form::Date, "date"); }
TDateTime StrToTime(std::string_view text) { return ParseOrThrow(text, Form::Time, "time"); }
TDateTime StrToDateTime(std::string_view text) {
  return ParseOrThrow(text, Form::DateTime, "date and time");
}

// The local copy of def doubles as the output: a failed parse does not touch it, so it comes back
// as given. The two functions below work the same way.
TDateTime StrToDateDef(std::string_view text, TDateTime def) {
  TryStrToDate(text, def);
  return def;
}
TDateTime StrToTimeDef(std::string_view text, TDateTime def) {
  TryStrToTime(text, def);
  return def;
}
TDateTime StrToDateTimeDef(std::string_view text, TDateTime def) {
  TryStrToDateTime(text, def);
  return def;
}
