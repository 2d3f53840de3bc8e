/*
 * Checks, without opening a port, how display settings are validated and how text, price lines and
 * whole pages are built. Display makes the settings for the validation and page tests, and
 * ValidationError turns a thrown error into text so that valid and invalid settings fit one table.
 * The page test builds its first expected page with FitVFDText, so when both fail, look at the
 * fitting test first.
 */
#include "VFD.Protocol.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TVFDSettings Display(const char* port = "COM3", int columns = 20, int rows = 2) {
  TVFDSettings settings;
  settings.Port = port;
  settings.Columns = columns;
  settings.Rows = rows;
  return settings;
}

// The error text of Validate, or "" when the settings are valid.
std::string ValidationError(const TVFDSettings& settings) {
  // Another exception type is not caught here and fails the calling test.
  try {
    settings.Validate();
    return "";
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

constexpr const char* BadPort = "Select a COM port between COM1 and COM256.";
constexpr const char* BadSize = "Use 16 to 20 columns and one or two rows.";

TEST(VFDProtocol, DefaultsAreOffWithTheWelcomeText) {
  const TVFDSettings d = TVFDSettings::Defaults();
  EXPECT_FALSE(d.Enabled);
  EXPECT_EQ(d.Port, "");
  EXPECT_EQ(d.Columns, 20);
  EXPECT_EQ(d.Rows, 2);
  EXPECT_EQ(d.WelcomeLine1, "WELCOME TO OUR STORE");
  EXPECT_EQ(d.WelcomeLine2, "HAVE A NICE DAY");
}

TEST(VFDProtocol, ValidateChecksThePortFirstThenTheSize) {
  struct TCase { const char* Name; TVFDSettings Settings; const char* Want; };
  // COM0 with 15 columns and 3 rows breaks both rules and must report the port, which pins the
  // order of the checks. COM1 and COM256 are the ends of the accepted range.
  const TCase cases[] = {
      {"lower-case com3", Display("com3"), ""},
      {"COM1", Display("COM1", 16, 1), ""},
      {"COM256", Display("COM256"), ""},
      {"device path", Display("/dev/ttyUSB0"), ""},
      {"COM0", Display("COM0"), BadPort},
      {"COM257", Display("COM257"), BadPort},
      {"COMX", Display("COMX"), BadPort},
      {"LPT1", Display("LPT1"), BadPort},
      {"empty", Display(""), BadPort},
      {"signed number", Display("COM+3"), BadPort},
      {"bare /dev/", Display("/dev/"), BadPort},
      {"port before size", Display("COM0", 15, 3), BadPort},
      {"15 columns", Display("COM3", 15), BadSize},
      {"21 columns", Display("COM3", 21), BadSize},
      {"0 rows", Display("COM3", 20, 0), BadSize},
      {"3 rows", Display("COM3", 20, 3), BadSize},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ValidationError(c.Settings), c.Want);
  }
}

TEST(VFDProtocol, FitVFDTextCutsPadsAndMasksByCharacter) {
  struct TCase { const char* Name; const char* In; int Width; const char* Want; };
  // Width counts characters, not bytes: C3 A9 becomes one "?", so "Caf? Latte" fills exactly 10
  // places. Some literals are split in two because a following "5" or "C" would be read as part of
  // the hex escape.
  const TCase cases[] = {
      {"padded", "Total", 8, "Total   "},
      {"cut at 20", "ABCDEFGHIJKLMNOPQRSTUVWXY", 20, "ABCDEFGHIJKLMNOPQRST"},
      {"two-byte character is one place", "Caf\xC3\xA9 Latte", 10, "Caf? Latte"},
      {"three-byte character", "\xE2\x82\xAC" "5", 3, "?5 "},
      {"control characters", "A\tB\x1B" "C", 5, "A?B?C"},
      {"DEL", "A\x7F", 2, "A?"},
      {"empty", "", 3, "   "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FitVFDText(c.In, c.Width), c.Want);
  }
}

TEST(VFDProtocol, FormatVFDPriceLineFallsBackToOverflow) {
  struct TCase { const char* Name; const char* Label; Currency Amount; int Width; const char* Want; };
  // "Total MYR 1234567.00" is 5 + 1 + 3 + 1 + 10 = 20 characters and just fits. One more digit
  // makes 21, and OVERFLOW then replaces currency and amount, since a cut amount would read as
  // another price.
  const TCase cases[] = {
      {"fits", "Total", Currency::Parse("28.90"), 20, "Total MYR 28.90"},
      {"two decimals", "PCS", Currency::Parse("12.5"), 20, "PCS MYR 12.50"},
      {"no grouping", "Paid", Currency::Parse("1234567.00"), 20, "Paid MYR 1234567.00"},
      {"too long", "Total", Currency::Parse("123456789.00"), 20, "Total OVERFLOW"},
      {"exactly the width", "Total", Currency::Parse("1234567.00"), 20, "Total MYR 1234567.00"},
      {"one over the width", "Total", Currency::Parse("12345678.00"), 20, "Total OVERFLOW"},
      {"negative", "Change", Currency::Parse("-1.5"), 20, "Change MYR -1.50"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatVFDPriceLine(c.Label, "MYR", c.Amount, c.Width), c.Want);
  }
}

TEST(VFDProtocol, PagesAreClearThenOneAddressedRowEach) {
  const TVFDSettings two = Display();
  const std::string page = BuildVFDPage(two, {"HELLO", "WORLD"}, 0);
  // One clear byte, then 3 address bytes, 20 characters and a carriage return for each row: 1 + 2
  // * (3 + 20 + 1) = 49.
  EXPECT_EQ(page.size(), 49u);
  EXPECT_EQ(page, "\x0C\x1BQA" + FitVFDText("HELLO", 20) + "\r\x1BQB" + FitVFDText("WORLD", 20) + "\r");

  EXPECT_EQ(BuildVFDPage(two, {"ONE"}, 0), "\x0C\x1BQAONE" + std::string(17, ' ') + "\r\x1BQB" + std::string(20, ' ') + "\r");

  const TVFDLines three{"L1", "L2", "L3"};
  // Three lines on two rows need two pages. Pages count from 0, so page 2 is already out of range.
  EXPECT_EQ(VFDPageCount(two, three), 2);
  EXPECT_EQ(BuildVFDPage(two, three, 1), "\x0C\x1BQAL3" + std::string(18, ' ') + "\r\x1BQB" + std::string(20, ' ') + "\r");
  EXPECT_THROW(BuildVFDPage(two, three, 2), std::out_of_range);
  EXPECT_THROW(BuildVFDPage(two, three, -1), std::out_of_range);

  const TVFDSettings one = Display("COM3", 16, 1);
  EXPECT_EQ(VFDPageCount(one, three), 3);
  // No lines still count as one page, a blank one, so page 0 can be built for empty text.
  EXPECT_EQ(VFDPageCount(one, {}), 1);
  EXPECT_EQ(BuildVFDPage(one, {}, 0), "\x0C\x1BQA" + std::string(16, ' ') + "\r");

  try {
    // Page 0 is in range, so the error comes from the settings: BuildVFDPage validates them
    // itself.
    BuildVFDPage(Display("LPT1"), three, 0);
    FAIL() << "invalid settings built a page";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), BadPort);
  }
  try {
    BuildVFDPage(two, three, 5);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Invalid VFD page.");
  }
}

}  // namespace
