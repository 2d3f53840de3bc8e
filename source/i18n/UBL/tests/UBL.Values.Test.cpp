/*
 * Checks how numbers, indicators, dates, times and strings turn into XML text and back. Some tests
 * call the conversion functions directly; others go through SetText, GetText, Get_Value and
 * Set_Value on components of a new invoice, which shows what is accepted on reading and which
 * single form is written. Text that does not convert must throw EConvertError, and text that XML
 * cannot hold must throw EXMLDOMException. Two helper classes change the time zone and the number
 * format of the whole process, so their objects have to live as long as the conversions that
 * depend on them.
 */
#include <UBL_Invoice_2_1.h>

#include <clocale>
#include <cstdlib>

#include "TestSupport.h"

using namespace DataBinding;
using namespace std::chrono;

namespace {

// A fresh invoice with one basic component of each value kind under test.
struct TFixture {
  UBL_Invoice_2_1::IXMLInvoiceType Inv = UBL_Invoice_2_1::NewInvoice(dboAutoCreateNodes);
  // The getters create the elements on the first call and find them again later, so repeated calls
  // reach the same amount. The locale test relies on this when it writes through one call and
  // reads through the next.
  UBL_CommonBasicComponents_2_1::IXMLPayableAmountType Amount() { return Inv->Get_LegalMonetaryTotal()->Get_PayableAmount(); }
};

// Sets the TZ variable for the lifetime of the object and puts the earlier state back afterwards.
class TZone {
public:
  explicit TZone(const char* tz) {
    const char* old = std::getenv("TZ");
    // The old value is copied before setenv, which may invalidate the pointer from getenv. FHad
    // keeps a variable that was not set apart from one that was set to an empty text.
    FOld = old ? old : "";
    FHad = old != nullptr;
    setenv("TZ", tz, 1);
    // The C library reads TZ again on this call, both here and after the restore.
    tzset();
  }
  ~TZone() {
    if (FHad) setenv("TZ", FOld.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

private:
  std::string FOld;
  bool FHad;
};

// Puts the process under a German number format (decimal comma), compiled into the test folder
// because the test machine need not have it installed.
class TCommaLocale {
public:
  TCommaLocale() {
    auto dir = UBLTest::TempDir() / "locales";
    int status = 0;
    std::filesystem::create_directories(dir);
    // The compiled locale stays in the folder, so localedef runs only when it is not there yet.
    if (!std::filesystem::exists(dir / "de_DE.UTF-8"))
      UBLTest::Run("localedef -i de_DE -f UTF-8 " + UBLTest::Quote(dir / "de_DE.UTF-8"), status);
    // The path has to be set before setlocale, which looks there for the compiled locale.
    setenv("LOCPATH", dir.c_str(), 1);
    // A failed localedef shows up here: setlocale returns null for a locale it cannot load, and
    // Active stays false so that the test can skip.
    Active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~TCommaLocale() {
    // LC_NUMERIC is the one category changed above, and "C" is the value a program starts with.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  bool Active = false;
};

}  // namespace

TEST(UBLValues, FloatsAreWrittenWithAPointUnderAnyLocale) {
  TCommaLocale locale;
  if (!locale.Active) GTEST_SKIP() << "no de_DE locale could be made";
  // A conversion that followed the process locale would write "10,1" here and stop reading "10.1"
  // at the point.
  EXPECT_EQ(FloatToIsoStr(10.1), "10.1");
  EXPECT_EQ(IsoStrToFloat("10.1"), 10.1);
  TFixture f;
  f.Amount()->Set_Value(1436.5);
  EXPECT_EQ(f.Amount()->GetText(), "1436.5");
  EXPECT_EQ(f.Amount()->Get_Value(), 1436.5);
}

// Reading allows surrounding spaces, a sign, a missing leading zero and an exponent. It refuses a
// decimal comma, empty text and the words nan and inf.
TEST(UBLValues, FloatsReadTrimmedAndWriteShortest) {
  struct TCase { const char* Text; double Want; };
  for (const TCase& c : {TCase{" 12.50 ", 12.5}, {"100", 100}, {"-0.25", -0.25}, {"1e3", 1000}, {"+.5", 0.5}}) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsoStrToFloat(c.Text), c.Want);
  }
  for (const char* bad : {"12,50", "", "  ", "abc", "1.2.3", "nan", "inf"}) {
    SCOPED_TRACE(bad);
    try {
      IsoStrToFloat(bad);
      FAIL();
    } catch (const EConvertError& e) {
      std::string trimmed = bad;
      // Builds the text the message should quote, which is the input without its outer spaces. For
      // two spaces nothing is left, so the expected message starts with an empty pair of quotes.
      trimmed.erase(0, trimmed.find_first_not_of(' '));
      if (trimmed.find_first_not_of(' ') == std::string::npos) trimmed.clear();
      EXPECT_EQ(e.what(), "\"" + trimmed + "\" is not a valid ISO float.");
    }
  }
  struct TOut { double Value; const char* Want; };
  // As a double, 0.1 + 0.2 is 0.30000000000000004, which shows at 17 significant digits, while
  // 123456789.125 needs 12 to come out whole. The precision in use must therefore lie between the
  // two.
  for (const TOut& c : {TOut{12.5, "12.5"}, {100, "100"}, {10.10, "10.1"}, {0.1 + 0.2, "0.3"}, {1e20, "1e+20"},
                        {123456789.125, "123456789.125"}}) {
    SCOPED_TRACE(c.Want);
    EXPECT_EQ(FloatToIsoStr(c.Value), c.Want);
  }
}

TEST(UBLValues, AmountOfAFreshElement) {
  TFixture f;
  auto amount = f.Amount();
  // The amount element exists but has no text, and empty text is no number.
  EXPECT_THROW(amount->Get_Value(), EConvertError);
  EXPECT_EQ(amount->Get_CurrencyID(), "");
  EXPECT_FALSE(amount->Get_CurrencyIDExists());
  // An absent attribute and an empty one both read as "", so only the Exists getter tells them
  // apart. Setting an empty text creates the attribute.
  amount->Set_CurrencyID("");
  EXPECT_TRUE(amount->Get_CurrencyIDExists());
  amount->Set_Value(100);
  EXPECT_EQ(amount->GetText(), "100");
  EXPECT_EQ(amount->Get_Value(), 100);
}

// Reading takes true and false in any case as well as 1 and 0, with spaces around them. Writing
// uses 1 and 0 only.
TEST(UBLValues, Indicators) {
  TFixture f;
  auto copy = f.Inv->Get_CopyIndicator();
  struct TCase { const char* Text; bool Want; };
  for (const TCase& c : {TCase{"TRUE", true}, {" false ", false}, {"1", true}, {"0", false}, {"True", true}}) {
    SCOPED_TRACE(c.Text);
    copy->SetText(c.Text);
    EXPECT_EQ(copy->Get_Value(), c.Want);
  }
  for (const char* bad : {"yes", "", "2"}) {
    SCOPED_TRACE(bad);
    copy->SetText(bad);
    EXPECT_THROW(copy->Get_Value(), EConvertError);
  }
  copy->Set_Value(false);
  EXPECT_EQ(copy->GetText(), "0");
  copy->Set_Value(true);
  EXPECT_EQ(copy->GetText(), "1");
}

TEST(UBLValues, Dates) {
  TFixture f;
  auto date = f.Inv->Get_IssueDate();
  const TDate want = year(2024) / 3 / 5;
  // A zone after the date is accepted in several spellings but does not move the date:
  // "2024-03-05+08:00" is still 5 March.
  for (const char* text : {"2024-03-05", "2024-03-05Z", "2024-03-05+08:00", "2024-03-05-0500", "2024-03-05+08",
                           "20240305", " 2024-03-05 ", "2024/03/05"}) {
    SCOPED_TRACE(text);
    date->SetText(text);
    EXPECT_EQ(date->Get_Value(), want);
  }
  // The fields need their full number of digits, in the zone too, and the day must exist: February
  // 2024 has 29 days.
  for (const char* bad : {"2024-3-5", "2024-02-30", "", "2024-03-05+8", "05-03-2024"}) {
    SCOPED_TRACE(bad);
    date->SetText(bad);
    try {
      date->Get_Value();
      FAIL();
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid ISO date."), std::string::npos);
    }
  }
  date->Set_Value(want);
  EXPECT_EQ(date->GetText(), "2024-03-05");
}

TEST(UBLValues, Times) {
  TFixture f;
  auto time = f.Inv->Get_IssueTime();
  struct TCase { const char* Text; TTimeOfDay Want; };
  const TTimeOfDay t0905 = hours(9) + minutes(5);
  // The fraction is a decimal part, so ".5" means 500 milliseconds, and a comma may stand for the
  // point. A zone is read over without shifting the time.
  for (const TCase& c : {TCase{"09:05", t0905}, {"0905", t0905}, {"09:05:00.5", t0905 + milliseconds(500)},
                         {"09:05:00+08:00", t0905}, {"090500Z", t0905}, {"09", hours(9)}, {"23:59:59,123",
                         hours(23) + minutes(59) + seconds(59) + milliseconds(123)}}) {
    SCOPED_TRACE(c.Text);
    time->SetText(c.Text);
    EXPECT_EQ(time->Get_Value(), c.Want);
  }
  // One-digit hours, hour 24, minute 60 and a fourth decimal are outside what is accepted.
  for (const char* bad : {"9:05", "24:00", "09:60", "09:05:00.1234", "", "09:05+8"}) {
    SCOPED_TRACE(bad);
    time->SetText(bad);
    EXPECT_THROW(time->Get_Value(), EConvertError);
  }
  time->Set_Value(t0905);
  EXPECT_EQ(time->GetText(), "09:05:00");
}

TEST(UBLValues, DateTimesByOptions) {
  TZone zone("Asia/Kuala_Lumpur");  // UTC+8, no daylight saving
  // Holds the clock time 2024-03-05 09:05 as a duration since the epoch, with no zone attached.
  // What it means is decided by the options at each conversion.
  const TDateTime value = TDateTime(local_days(year(2024) / 3 / 5).time_since_epoch()) + hours(9) + minutes(5);
  struct TCase { const char* Name; TDataBindingOptions Options; const char* Want; };
  // The clock time is the same in all three results. The UTC option marks the value as UTC without
  // shifting it, and the zone option appends the local offset of +08:00.
  const TCase cases[] = {
      {"plain", {}, "2024-03-05T09:05:00"},
      {"utc", dboUTCDateTime, "2024-03-05T09:05:00.000Z"},
      {"with zone", dboWriteDateTimeWithTZ, "2024-03-05T09:05:00.000+08:00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DateTimeToIsoStr(value, c.Options.Contains(dboUTCDateTime), c.Options.Contains(dboWriteDateTimeWithTZ)),
              c.Want);
  }
  struct TRead { const char* Text; bool Utc; TDateTime Want; };
  // The flag selects the clock of the result. With false, 01:05Z becomes 09:05 local time; with
  // true, 09:05+08:00 becomes 01:05, eight hours less. Text without a zone counts as local time,
  // so it is shifted in the last row as well.
  const TRead reads[] = {
      {"2024-03-05T09:05:00", false, value},
      {"2024-03-05 09:05", false, value},
      {"20240305T0905", false, value},
      {"2024-03-05T01:05:00Z", false, value},
      {"2024-03-05T09:05:00+08:00", true, value - hours(8)},
      {"2024-03-05T09:05:00", true, value - hours(8)},
  };
  for (const TRead& r : reads) {
    SCOPED_TRACE(r.Text);
    EXPECT_EQ(IsoStrToDateTime(r.Text, r.Utc), r.Want);
  }
  for (const char* bad : {"2024-03-05", "2024-03-05T9:05", "x"}) {
    SCOPED_TRACE(bad);
    try {
      IsoStrToDateTime(bad, false);
      FAIL();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), "\"" + std::string(bad) + "\" is not a valid ISO datetime.");
    }
  }
}

// Unlike numbers and dates, strings keep their outer spaces. Markup characters are escaped in the
// saved text and come back as they were, and setting an attribute twice replaces the first value.
TEST(UBLValues, StringsPassUnchanged) {
  TFixture f;
  auto id = f.Inv->Get_ID();
  id->Set_Value("  INV-1 & <x>  ");
  EXPECT_EQ(id->Get_Value(), "  INV-1 & <x>  ");
  id->Set_SchemeID("a");
  id->Set_SchemeID("b");
  EXPECT_EQ(id->Get_SchemeID(), "b");
  EXPECT_NE(f.Inv->GetXMLDoc()->SaveToString().find("<cbc:ID schemeID=\"b\">  INV-1 &amp; &lt;x&gt;  </cbc:ID>"),
            std::string::npos);
}

TEST(UBLValues, TextXmlCannotCarryIsRefusedAndNothingChanges) {
  TFixture f;
  auto id = f.Inv->Get_ID();
  id->Set_Value("INV-1");
  id->Set_SchemeID("a");
  const std::string before = f.Inv->GetXMLDoc()->SaveToString();
  struct TCase { const char* Name; std::string Text; };
  const TCase cases[] = {
      {"control character", "INV\x01"},
      {"NUL inside", std::string("INV\0-2", 6)},
      {"invalid byte", "INV\xFF"},
      {"truncated sequence", "Caf\xC3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(id->Set_Value(c.Text), EXMLDOMException);
    EXPECT_THROW(id->Set_SchemeID(c.Text), EXMLDOMException);
    // Add has already put a new Note into the invoice when its setter throws. DeleteAll takes that
    // element out again, so that the comparison after the loop sees only what the refused setters
    // did.
    EXPECT_THROW(f.Inv->Get_Note()->Add()->Set_Value(c.Text), EXMLDOMException);
    f.Inv->Get_Note()->DeleteAll();
  }
  EXPECT_EQ(f.Inv->GetXMLDoc()->SaveToString(), before);
  // Tab, line ends and any valid UTF-8 pass, and the document reads back.
  id->Set_Value("Caf\xC3\xA9\t\xE2\x82\xAC\n");
  auto again = UBL_Invoice_2_1::GetInvoice(TXMLDocument::LoadFromString(f.Inv->GetXMLDoc()->SaveToString()), {});
  EXPECT_EQ(again->Get_ID()->Get_Value(), "Caf\xC3\xA9\t\xE2\x82\xAC\n");
}
