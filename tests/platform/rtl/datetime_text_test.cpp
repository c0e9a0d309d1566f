/*
 * Checks the text forms of dates and times in both directions: fixed day-first formats,
 * FormatDateTime patterns, and parsing. Each parser comes in three forms that must agree on which
 * texts are valid: the plain one throws, the Try one returns false and the Def one gives the
 * caller's default. A last test feeds formatted texts back to the parsers.
 */
#include "platform/rtl/datetime_text.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace {

// Day, month, hour, minute and second have one digit and the milliseconds two, so a missing
// leading zero shows in the text.
const TDateTime kSample = EncodeDateTime({2024, 3, 5, 9, 7, 3, 45});

}  // namespace

TEST(DateTimeText, FixedForms) {
  EXPECT_EQ(DateToStr(kSample), "05/03/2024");
  EXPECT_EQ(TimeToStr(kSample), "09:07:03");
  EXPECT_EQ(DateTimeToStr(kSample), "05/03/2024 09:07:03");
  EXPECT_EQ(DateTimeToStrNoSeconds(kSample), "05/03/2024 09:07");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 12, 31)), "31/12/2024 00:00:00");
  EXPECT_EQ(DateToStr(0), "30/12/1899");
  // Decoding rounds to the millisecond, so a value a hair below midnight is the next day.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 1, 1) - 1e-10), "01/01/2024 00:00:00");
}

TEST(DateTimeText, FormatDateTimeTokens) {
  // Pattern letters ignore case, and mm depends on what comes before it: in "hh 'h' mm - dd/mm"
  // the first is the minute, 07, and the last the month, 03. Quoted text is copied, and an
  // unclosed quote runs to the end.
  struct Case { const char* pattern; const char* text; } cases[] = {
      {"ddmmyyyy", "05032024"},
      {"yyyymmdd_hhnnss", "20240305_090703"},
      {"d/m/yy", "5/3/24"},
      {"DD/MM/YYYY", "05/03/2024"},
      {"h:n:s.z", "9:7:3.45"},
      {"hh:nn:ss.zzz", "09:07:03.045"},
      {"hh:mm", "09:07"},  // m after h is the minute
      {"hh 'h' mm - dd/mm", "09 h 07 - 05/03"},
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T09:07:03"},
      {"y yyy", "24 2024"},
      {"'unclosed", "unclosed"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, kSample), c.text) << c.pattern;
}

TEST(DateTimeText, FormatDateTimeRefusesTokensItCannotPrint) {
  // Letters outside quotes that form no supported token throw and are not copied as text, so a
  // literal T has to be quoted.
  for (const char* pattern : {"ddd", "dddd dd", "mmm", "mmmm", "hh:nn am/pm", "c", "t", "yyyyy",
                              "hhh", "zz", "Txx"}) {
    EXPECT_THROW(FormatDateTime(pattern, kSample), EConvertError) << pattern;
  }
}

TEST(DateTimeText, ParsesDatesTimesAndBoth) {
  // The day comes first, so 1/2/2024 is 1 February. Day, month and hour may have one digit,
  // seconds may be left out, and extra blanks are skipped.
  struct Case { const char* text; TDateTimeParts parts; } dateTimes[] = {
      {"05/03/2024", {2024, 3, 5, 0, 0, 0, 0}},
      {"1/2/2024 9:05", {2024, 2, 1, 9, 5, 0, 0}},
      {"29/02/2024 23:59:59", {2024, 2, 29, 23, 59, 59, 0}},
      {"  31/12/1899   06:00  ", {1899, 12, 31, 6, 0, 0, 0}},
      {"29/12/1899 06:00", {1899, 12, 29, 6, 0, 0, 0}},  // before day 0: fraction stays the time
  };
  for (const auto& c : dateTimes) EXPECT_EQ(StrToDateTime(c.text), EncodeDateTime(c.parts)) << c.text;

  EXPECT_EQ(StrToDate("1/2/2024"), EncodeDate(2024, 2, 1));
  EXPECT_EQ(StrToTime("09:07:03"), EncodeTime(9, 7, 3, 0));
  EXPECT_EQ(StrToTime(" 9:05 "), EncodeTime(9, 5, 0, 0));
  EXPECT_EQ(StrToTime("0:00:00"), 0);
}

TEST(DateTimeText, RejectsBadTexts) {
  // A text with date and time is valid only as a date-time, and a time alone is not a date-time.
  struct Case { const char* text; bool date, time, dateTime; } cases[] = {
      // text                    valid as: date  time   date-time
      {"", false, false, false},
      {"31/02/2024", false, false, false},  // no such day
      {"05/13/2024", false, false, false},
      {"05/03/24", false, false, false},    // the year takes four digits
      {"05-03-2024", false, false, false},
      {"005/03/2024", false, false, false},
      {"05/03/2024 10:00", false, false, true},
      {"05/03/2024x", false, false, false},
      {"05/03/2024 24:00", false, false, false},
      {"05/03/2024 10:60", false, false, false},
      {"05/03/2024 10:00:60", false, false, false},
      {"05/03/2024 10", false, false, false},
      {"05/03/2024 10:00:", false, false, false},
      {"10:00:00", false, true, false},
      {"10:00:00 x", false, false, false},
      {"10", false, false, false},
  };
  for (const auto& c : cases) {
    // None of the refused texts stands for day -7, so getting -7 back below shows that the default
    // was used.
    TDateTime v = -7;
    EXPECT_EQ(TryStrToDate(c.text, v), c.date) << c.text;
    EXPECT_EQ(TryStrToTime(c.text, v), c.time) << c.text;
    EXPECT_EQ(TryStrToDateTime(c.text, v), c.dateTime) << c.text;
    if (!c.date) {
      EXPECT_THROW(StrToDate(c.text), EConvertError) << c.text;
      EXPECT_EQ(StrToDateDef(c.text, -7), -7) << c.text;
    }
    if (!c.time) {
      EXPECT_THROW(StrToTime(c.text), EConvertError) << c.text;
      EXPECT_EQ(StrToTimeDef(c.text, -7), -7) << c.text;
    }
    if (!c.dateTime) {
      EXPECT_THROW(StrToDateTime(c.text), EConvertError) << c.text;
      EXPECT_EQ(StrToDateTimeDef(c.text, -7), -7) << c.text;
    }
  }
  // A failed Try call must leave the caller's variable as it was.
  TDateTime untouched = 123;
  EXPECT_FALSE(TryStrToDateTime("nonsense", untouched));
  EXPECT_EQ(untouched, 123);
}

TEST(DateTimeText, FormattedTextsParseBack) {
  // The values have no milliseconds, because DateTimeToStr drops them and the comparison is exact.
  // They include the first and last years and -1.25, which is 29/12/1899 06:00 and has the date
  // part -1.
  for (const TDateTime v : {EncodeDateTime({2024, 3, 5, 9, 7, 3, 0}), EncodeDateTime({1, 1, 1, 0, 0, 0, 0}),
                            EncodeDateTime({9999, 12, 31, 23, 59, 59, 0}), -1.25}) {
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v) << DateTimeToStr(v);
    EXPECT_EQ(StrToDate(DateToStr(v)), DateOf(v));
    EXPECT_EQ(StrToTime(TimeToStr(v)), TimeOf(v));
  }
}
