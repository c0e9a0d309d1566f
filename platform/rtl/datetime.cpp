/*
 * Converts between the day-count double, calendar parts, Unix time and Firebird's integer forms.
 * Most conversions pass through DecodeDateTime, which rounds to whole milliseconds first, and then
 * through the encoders, which check ranges. The sign needs care throughout: below zero the time of
 * day is subtracted from the date, not added, and joining and splitting must both follow that
 * rule.
 */
#include "platform/rtl/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/rtl/exceptions.h"

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int32_t kFirebirdDayOffset = 15018;  // 30/12/1899 is day 15018 from 17/11/1858
constexpr std::int64_t kDaysTo18991230 = 693594;    // 30/12/1899 as a day number with 1/1/0001 = 1

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Peels off whole cycles of 400, 100, 4 and 1 years, then walks the months. It expects a day
// number of zero or more.
void DecodeDayNumber(std::int64_t dayNumber, int& year, int& month, int& day) {
  // dayNumber counts from 1/1/0001 (day 0).
  std::int64_t d = dayNumber;
  std::int64_t y = 1;
  const std::int64_t d400 = 146097, d100 = 36524, d4 = 1461;
  y += (d / d400) * 400;
  d %= d400;
  std::int64_t i = d / d100;
  // The last day of a 400-year cycle divides to 4 because that cycle has one extra leap day. For
  // 31/12/2000 the remainder is 146096, and 146096 / 36524 is 4; capping at 3 keeps the day in
  // year 2000 instead of starting 2001. The cap for single years below does the same for 31
  // December of a leap year.
  if (i == 4) i = 3;
  y += i * 100;
  d -= i * d100;
  y += (d / d4) * 4;
  d %= d4;
  i = d / 365;
  if (i == 4) i = 3;
  y += i;
  d -= i * 365;
  year = static_cast<int>(y);
  const auto& table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  month = 1;
  while (d >= table[month - 1]) {
    d -= table[month - 1];
    ++month;
  }
  day = static_cast<int>(d) + 1;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

// The month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int year, int month) { return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1]; }

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month is tested before DaysInMonth is called, so a bad month never reaches the table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  std::int64_t days = day;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  const std::int64_t y = year - 1;
  // Adds the days of all earlier years, leap days included. For 1/1/1900, y is 1899: 693135 + 474
  // - 18 + 4, plus 1 for the day, is 693596, and the result is 2.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  result = static_cast<double>(days - kDaysTo18991230);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
  result = static_cast<double>(ms) / kMsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                        std::to_string(day));
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime result = 0;
  if (!TryEncodeTime(hour, minute, second, msec, result))
    throw EConvertError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                        std::to_string(second) + "." + std::to_string(msec));
  return result;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const TDateTime date = EncodeDate(p.year, p.month, p.day);
  const TDateTime time = EncodeTime(p.hour, p.minute, p.second, p.msec);
  // With a date of -1 and a time of 0.25, subtracting gives -1.25, which is 29/12/1899 06:00.
  // Adding would give -0.75, which decodes to another day and hour.
  return date < 0 ? date - time : date + time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  // Rounding the whole value before splitting it lets a carry reach the day: a positive value at
  // 23:59:59.9996 becomes 00:00 of the next day, never 24:00.
  const std::int64_t total = std::llround(std::fabs(value) * kMsPerDay);
  std::int64_t days = total / kMsPerDay;
  std::int64_t ms = total % kMsPerDay;
  if (value < 0) days = -days;
  TDateTimeParts p;
  DecodeDayNumber(days + kDaysTo18991230 - 1, p.year, p.month, p.day);
  p.msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.second = static_cast<int>(ms % 60);
  ms /= 60;
  p.minute = static_cast<int>(ms % 60);
  p.hour = static_cast<int>(ms / 60);
  return p;
}

TDateTime DateOf(TDateTime value) {
  const auto p = DecodeDateTime(value);
  return EncodeDate(p.year, p.month, p.day);
}

// The result is never negative, even for a negative value: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime value) {
  const auto p = DecodeDateTime(value);
  return EncodeTime(p.hour, p.minute, p.second, p.msec);
}

TDateTime LocalFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0. Nanoseconds are cut, not rounded, to
  // milliseconds; a second or more of them makes EncodeTime raise.
  return EncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec, static_cast<int>(nanoseconds / 1000000)});
}

TDateTime Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return LocalFromUnix(ns / 1000000000, ns % 1000000000);
}

TDateTime Today() { return DateOf(Now()); }

std::int32_t ToFirebirdDate(TDateTime value) {
  const auto p = DecodeDateTime(value);
  return static_cast<std::int32_t>(EncodeDate(p.year, p.month, p.day)) + kFirebirdDayOffset;
}

std::uint32_t ToFirebirdTime(TDateTime value) {
  const auto p = DecodeDateTime(value);
  // The largest result, for 23:59:59.999, is 863,999,990, which fits an int.
  return static_cast<std::uint32_t>(((p.hour * 60 + p.minute) * 60 + p.second) * 10000 + p.msec * 10);
}

TDateTime FromFirebirdDate(std::int32_t date) { return static_cast<double>(date - kFirebirdDayOffset); }

TDateTime FromFirebirdTime(std::uint32_t time) {
  // Keep millisecond precision, as TDateTime does.
  return static_cast<double>(time / 10) / kMsPerDay;
}

TDateTime FromFirebirdTimestamp(std::int32_t date, std::uint32_t time) {
  const TDateTime d = FromFirebirdDate(date);
  const TDateTime t = FromFirebirdTime(time);
  // Keeps the sign rule of EncodeDateTime: date 15017 with time 216,000,000 (06:00) gives -1.25.
  return d < 0 ? d - t : d + t;
}
