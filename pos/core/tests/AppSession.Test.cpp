/*
 * Checks how the session state is filled from the database, the ini file and the machine settings.
 * TAppSession keeps its state in static members, so the tests write rows first, call the matching
 * Load method and then read the members. Loading order matters: the default tax depends on the
 * counter date, so LoadCounterSession has to come before LoadDefaultTax. The tax rules and the
 * drive list are tested without a database.
 */
#include "AppSession.h"

#include "AppConfig.h"
#include "MachineSettings.h"
#include "SessionTestSupport.h"
#include "Tax.h"
#include "TimeHelpers.h"

#include <DbError.h>

namespace {

using namespace std::chrono;

class AppSessionTest : public TSessionDatabase {
protected:
  void SetUp() override {
    TSessionDatabase::SetUp();
    TAppSession::EndSession();
    TAppSession::SetCounterClosed();
  }

  // Replaces the whole table with one row. The text is bound as a parameter, so quotes in the JSON
  // need no escaping for SQL.
  void SetDocument(const std::string& json) {
    Exec("DELETE FROM " + Table("POS_SETTINGS"));
    Exec("INSERT INTO " + Table("POS_SETTINGS") + " (DATA) VALUES (:P1)", {json});
  }

  // Builds one member such as "POSAskQty": {"rvalue": "True", "rtype": "1"}. Nothing is escaped,
  // so a value holding a quote or a backslash would break the document.
  static std::string Entry(const char* key, const char* value) {
    return "\"" + std::string(key) + "\": {\"rvalue\": \"" + value + "\", \"rtype\": \"1\"}";
  }

  // Leaves CLOSEAT unset, which is what makes the row an open counter; the number comes from the
  // database, and the first row gets 1.
  void OpenCounter(TUtcTime openAt) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO CTR_LOG (OPENAT) VALUES (:OPENAT)");
    q.ParamByName("OPENAT").SetDateTimeOffset(TDateTimeOffset::FromUtc(openAt));
    q.ExecSQL();
  }
};

// The document supplies the starting value and decides which keys count. Ini sections are then
// applied in a fixed order up to the key's own section, and the last one holding the key wins: the
// title goes from "Welcome" to "From earlier", and to "Last wins" once its own section has it too.
TEST_F(AppSessionTest, IniSectionsOverrideTheDocumentKeyByKeyInChainOrder) {
  SetDocument("{" + Entry("setting.version", "9") + ", " + Entry("POSScreenLayout", "3") + ", " +
              Entry("POSFullScreen", "True") + ", " + Entry("POSRunningNoDigits", "7") + ", " +
              Entry("POSCustScreenTitle", "Welcome") + ", " + Entry("POSAutoPrintReceipt", "true") + ", " +
              Entry("POSCutReceiptPaper", "1") + ", " + Entry("POSDefCustomerCode", "300-C0001") + "}");
  WriteConfig("PosScreenSetting", "POSScreenLayout", "4");
  WriteConfig("CustomerDisplaySetting", "POSScreenLayout", "1");      // after its own section: no effect
  WriteConfig("PosScreenSetting", "posfullscreen", "");               // present but empty overrides
  WriteConfig("MaintainDocNo", "POSRunningNoDigits", "");             // empty number: the default 5
  WriteConfig("OtherSetting", "POSCustScreenTitle", "From earlier");  // an earlier section counts
  WriteConfig("PosScreenSetting", "POSAskQty", "True");               // not in the document: ignored
  // Set beforehand because the member is static: a leftover true would look as if the ini value
  // had been applied.
  TAppSession::AskQty = false;

  TAppSession::LoadSettings();
  EXPECT_EQ(TAppSession::ScreenLayout, TScreenLayout::Touch);
  EXPECT_FALSE(TAppSession::FullScreen);
  EXPECT_EQ(TAppSession::RunningNoDigits, 5);
  EXPECT_EQ(TAppSession::CustScreenTitle, "From earlier");
  EXPECT_FALSE(TAppSession::AskQty);
  EXPECT_TRUE(TAppSession::AutoPrintReceipt);   // "True" in any letter case
  EXPECT_FALSE(TAppSession::CutReceiptPaper);   // 1 is not true here
  EXPECT_EQ(TAppSession::DefaultCustomerCode, "300-C0001");

  WriteConfig("CustomerDisplaySetting", "POSCustScreenTitle", "Last wins");
  TAppSession::LoadSettings();
  EXPECT_EQ(TAppSession::CustScreenTitle, "Last wins");
}

// An unreadable number gives the setting's own fallback: "abc" for POSMergeScanItem means
// NeverMerge, whereas "0" means MergeLast. Out-of-range choices fall back as well, as layout 9
// does to Classic. Some values are converted: 15 for POSUndoClosedCounter becomes 15 * 60 = 900
// seconds, and POSImplicitCurrencyDecimal is a switch, where "1" gives 0 decimals and "0" gives 2.
TEST_F(AppSessionTest, ParseRulesOfTheSettings) {
  struct TCase { const char* Key; const char* Value; std::function<bool()> Check; };
  const TCase cases[] = {
      {"POSMergeScanItem", "abc", [] { return TAppSession::MergeScanItem == TMergeMode::NeverMerge; }},
      {"POSMergeScanItem", "1", [] { return TAppSession::MergeScanItem == TMergeMode::MergeAlways; }},
      {"POSMergeScanItem", "0", [] { return TAppSession::MergeScanItem == TMergeMode::MergeLast; }},
      {"POSScreenLayout", "x", [] { return TAppSession::ScreenLayout == TScreenLayout::Classic; }},
      {"POSScreenLayout", "9", [] { return TAppSession::ScreenLayout == TScreenLayout::Classic; }},
      {"POSUndoClosedCounter", "15", [] { return TAppSession::UndoClosedCounterSeconds == 900; }},
      {"POSUndoClosedCounter", "soon", [] { return TAppSession::UndoClosedCounterSeconds == 0; }},
      {"POSPostBillType", "2", [] { return TAppSession::PostingMethod == TPostMode::CounterClose; }},
      {"POSPostAccDate", "0", [] { return TAppSession::PostingDate == TPostDate::OpenCounterDate; }},
      {"POSPostAccDate", "2", [] { return TAppSession::PostingDate == TPostDate::OpenCounterDate; }},
      {"POSPostAccDate", "1", [] { return TAppSession::PostingDate == TPostDate::CloseCounterDate; }},
      {"POSImplicitCurrencyDecimal", "1", [] { return TAppSession::ImplicitCurrencyDecimal == 0; }},
      {"POSImplicitCurrencyDecimal", "0", [] { return TAppSession::ImplicitCurrencyDecimal == 2; }},
      {"POSZeroPrice", "1", [] { return TAppSession::IsZeroPriceDisallowed(Currency{}) && !TAppSession::IsZeroPriceDisallowed(1); }},
      {"POSZeroPrice", "2", [] { return TAppSession::ZeroPriceBehavior == TZeroPriceBehavior::zpbPrompt; }},
      {"POSItemxExist", "1", [] { return TAppSession::ItemNotExist == TItemNotExist::UseCustomCode; }},
      {"POSResetDocNo", "2", [] { return TAppSession::DocNoReset == TFrequencyState::ResetYearly; }},
      {"POSDocNoFormat", "1", [] { return TAppSession::BuildDocNoFormat() == "{@yymmdd}/%.5d"; }},
      {"POSDocNoFormat", "4", [] { return TAppSession::BuildDocNoFormat() == "{@yyyymmddhhnnss}/%.5d"; }},
      {"POSCustScreenBgColor", "16777215", [] { return TAppSession::CustScreenBgColor == 16777215; }},
      {"POSCustScreenFontSize", "big", [] { return TAppSession::CustScreenFontSize == 0; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + "=" + c.Value);
    // The digit count is fixed at 5 in every document, the width that the POSDocNoFormat cases
    // expect in "%.5d".
    SetDocument("{" + Entry(c.Key, c.Value) + ", " + Entry("POSRunningNoDigits", "5") + "}");
    TAppSession::LoadSettings();
    EXPECT_TRUE(c.Check());
  }
}

// The order of the cases matters: the null case needs a table without a row, so it runs before
// SetDocument stores one, and "no table" drops the table, so it runs last. All four must end in
// the same message, even the one where the query itself fails.
TEST_F(AppSessionTest, MissingOrBrokenSettingsDocumentRaisesTheSetupMessage) {
  for (const char* data : {static_cast<const char*>(nullptr), "[1, 2]", "not json", "no table"}) {
    SCOPED_TRACE(data ? data : "no row");
    if (data) SetDocument(data);
    if (data && std::string_view(data) == "no table") Exec("DROP TABLE " + Table("POS_SETTINGS"));
    try {
      TAppSession::LoadSettings();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No POS settings found. Please complete the POS setup and sync the data.");
    }
  }
}

// Two loads share the work: LoadSettings fills the terminal, location, last document number and
// item units, LoadTerminalInfo the credentials and mail settings. Blanks around the stored texts
// must be gone from the results.
TEST_F(AppSessionTest, TerminalLocationLastDocumentUnitsAndCredentials) {
  SetDocument("{" + Entry("POSDefaultDiscCode", "DISC") + ", " + Entry("POSRoundingItemCode", "RND") + "}");
  Exec("INSERT INTO " + Table("ST_LOCATION") + " (CODE, DESCRIPTION, PROJECT) VALUES ('KL', 'Kuala Lumpur', 'P1')");
  Exec("INSERT INTO " + Table("POS_TERMINAL") +
       " (CODE, DESCRIPTION, BINDUSERCODE, PASSWD, LOCATION, SMTP_URI, EMAIL) VALUES "
       "('T01', 'Front', '  bind01 ', ' s3cret ', 'KL', ' smtps://shop%40x.test:pw@mail.x.test?from=shop%40x.test ', 'pos@x.test')");
  Exec("INSERT INTO " + Table("SY_PROFILE") + " (COUNTRY, API_HOST) VALUES ('MY', '  acct.example.test ')");
  // The HB document is inserted last yet must not become LastDocNo; the number comes from the RF
  // row.
  for (const char* row : {"'T01-00001', 'SL'", "'T01-00002', 'RF'", "'HB-1', 'HB'"})
    Exec(std::string("INSERT INTO SALES (DOCNO, \"TYPE\") VALUES (") + row + ")");
  // DISC has a single, non-base unit and gets it; RND has two and gets PCS, the one marked as
  // base.
  for (const char* row : {"'DISC', 'UNIT', FALSE", "'RND', 'BOX', FALSE", "'RND', 'PCS', TRUE"})
    Exec("INSERT INTO " + Table("ST_ITEM_UOM") + " (CODE, UOM, ISBASE) VALUES (" + row + ")");
  WriteMachineValue(MachineKeys::BackOfficeApiHost, "api.backoffice.test");

  TAppSession::LoadSettings();
  EXPECT_EQ(TAppSession::TerminalCode, "T01");
  EXPECT_EQ(TAppSession::TerminalName, "Front");
  EXPECT_EQ(TAppSession::Location, "KL");
  EXPECT_EQ(TAppSession::LocationName, "Kuala Lumpur");
  EXPECT_EQ(TAppSession::Project, "P1");
  EXPECT_EQ(TAppSession::LastDocNo, "T01-00002");
  EXPECT_EQ(TAppSession::DiscountItem.uom, "UNIT");
  EXPECT_EQ(TAppSession::RoundingItem.uom, "PCS");

  TAppSession::LoadTerminalInfo();
  // The access key joins the profile's trimmed API_HOST and the trimmed bound user code with a
  // slash; the host to call comes from the machine setting instead.
  EXPECT_EQ(TAppSession::GetAPIAccessKey(), "acct.example.test/bind01");
  EXPECT_EQ(TAppSession::GetAPISecretKey(), "s3cret");
  EXPECT_EQ(TAppSession::APICredentials.Host, "api.backoffice.test");
  EXPECT_EQ(TAppSession::APICredentials.Region, "ap-southeast-5");
  EXPECT_EQ(TAppSession::APICredentials.Service, "vendraaccount");
  EXPECT_EQ(TAppSession::SMTPUri.Host, "mail.x.test");
  EXPECT_EQ(TAppSession::SMTPUri.UserName, "shop@x.test");
  EXPECT_EQ(TAppSession::SMTPUri.UseTLS, 1);
  EXPECT_EQ(TAppSession::TerminalEmail, "pos@x.test");

  TAppSession::EndSession();
  EXPECT_EQ(TAppSession::GetAPISecretKey(), "");
  EXPECT_EQ(TAppSession::SMTPUri.Host, "");
  EXPECT_EQ(TAppSession::TerminalCode, "T01");  // terminal values stay

  // Without a terminal row the code and access key become empty, while the old name remains and
  // the host is still the machine setting's.
  Exec("DELETE FROM " + Table("POS_TERMINAL"));
  TAppSession::LoadSettings();
  TAppSession::LoadTerminalInfo();
  EXPECT_EQ(TAppSession::TerminalCode, "");
  EXPECT_EQ(TAppSession::TerminalName, "Front");
  EXPECT_EQ(TAppSession::GetAPIAccessKey(), "");
  EXPECT_EQ(TAppSession::APICredentials.Host, "api.backoffice.test");
}

// The opening moment is one where the UTC and local days differ: CounterDate must give 2 May, the
// local one.
TEST_F(AppSessionTest, CounterSessionKeepsItsOpeningMomentTypedAndAsText) {
  ::setenv("TZ", "Asia/Kuala_Lumpur", 1);
  ::tzset();
  const TUtcTime openAt = sys_days{2024y / 5 / 1} + 17h + 30min;  // 2 May 01:30 in Kuala Lumpur
  OpenCounter(openAt);
  TAppSession::LoadCounterSession();
  EXPECT_EQ(TAppSession::CounterID, 1);
  EXPECT_TRUE(TAppSession::IsCounterOpen);
  ASSERT_TRUE(TAppSession::CounterOpenAtValue);
  EXPECT_EQ(TAppSession::CounterOpenAtValue->Utc, openAt);
  // Shown in the computer's formats, which the test cannot choose; the moment is the local one.
  const std::string shown = FormatDateTime(TAppSession::GetLocalTimeFormat(), MakeDateTime(2024, 5, 2, 1, 30));
  EXPECT_EQ(TAppSession::CounterOpenAt, shown);
  EXPECT_EQ(TAppSession::CounterDate(), TDate{2024y / 5 / 2});

  // EndSession forgets the counter's number and open flag but leaves the log row alone, so loading
  // again finds the same counter without a new opening.
  TAppSession::EndSession();
  EXPECT_EQ(TAppSession::CounterID, -1);
  EXPECT_FALSE(TAppSession::IsCounterOpen);
  EXPECT_EQ(TAppSession::CounterOpenAt, shown);
  TAppSession::LoadCounterSession();
  EXPECT_EQ(TAppSession::CounterID, 1);
  EXPECT_TRUE(TAppSession::IsCounterOpen);
  EXPECT_EQ(TAppSession::UserID, 0);

  // A CLOSEAT closes the row even when it equals OPENAT; with no open row left the ID returns to
  // -1.
  Exec("UPDATE CTR_LOG SET CLOSEAT = OPENAT");
  TAppSession::LoadCounterSession();
  EXPECT_EQ(TAppSession::CounterID, -1);
  EXPECT_FALSE(TAppSession::IsCounterOpen);
  EXPECT_EQ(TAppSession::CounterDate(), TDate{2024y / 5 / 2});  // the last opening stays
  ::unsetenv("TZ");
  ::tzset();
}

// Runs both checks over the same table. A plain in-use tax fails when no counter date is known or
// when it lies before the SST start: 31 August 2018 against 1 September. With bit 28 set, the item
// check also needs bit 17. The default check depends on the country as well: "MY" refuses bit 28,
// other countries need bits 28 and 17, and "my" counts as another country.
TEST(Tax, DefaultAndItemTaxRules) {
  constexpr std::int32_t B30 = TTax::BitInUse, B28 = TTax::Bit28, B17 = TTax::Bit17, B16 = TTax::Bit16;
  const std::optional<TDate> sst = TDate{2018y / 9 / 1};
  const std::optional<TDate> counter = TDate{2024y / 5 / 2};
  struct TCase { const char* Name; std::int32_t Type; const char* Country; std::optional<TDate> Counter; bool Default; bool Item; };
  const TCase cases[] = {
      {"SST in use", B30, "MY", counter, true, true},
      {"SST marked bit 16", B30 | B16, "MY", counter, false, false},
      {"no counter loaded", B30, "MY", std::nullopt, false, false},
      {"counter before SST start", B30, "MY", TDate{2018y / 8 / 31}, false, false},
      {"not in use", 0, "MY", counter, false, false},
      {"MY rejects bit 28 as default", B30 | B28 | B17, "MY", counter, false, true},
      {"other country needs 28 and 17", B30 | B28 | B17, "SG", counter, true, true},
      {"other country without 17", B30 | B28, "SG", counter, false, false},
      {"other country SST kind", B30, "SG", counter, false, true},
      {"country compared exactly", B30, "my", counter, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TTax::CheckDefaultValidTax(c.Type, sst, c.Country, c.Counter), c.Default);
    EXPECT_EQ(TTax::CheckItemValidTax(c.Type, sst, c.Counter), c.Item);
  }
  EXPECT_FALSE(TTax::CheckItemValidTax(B30, std::nullopt, counter));  // no SST start date
}

TEST_F(AppSessionTest, DefaultTaxCurrencyCashCodeAndQuantityDecimals) {
  ::setenv("TZ", "Asia/Kuala_Lumpur", 1);
  ::tzset();
  Exec("INSERT INTO " + Table("SY_PROFILE") + " (COUNTRY, SSTSTARTDATE) VALUES ('MY', '2018-09-01')");
  // All three rows are marked as default. SV-8 is refused for its bit 16; ST-10 and ST-5 both
  // qualify, and ST-10 is the one expected.
  for (const std::string row : {"'SV-8', 'Service', '8%', " + std::to_string(TTax::BitInUse | TTax::Bit16) + ", FALSE",
                                "'ST-10', 'Sales', '10%', " + std::to_string(TTax::BitInUse) + ", TRUE",
                                "'ST-5', 'Sales 5', '5%', " + std::to_string(TTax::BitInUse) + ", FALSE"})
    Exec("INSERT INTO " + Table("TAX") + " (CODE, DESCRIPTION, TAXRATE, TAXTYPE, TAXINCLUSIVE, ISDEFAULT) VALUES (" +
         row + ", TRUE)");
  // The row coded "----" stands for the home currency, so CurrencyCode becomes its ISO code, MYR.
  for (const char* row : {"'USD', 'USD'", "'----', 'MYR'"})
    Exec("INSERT INTO " + Table("CURRENCY") + " (CODE, ISOCODE) VALUES (" + row + ")");
  // Only CASH meets all three conditions: CARD has another payment type, A-CASH is not a default,
  // and USD is in a foreign currency.
  for (const char* row : {"'CARD', 1, '----', TRUE", "'A-CASH', 0, '----', FALSE", "'CASH', 0, '----', TRUE",
                          "'USD', 0, 'USD', TRUE"})
    Exec("INSERT INTO " + Table("POS_PMMETHOD") + " (CODE, PMTYPE, CURRENCYCODE, ISDEFAULT) VALUES (" + row + ")");
  Exec("INSERT INTO " + Table("SY_REGISTRY") + " (RNAME, RVALUE) VALUES ('DF_StockQuantity', '#,##0.000')");

  TAppSession::LoadDefaultTax();
  EXPECT_EQ(TAppSession::DefaultTax.Code, "");  // no counter loaded since start: no SST tax is valid

  OpenCounter(sys_days{2024y / 5 / 2} + 2h);
  TAppSession::LoadCounterSession();
  TAppSession::LoadDefaultTax();
  EXPECT_EQ(TAppSession::DefaultTax.Code, "ST-10");
  EXPECT_EQ(TAppSession::DefaultTax.TaxRate, "10%");
  EXPECT_TRUE(TAppSession::DefaultTax.TaxInclusive);

  TAppSession::LoadDefaultCurrency();
  EXPECT_EQ(TAppSession::CurrencyCode, "MYR");
  TAppSession::LoadDefaultCashCode();
  EXPECT_EQ(TAppSession::CashPaymentCode, "CASH");
  TAppSession::LoadQtyDisplayFormat();
  EXPECT_EQ(TAppSession::QtyDecimals, 3);
  ::unsetenv("TZ");
  ::tzset();
}

// Table names are built from a stamp kept in the ini file. When that stamp does not fit the
// database, LoadDBTables writes the right one back but uses bare names this time, so stamped names
// appear only with the second call.
TEST_F(AppSessionTest, StaleTableStampIsReplacedByTheNewestInTheDatabase) {
  Exec("INSERT INTO " + Table("POS_TERMINAL") + " (CODE) VALUES ('T01')");
  WriteConfig("Database", "DBTable_Timestamp", "20991231235959");
  WriteConfig("Hardware", "USBPath", "/media/usb0");

  TAppSession::LoadDBTables();
  EXPECT_EQ(TDBTable::POS_TERMINAL, "POS_TERMINAL");  // bare names until the next load
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", ""), TableStamp);
  EXPECT_EQ(TAppSession::USBPath, "/media/usb0");

  TAppSession::LoadDBTables();
  EXPECT_EQ(TDBTable::POS_TERMINAL, Table("POS_TERMINAL"));

  Exec("DELETE FROM " + Table("POS_TERMINAL"));  // an empty terminal table makes the names bare too
  TAppSession::LoadDBTables();
  EXPECT_EQ(TDBTable::POS_TERMINAL, "POS_TERMINAL");
}

// The list is static, so it is cleared first. The first spelling of a path is kept, a second one
// differing only in letter case is ignored, and removal matches in any case too; an empty label
// does not keep a drive out.
TEST(AppSessionDrives, InsertedDrivesAreListedOnceIgnoringCase) {
  TAppSession::USBDrives.clear();
  TAppSession::OnUSBInserted("/media/USB0", "STICK");
  TAppSession::OnUSBInserted("/media/usb0", "STICK");
  TAppSession::OnUSBInserted("/media/usb1", "");
  EXPECT_EQ(TAppSession::USBDrives, (std::vector<std::string>{"/media/USB0", "/media/usb1"}));
  TAppSession::OnUSBRemoved("/MEDIA/USB0");
  EXPECT_EQ(TAppSession::USBDrives, (std::vector<std::string>{"/media/usb1"}));
}

}  // namespace
