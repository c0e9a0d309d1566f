// TDateTime: the ERP's date-time value, a day count from 30/12/1899 with the time
// of day as the fraction (12:00 = 0.5). Negative values count back from that day;
// their fraction is still the time of day (-1.25 is 29/12/1899 06:00).
#pragma once

#include <cstdint>

using TDateTime = double;

struct TDateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// Encoders raise EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(const TDateTimeParts& parts);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);

// Decoding rounds to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The date part (time 00:00) and the time part (fraction) of a value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Local wall-clock time.
TDateTime Now();
// The local time of a moment given as seconds since the Unix epoch and their
// nanoseconds (a file's last write), to the millisecond.
TDateTime LocalFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
TDateTime Today();

// Firebird's forms: ISC_DATE counts days from 17/11/1858, ISC_TIME ten-thousandths
// of a second from midnight.
std::int32_t ToFirebirdDate(TDateTime value);
std::uint32_t ToFirebirdTime(TDateTime value);
TDateTime FromFirebirdDate(std::int32_t date);
TDateTime FromFirebirdTime(std::uint32_t time);
TDateTime FromFirebirdTimestamp(std::int32_t date, std::uint32_t time);
