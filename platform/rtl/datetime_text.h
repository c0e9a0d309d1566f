// Locale-free date and time texts in the ERP's fixed day/month/year order.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"

// "dd/mm/yyyy", "hh:nn:ss", "dd/mm/yyyy hh:nn:ss" and "dd/mm/yyyy hh:nn". The time
// is always written, midnight included.
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStrNoSeconds(TDateTime value);

// Tokens (letters in either case): d dd day, m mm month (minutes right after an
// h/hh token), yy yyyy year (y and yyy likewise), h hh hour (0-23), n nn minute,
// s ss second, z zzz millisecond; the doubled forms are zero-padded. Text in
// single or double quotes and every character that is not a letter are copied
// as they stand ("ddmmyyyy", "dd/mm/yyyy hh:nn", "yyyy-mm-dd'T'hh:nn:ss").
// Raises EConvertError for any other unquoted letter or longer run ("mmm", "ddd",
// "am/pm"): those are names and clock forms this code does not print.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// Parsing, blanks allowed around the text; day, month, hour, minute and second take
// one or two digits, the year four ("1/2/2024 9:05").
//   date:      d/m/yyyy
//   time:      h:n or h:n:s
//   date-time: a date, optionally followed by blanks and a time
// The Str forms raise EConvertError on a bad text or a date or time that does not
// exist; the Def forms return `def`; the Try forms return false and leave `value`.
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateDef(std::string_view text, TDateTime def);
TDateTime StrToTimeDef(std::string_view text, TDateTime def);
TDateTime StrToDateTimeDef(std::string_view text, TDateTime def);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
