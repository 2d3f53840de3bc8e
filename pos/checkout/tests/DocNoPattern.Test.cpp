/*
 * Checks how a document number is built from a pattern with at most one date token in braces and
 * one number in printf style. The tests cover the formatted text, the patterns and terminal codes
 * that are refused, and the patterns that the session builds from its digits setting, which are
 * fed back into FormatDocNo to prove that both sides agree.
 */
#include "DocNoPattern.h"

#include <AppSession.h>

#include <gtest/gtest.h>

namespace {

TEST(DocNoPatternTest, FormatsDateAndNumber) {
  struct TCase { const char* Name; const char* Pattern; TDateTime At; std::int64_t Number; const char* Want; };
  const TDateTime dec15 = MakeDateTime(2026, 12, 15, 10, 30);
  // The precision is a minimum of digits, so 123456 stays whole under "%.5d", and the sign is not
  // counted: -7 becomes "-007". "mm" is the month except after the hour, where it means minutes,
  // so 07:04 gives "0704". A single "y" still gives two digits, while a single "m" or "d" gives no
  // leading zero.
  const TCase cases[] = {
      {"daily", "{@yymmdd}/%.5d", dec15, 7, "261215/00007"},
      {"number longer than the digits", "%.5d", dec15, 123456, "123456"},
      {"full date and time", "T01-{@yyyymmddhhnnss}/%.5d", MakeDateTime(2026, 12, 15, 9, 5, 3), 42,
       "T01-20261215090503/00042"},
      {"monthly", "T01-{@yymm}/%.3d", dec15, 9, "T01-2612/009"},
      {"yearly", "{@yyyy}/%.5d", dec15, 1, "2026/00001"},
      {"minutes after the hour", "{@hhmm}-%d", MakeDateTime(2026, 1, 2, 7, 4), 3, "0704-3"},
      {"single letters do not pad", "{@ymd}-%d", MakeDateTime(2026, 1, 2), 3, "2612-3"},
      {"upper-case letters", "{@YYMMDD}%.2d", dec15, 5, "26121505"},
      {"held bill", "HB-%.5d", dec15, 12, "HB-00012"},
      {"width pads with blanks", "[%4d]", dec15, 7, "[   7]"},
      {"left-aligned width", "[%-4d]", dec15, 7, "[7   ]"},
      {"negative number", "%.3d", dec15, -7, "-007"},
      {"brace that is no token stays text", "A{x}%d", dec15, 1, "A{x}1"},
      {"empty pattern", "", dec15, 5, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatDocNo(c.Pattern, c.At, c.Number), c.Want);
  }
}

TEST(DocNoPatternTest, RefusesPatternsOutsideTheGrammar) {
  // Refused are a stray percent sign, two numbers, two date tokens, a date without a number,
  // unknown or overlong letter groups and a conversion other than "d". An empty pattern is
  // accepted, as the table above shows.
  for (const char* pattern : {"100%-%.5d", "%.5d-%.5d", "{@yy}{@mm}%d", "T01-{@yy}", "{@yyww}%d", "{@ddd}%d", "%s",
                              "%"}) {
    SCOPED_TRACE(pattern);
    EXPECT_THROW(FormatDocNo(pattern, MakeDateTime(2026, 12, 15), 1), EDocNoPatternError);
  }
}

TEST(DocNoPatternTest, TerminalCodeMayNotHoldPatternCharacters) {
  for (const char* code : {"T%1", "{@yy}", "T}", "T{"}) {
    SCOPED_TRACE(code);
    EXPECT_THROW(CheckDocNoTerminalCode(code), std::runtime_error);
  }
  EXPECT_NO_THROW(CheckDocNoTerminalCode("T_01/A"));
}

TEST(DocNoPatternTest, BuiltPatternsFollowTheDigitsSetting) {
  // The digits setting is static and shared with other tests, so its value is put back at the end.
  const int savedDigits = TAppSession::RunningNoDigits;
  TAppSession::RunningNoDigits = 3;
  EXPECT_EQ(TAppSession::BuildDocNoFormat(TDocNoFormat::DocNoYearly), "{@yyyy}/%.3d");
  TAppSession::RunningNoDigits = 5;
  struct TCase { TDocNoFormat Format; const char* Want; };
  for (const TCase& c : {TCase{TDocNoFormat::DocNoSimple, "%.5d"}, TCase{TDocNoFormat::DocNoDaily, "{@yymmdd}/%.5d"},
                         TCase{TDocNoFormat::DocNoMthly, "{@yymm}/%.5d"}, TCase{TDocNoFormat::DocNoYearly, "{@yyyy}/%.5d"},
                         TCase{TDocNoFormat::DocNoFullDateTime, "{@yyyymmddhhnnss}/%.5d"}}) {
    SCOPED_TRACE(c.Want);
    const std::string pattern = TAppSession::BuildDocNoFormat(c.Format);
    EXPECT_EQ(pattern, c.Want);
    // A pattern the session builds must also be one that the formatter accepts.
    EXPECT_NO_THROW(FormatDocNo(pattern, MakeDateTime(2026, 12, 15), 1));
  }
  TAppSession::RunningNoDigits = savedDigits;
}

}  // namespace
