// TField: reading a column of the current row, with Delphi's conversions (no locale).
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/ib_internal.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

using ibx_detail::Column;
using ibx_detail::StatementImpl;

namespace {

// The column and its value in the current row; `value` is null for NULL or no row.
struct Cell {
  const Column* column;
  // Kept beside `value` because BlobAt and BlobLength take the row, not the address of the cell.
  const unsigned char* row;
  const unsigned char* value;
};

Cell Locate(const StatementImpl* owner, unsigned index) {
  owner->CheckOpen();
  const Column& c = owner->ColumnAt(index);
  const unsigned char* row = owner->CurrentRow();
  // Having no current row reads like NULL: AsString then gives an empty string and AsInt64 gives 0
  // instead of raising.
  if (row == nullptr) return {&c, nullptr, nullptr};
  short null;
  // The indicator is copied out, not read through a cast pointer, so its offset in the row needs
  // no alignment. Any nonzero indicator means NULL.
  std::memcpy(&null, row + c.nullOffset, sizeof null);
  return {&c, row, null != 0 ? nullptr : row + c.offset};
}

template <typename T>
T Get(const unsigned char* at) {
  // Copying the bytes avoids misaligned reads and aliasing trouble. T must have exactly the size
  // and layout of the stored value, since nothing here checks it against the column type.
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

bool IsText(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }
bool IsInteger(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }
bool IsFloat(unsigned type) { return type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT; }
bool IsDate(unsigned type) { return type == SQL_TYPE_DATE || type == SQL_TYPE_TIME || type == SQL_TIMESTAMP; }

// Being noreturn, it can end a function that returns a value after its last type test, with no
// dummy return.
[[noreturn]] void Unsupported(const Column& c) {
  throw EIBError("Field \"" + c.name + "\" has a type the layer does not read (" + std::to_string(c.type) + ")");
}

// The stored bytes of a text or blob value (CHAR keeps its padding).
std::string_view RawBytes(const StatementImpl* owner, const Cell& cell) {
  // The result is a view and copies nothing, so it lasts no longer than the row buffer or the
  // storage BlobAt hands out. The cell must not be NULL, as the text branches read through
  // `value`.
  const Column& c = *cell.column;
  if (c.type == SQL_TEXT) return {reinterpret_cast<const char*>(cell.value), c.length};
  // A VARCHAR starts with a two-byte length: a stored 3 followed by "ABC" gives a view of three
  // bytes beginning at offset 2, whatever the declared length of the column.
  if (c.type == SQL_VARYING)
    return {reinterpret_cast<const char*>(cell.value + 2), Get<std::uint16_t>(cell.value)};
  return owner->BlobAt(cell.row, c);
}

// A text value as the program sees it: CHAR without trailing spaces, converted from
// the connection character set unless binary.
std::string TextOf(const StatementImpl* owner, const Cell& cell) {
  std::string_view raw = RawBytes(owner, cell);
  const Column& c = *cell.column;
  // Binary leaves before the trimming below, because a trailing byte equal to a space is data
  // there, not padding.
  if (c.binary) return std::string(raw);
  if (c.type == SQL_TEXT) {
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  }
  return ibx_detail::FromServer(raw, owner->Win1252());
}

// Returns the stored integer without its scale: 12.34 in a column of scale -2 comes back as 1234.
// Callers test IsInteger first, because the default branch reads eight bytes whatever the type is.
std::int64_t IntegerOf(const Cell& cell) {
  switch (cell.column->type) {
    case SQL_SHORT: return Get<std::int16_t>(cell.value);
    case SQL_LONG: return Get<std::int32_t>(cell.value);
    default: return Get<std::int64_t>(cell.value);
  }
}

double FloatOf(const Cell& cell) {
  return cell.column->type == SQL_FLOAT ? Get<float>(cell.value) : Get<double>(cell.value);
}

// Callers test IsDate first, since any type other than a date or a time is read here as a
// timestamp.
TDateTime DateTimeOf(const Cell& cell) {
  switch (cell.column->type) {
    case SQL_TYPE_DATE: return FromFirebirdDate(Get<ISC_DATE>(cell.value));
    case SQL_TYPE_TIME: return FromFirebirdTime(Get<ISC_TIME>(cell.value));
    default: {
      const auto ts = Get<ISC_TIMESTAMP>(cell.value);
      return FromFirebirdTimestamp(ts.timestamp_date, ts.timestamp_time);
    }
  }
}

// Gives 1 for zero or a negative `n`. The largest power that fits in 64 bits is 10^18, so `n` must
// not exceed 18.
std::int64_t Pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The exact decimal text of value × 10^scale, without trailing fraction zeros.
std::string FormatScaled(std::int64_t value, int scale) {
  if (scale >= 0) {
    std::string s = std::to_string(value);
    // Zeros are added to the text, not by multiplying, so a large value cannot overflow: 5 with
    // scale 2 gives "500". Zero is left out, or it would read "000".
    if (value != 0) s.append(static_cast<std::size_t>(scale), '0');
    return s;
  }
  const bool negative = value < 0;
  // Magnitude as unsigned so that INT64_MIN works.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const auto fraction = static_cast<std::size_t>(-scale);
  // Pads until one digit is left for the whole part. With 5 and scale -2, two zeros make "005",
  // which splits into "0" and "05" and gives "0.05"; -1250 splits into "12" and "50" and gives
  // "-12.5".
  if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
  std::string whole = digits.substr(0, digits.size() - fraction);
  std::string frac = digits.substr(digits.size() - fraction);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string out = negative ? "-" : "";
  out += whole;
  if (!frac.empty()) out += "." + frac;
  return out;
}

// Writes the last two decimal digits, so 7 becomes "07". `v` must not be negative, or the
// characters would fall outside '0' to '9'.
void AppendTwo(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

std::string FormatDate(const TDateTimeParts& p) {
  std::string out;
  AppendTwo(out, p.day);
  out += '/';
  AppendTwo(out, p.month);
  out += '/';
  const std::string year = std::to_string(p.year);
  // Years below 1000 are padded to four digits: 987 is written "0987".
  out.append(year.size() < 4 ? 4 - year.size() : 0, '0');
  out += year;
  return out;
}

std::string FormatTime(const TDateTimeParts& p) {
  std::string out;
  AppendTwo(out, p.hour);
  out += ':';
  AppendTwo(out, p.minute);
  out += ':';
  AppendTwo(out, p.second);
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::int64_t ParseInteger(const std::string& text) {
  std::string_view s = Trim(text);
  // from_chars accepts a minus sign but not a plus, so the plus is removed by hand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end pointer must reach the end of the text: "12a" stops at the 'a' and is refused instead
  // of being read as 12. A number too large for 64 bits fails through `ec`.
  if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size())
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

// The decimal separator is a period whatever the locale; "1,5" stops at the comma and raises.
double ParseFloat(const std::string& text) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size())
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

// Reads up to `maxDigits` digits; false when there is none.
bool ReadNumber(std::string_view s, std::size_t& i, int maxDigits, int& value) {
  // `i` ends on the first character not taken, which the caller must examine: "12345" with a limit
  // of 4 gives 1234 and leaves `i` at the '5'. The small limits used here also keep `value` from
  // overflowing.
  const std::size_t start = i;
  value = 0;
  while (i < s.size() && i - start < static_cast<std::size_t>(maxDigits) && s[i] >= '0' && s[i] <= '9')
    value = value * 10 + (s[i++] - '0');
  return i > start;
}

// Minutes are required, seconds and their fraction optional. The ranges are left to TryEncodeTime,
// and the caller checks that nothing follows the time.
bool ParseTimePart(std::string_view s, std::size_t& i, TDateTime& result) {
  int h = 0, n = 0, sec = 0, ms = 0;
  if (!ReadNumber(s, i, 2, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 2, n)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, sec)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      const std::size_t start = i;
      if (!ReadNumber(s, i, 3, ms)) return false;
      // Scales the fraction to milliseconds by the number of digits read: ".5" is 500 and ".25" is
      // 250.
      for (std::size_t k = i - start; k < 3; ++k) ms *= 10;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;  // finer digits dropped
    }
  }
  return TryEncodeTime(h, n, sec, ms, result);
}

TDateTime ParseDateTime(const std::string& text) {
  const std::string_view s = Trim(text);
  std::size_t i = 0;
  int a = 0, b = 0, c = 0;
  TDateTime date = 0, time = 0;
  bool ok = false;
  // The length of the first number and the character after it choose the form: four digits and
  // '-', or one or two digits followed by '/', '.' or ':'. Any other start leaves `ok` false and
  // raises below.
  if (ReadNumber(s, i, 4, a)) {
    if (i == 4 && i < s.size() && s[i] == '-') {  // yyyy-mm-dd
      ++i;
      ok = ReadNumber(s, i, 2, b) && i < s.size() && s[i++] == '-' && ReadNumber(s, i, 2, c) &&
           TryEncodeDate(a, b, c, date);
    } else if (i <= 2 && i < s.size() && (s[i] == '/' || s[i] == '.')) {  // dd/mm/yyyy
      const char sep = s[i++];
      // The second separator must repeat the first, so "05/03.2024" is refused. The year is taken
      // as written, with no century added.
      ok = ReadNumber(s, i, 2, b) && i < s.size() && s[i++] == sep && ReadNumber(s, i, 4, c) &&
           TryEncodeDate(c, b, a, date);
    } else if (i <= 2 && i < s.size() && s[i] == ':') {  // a time alone
      // Goes back to the start because the number already read is the hour, which ParseTimePart
      // reads itself.
      i = 0;
      ok = ParseTimePart(s, i, time) && i == s.size();
      if (ok) return time;
    }
  }
  // Text left after a valid date must be a time. `s` has no trailing blanks, so a 'T' with nothing
  // after it fails in ParseTimePart.
  if (ok && i < s.size()) {
    if (s[i] != ' ' && s[i] != 'T') {
      ok = false;
    } else {
      while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
      ok = ParseTimePart(s, i, time) && i == s.size();
    }
  }
  if (!ok) throw EConvertError("'" + text + "' is not a valid date and time");
  // In a TDateTime before day zero the fraction still counts forward through the day although the
  // number is negative, so the time is subtracted: day -1 at 06:00 is -1.25, not -0.75.
  return date < 0 ? date - time : date + time;
}

// Delphi's Round: halves go to the even neighbour.
std::int64_t RoundHalfEven(double value) {
  const double r = std::nearbyint(value);  // the default (to nearest, ties to even) mode
  // The upper bound is strict because 2^63 does not fit in an int64 while -2^63 does. Written as a
  // negated range, the test also catches NaN, for which both comparisons are false.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw EConvertError(FloatToStr(value) + " is out of the integer range");
  return static_cast<std::int64_t>(r);
}

// Works in integers throughout, so large values lose no digits on the way through a double.
std::int64_t RoundScaled(std::int64_t value, int scale) {
  if (scale >= 0) return value * Pow10(scale);
  const std::int64_t divisor = Pow10(-scale);
  std::int64_t q = value / divisor;
  const std::int64_t r = value % divisor;
  const std::int64_t twice = (r < 0 ? -r : r) * 2;
  // Halves go to the even neighbour: 250 with scale -2 leaves q = 2 and stays 2, while 350 leaves
  // q = 3 and becomes 4. The direction comes from `value`, since q may be 0 and have no sign: -75
  // becomes -1.
  if (twice > divisor || (twice == divisor && (q % 2 != 0))) q += value < 0 ? -1 : 1;
  return q;
}

}  // namespace

// This and the next five methods read the column's description, not a value, so they do not look
// at the current row.
const std::string& TField::FieldName() const { return owner_->ColumnAt(index_).name; }
unsigned TField::SQLType() const { return owner_->ColumnAt(index_).type; }
int TField::Scale() const { return owner_->ColumnAt(index_).scale; }
int TField::SubType() const { return owner_->ColumnAt(index_).subType; }
unsigned TField::Size() const { return owner_->ColumnAt(index_).length; }
bool TField::IsBlob() const { return owner_->ColumnAt(index_).type == SQL_BLOB; }

// Also true when there is no current row.
bool TField::IsNull() const { return Locate(owner_, index_).value == nullptr; }

namespace {

// The conversions of a value that is there (not NULL), shared by TField's
// readers and LeerCampo, which locate it once.

std::string StringOf(const StatementImpl* owner, const Cell& cell) {
  const Column& c = *cell.column;
  if (IsText(c.type) || c.type == SQL_BLOB) return TextOf(owner, cell);
  if (IsInteger(c.type)) return c.scale == 0 ? std::to_string(IntegerOf(cell)) : FormatScaled(IntegerOf(cell), c.scale);
  // A 32-bit float carries fewer reliable decimal digits than a double, hence the smaller figure.
  if (IsFloat(c.type)) return FloatToStrGeneral(FloatOf(cell), c.type == SQL_FLOAT ? 7 : 15);
  if (c.type == SQL_BOOLEAN) return Get<FB_BOOLEAN>(cell.value) ? "True" : "False";
  if (IsDate(c.type)) {
    const TDateTimeParts p = DecodeDateTime(DateTimeOf(cell));
    if (c.type == SQL_TYPE_DATE) return FormatDate(p);
    if (c.type == SQL_TYPE_TIME) return FormatTime(p);
    // A timestamp at exact midnight prints as a date alone. Milliseconds count in the test
    // although they are not printed, so half a second past midnight still shows "00:00:00".
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0) return FormatDate(p);
    return FormatDate(p) + " " + FormatTime(p);
  }
  Unsupported(c);
}

std::int64_t Int64Of(const StatementImpl* owner, const Cell& cell) {
  const Column& c = *cell.column;
  // Numbers are rounded but text is not: a NUMERIC 12.5 gives 12, while the text "12.5" raises in
  // ParseInteger.
  if (IsInteger(c.type)) return c.scale == 0 ? IntegerOf(cell) : RoundScaled(IntegerOf(cell), c.scale);
  if (IsFloat(c.type)) return RoundHalfEven(FloatOf(cell));
  if (IsText(c.type) || c.type == SQL_BLOB) return ParseInteger(TextOf(owner, cell));
  if (c.type == SQL_BOOLEAN) return Get<FB_BOOLEAN>(cell.value) ? 1 : 0;
  if (IsDate(c.type)) throw EConvertError("Field \"" + c.name + "\" (a date or time) cannot be read as an integer");
  Unsupported(c);
}

double DoubleOf(const StatementImpl* owner, const Cell& cell) {
  const Column& c = *cell.column;
  if (IsInteger(c.type)) {
    const auto v = static_cast<double>(IntegerOf(cell));
    // Divides by the power instead of multiplying by 0.01 or the like, which binary cannot hold
    // exactly and would add an error of its own.
    return c.scale < 0 ? v / static_cast<double>(Pow10(-c.scale)) : v * static_cast<double>(Pow10(c.scale));
  }
  if (IsFloat(c.type)) return FloatOf(cell);
  if (IsText(c.type) || c.type == SQL_BLOB) return ParseFloat(TextOf(owner, cell));
  if (IsDate(c.type)) return DateTimeOf(cell);
  if (c.type == SQL_BOOLEAN) return Get<FB_BOOLEAN>(cell.value) ? 1 : 0;
  Unsupported(c);
}

TDateTime DateTimeValueOf(const StatementImpl* owner, const Cell& cell) {
  const Column& c = *cell.column;
  if (IsDate(c.type)) return DateTimeOf(cell);
  if (IsText(c.type) || c.type == SQL_BLOB) return ParseDateTime(TextOf(owner, cell));
  // A number is taken as a TDateTime already, in days with the time as the fraction: 1.5 is noon
  // of day 1.
  if (IsInteger(c.type) || IsFloat(c.type)) return DoubleOf(owner, cell);
  if (c.type == SQL_BOOLEAN) throw EConvertError("Field \"" + c.name + "\" (a boolean) cannot be read as a date");
  Unsupported(c);
}

std::string BytesOf(const StatementImpl* owner, const Cell& cell) {
  const Column& c = *cell.column;
  // Keeps CHAR padding and the connection's own encoding, unlike StringOf. Other types have no
  // bytes of their own to give and fall back to their text.
  if (IsText(c.type) || c.type == SQL_BLOB) return std::string(RawBytes(owner, cell));
  return StringOf(owner, cell);
}

}  // namespace

std::string TField::AsString() const {
  const Cell cell = Locate(owner_, index_);
  // NULL becomes an empty string, and 0 or false in the readers below, so a caller that must tell
  // it from a real value asks IsNull.
  return cell.value == nullptr ? std::string() : StringOf(owner_, cell);
}

std::int64_t TField::AsInt64() const {
  const Cell cell = Locate(owner_, index_);
  return cell.value == nullptr ? 0 : Int64Of(owner_, cell);
}

std::int32_t TField::AsInteger() const {
  const std::int64_t value = AsInt64();
  // The range is tested on the 64-bit value, after any rounding, because the cast below would
  // silently change a number that does not fit.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(std::to_string(value) + " is out of the 32-bit integer range");
  return static_cast<std::int32_t>(value);
}

double TField::AsDouble() const {
  const Cell cell = Locate(owner_, index_);
  return cell.value == nullptr ? 0 : DoubleOf(owner_, cell);
}

float TField::AsFloat() const { return static_cast<float>(AsDouble()); }

TDateTime TField::AsDateTime() const {
  const Cell cell = Locate(owner_, index_);
  return cell.value == nullptr ? 0 : DateTimeValueOf(owner_, cell);
}

bool TField::AsBoolean() const {
  const Cell cell = Locate(owner_, index_);
  if (cell.value == nullptr) return false;
  const Column& c = *cell.column;
  if (c.type == SQL_BOOLEAN) return Get<FB_BOOLEAN>(cell.value) != 0;
  // Tests the unscaled integer, with no rounding: 0.4 with scale -1 is stored as 4 and reads as
  // true.
  if (IsInteger(c.type)) return IntegerOf(cell) != 0;
  if (IsFloat(c.type)) return FloatOf(cell) != 0;
  if (IsText(c.type) || c.type == SQL_BLOB) {
    const std::string s = TextOf(owner_, cell);
    // Only the first letter counts; an empty text or any other start, "1" included, is false.
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
  }
  if (IsDate(c.type)) throw EConvertError("Field \"" + c.name + "\" (a date or time) cannot be read as a boolean");
  Unsupported(c);
}

std::string TField::AsBytes() const {
  const Cell cell = Locate(owner_, index_);
  return cell.value == nullptr ? std::string() : BytesOf(owner_, cell);
}

std::string_view TField::BytesView() const {
  const Cell cell = Locate(owner_, index_);
  if (cell.value == nullptr) return {};
  const Column& c = *cell.column;
  // The view points into storage the statement holds. Numbers and dates are refused below because
  // their text would be a temporary that dies on return.
  if (IsText(c.type) || c.type == SQL_BLOB) return RawBytes(owner_, cell);
  throw EIBError("Field \"" + c.name + "\" holds no bytes to view");
}

std::uint64_t TField::BytesLength() const {
  const Cell cell = Locate(owner_, index_);
  if (cell.value == nullptr) return 0;
  const Column& c = *cell.column;
  if (c.type == SQL_BLOB) return owner_->BlobLength(cell.row, c);
  // For other types the bytes are built and counted, so a CHAR includes its padding and the
  // integer -125 counts 4.
  return AsBytes().size();
}

// The column located once for both the NULL test and the value.
TValorCampo LeerCampo(const TField& campo, TTipoColumna tipo) {
  const Cell cell = Locate(campo.owner_, campo.index_);
  // NULL and a missing row both give a default-constructed TValorCampo, with no conversion tried.
  if (cell.value == nullptr) return {};
  // `tipo` chooses the conversion, not the column's own type, so asking for Entero on a NUMERIC
  // 12.5 rounds it to 12, and a text that is no number raises.
  switch (tipo) {
    case TTipoColumna::Texto:
    case TTipoColumna::Codigo:
    case TTipoColumna::FlagSN:
    case TTipoColumna::Letra: return StringOf(campo.owner_, cell);
    case TTipoColumna::Blob: return BytesOf(campo.owner_, cell);
    case TTipoColumna::Entero:
    case TTipoColumna::CodigoEntero:
    case TTipoColumna::Flag10:
    case TTipoColumna::FlagNoCero: return Int64Of(campo.owner_, cell);
    case TTipoColumna::Doble:
    case TTipoColumna::Real: return DoubleOf(campo.owner_, cell);
    case TTipoColumna::FechaHora:
    case TTipoColumna::Fecha:
    case TTipoColumna::FechaCero:
    case TTipoColumna::FechaHoraCero:
    case TTipoColumna::Hora: return DateTimeValueOf(campo.owner_, cell);
  }
  // Reached when no case names `tipo`; the caller cannot tell this result from a NULL, so a new
  // TTipoColumna needs its case above.
  return {};
}
