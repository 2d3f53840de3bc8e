/*
 * Checks how the customer display's settings are stored in the POS_REGISTRY table and what the
 * service then writes to a display, played by a sink on a pseudo terminal. The service is a single
 * shared instance that loads its settings when it is first asked for, so tests store their keys
 * before calling Instance. Pages arrive asynchronously, so a test waits for a page count before it
 * compares the rows.
 */
#include "VFD.DisplayService.h"

#include "PoleDisplaySink.h"

#include <DbConnection.h>
#include <DeveloperLog.h>
#include <PosRegistry.h>
#include <PtyDevice.h>
#include <WindowsTestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

std::vector<std::string> Rows(std::initializer_list<std::string> texts) {
  std::vector<std::string> rows;
  // Brings the expected text to the full width of 20 columns, the form in which the sink reports a
  // row.
  for (const std::string& t : texts) rows.push_back(FitVFDText(t, 20));
  return rows;
}

// A new database holding only the settings table, in folders of the test's own.
class VFDDisplayServiceTest : public TWindowsTest {
protected:
  void SetUp() override {
    TDbConnectionParams params;
    params.Database = GetDefaultDatabasePath();
    params.Password = DatabaseAdminPassword();
    TDbConnection::CreateDatabase(params);
    ConnectDatabase(params.Database, ctEmbedded);
    GetConnection().ExecSQL(
        "CREATE TABLE POS_REGISTRY (RNAME VARCHAR(80) NOT NULL PRIMARY KEY, RTYPE INTEGER, RVALUE VARCHAR(255), "
        "RDATA BLOB, ROWVER INTEGER)");
  }
  void TearDown() override {
    // Released before the database closes, and so that the next test gets an instance that loads
    // its own settings.
    TVFDDisplayService::ReleaseInstance();
    DisconnectDatabase();
  }
  // Writes the raw text without the checks of SaveSettings, so values it would never produce can
  // be stored too.
  void Store(const char* key, const std::string& value) { UpsertRegistryValue(key, value, rtText); }
  std::string Value(const char* key) { return GetRegistryValue(key); }
  // Gives 0 if the key has no row, which the tests use as proof that nothing was written.
  int RowVersion(const char* key) {
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT ROWVER FROM POS_REGISTRY WHERE RNAME = :RNAME");
    q.ParamByName("RNAME").SetString(key);
    q.Open();
    return q.Eof() ? 0 : static_cast<int>(q.FieldByName("ROWVER").AsInt64());
  }
};

TEST_F(VFDDisplayServiceTest, LoadsTheStoredKeysOverTheDefaults) {
  const TVFDSettings none = TVFDDisplayService::LoadSettings();
  EXPECT_FALSE(none.Enabled);
  EXPECT_EQ(none.Port, "");
  EXPECT_EQ(none.Columns, 20);
  EXPECT_EQ(none.Rows, 2);
  EXPECT_EQ(none.WelcomeLine1, "WELCOME TO OUR STORE");
  EXPECT_EQ(none.WelcomeLine2, "HAVE A NICE DAY");

  Store("vfd.enable", "TRUE");
  Store("vfd.port", "  com4 ");
  // Not a number, so the default of 20 columns stays. An empty welcome text, by contrast, is a
  // valid value and replaces the default; only a missing key falls back to it.
  Store("vfd.columns", "wide");
  Store("vfd.rows", "1");
  Store("vfd.welcome", "");
  Store("VFD.WELCOME2", "not ours: the keys are matched as stored");
  const TVFDSettings stored = TVFDDisplayService::LoadSettings();
  EXPECT_TRUE(stored.Enabled);
  // A COM name is trimmed and put in capitals.
  EXPECT_EQ(stored.Port, "COM4");
  EXPECT_EQ(stored.Columns, 20);
  EXPECT_EQ(stored.Rows, 1);
  EXPECT_EQ(stored.WelcomeLine1, "");
  EXPECT_EQ(stored.WelcomeLine2, "HAVE A NICE DAY");

  // A device path keeps its letters; "True" is the only switch-on text.
  Store("vfd.port", " /dev/ttyUSB0 ");
  Store("vfd.enable", "1");
  const TVFDSettings path = TVFDDisplayService::LoadSettings();
  EXPECT_EQ(path.Port, "/dev/ttyUSB0");
  EXPECT_FALSE(path.Enabled);
}

TEST_F(VFDDisplayServiceTest, SavesEveryKeyInOneTransaction) {
  TVFDSettings settings;
  settings.Enabled = true;
  // Fails the check before anything is written, so no row for the port exists afterwards.
  settings.Port = "COM0";
  try {
    TVFDDisplayService::SaveSettings(settings);
    FAIL() << "invalid settings were saved";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Select a COM port between COM1 and COM256.");
  }
  EXPECT_EQ(RowVersion("vfd.port"), 0);

  // A value the table cannot hold fails the save part-way: the keys already written go back too.
  settings.Port = "COM5";
  settings.WelcomeLine1 = std::string(300, 'W');
  EXPECT_ANY_THROW(TVFDDisplayService::SaveSettings(settings));
  // The save started its own transaction and has to end it on failure too, or later work on this
  // connection would join it.
  EXPECT_FALSE(GetConnection().InTransaction());
  EXPECT_EQ(RowVersion("vfd.port"), 0);

  settings.Columns = 16;
  settings.Rows = 1;
  settings.WelcomeLine1 = "HI";
  settings.WelcomeLine2 = "";
  TVFDDisplayService::SaveSettings(settings);
  EXPECT_FALSE(GetConnection().InTransaction());
  EXPECT_EQ(Value("vfd.port"), "COM5");
  EXPECT_EQ(Value("vfd.mode"), "CD5220");
  EXPECT_EQ(Value("vfd.columns"), "16");
  EXPECT_EQ(Value("vfd.rows"), "1");
  EXPECT_EQ(Value("vfd.welcome"), "HI");
  EXPECT_EQ(Value("vfd.welcome2"), "");
  EXPECT_EQ(Value("vfd.enable"), "True");
  const TVFDSettings back = TVFDDisplayService::LoadSettings();
  EXPECT_TRUE(back.Enabled);
  EXPECT_EQ(back.Columns, 16);
  EXPECT_EQ(back.WelcomeLine2, "");

  // Switched off, settings are stored unchecked; inside the caller's transaction they go with it.
  settings.Enabled = false;
  settings.Rows = 7;
  GetConnection().StartTransaction();
  TVFDDisplayService::SaveSettings(settings);
  // A transaction that was already open is left open: the save neither commits nor ends it, so the
  // rollback below brings the old row count of 1 back.
  EXPECT_TRUE(GetConnection().InTransaction());
  GetConnection().Rollback();
  EXPECT_EQ(Value("vfd.rows"), "1");
  TVFDDisplayService::SaveSettings(settings);
  EXPECT_EQ(Value("vfd.rows"), "7");
  EXPECT_EQ(Value("vfd.enable"), "False");
  // Two saves of this key were kept. The one that failed and the one rolled back by the caller
  // leave no trace in the version.
  EXPECT_EQ(RowVersion("vfd.enable"), 2);
}

TEST_F(VFDDisplayServiceTest, ShowsItemsTotalsAndPaymentsOnTheDisplay) {
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  Store("vfd.enable", "True");
  Store("vfd.port", pty.SlavePath());
  Store("vfd.welcome2", "Open 24 hours");
  // Has to come after the keys are stored, since the instance reads them when it is created.
  TVFDDisplayService& service = TVFDDisplayService::Instance();
  EXPECT_TRUE(service.Settings().Enabled);

  service.ShowWelcome();
  ASSERT_TRUE(sink.WaitForPages(1, 2000)) << service.LastError();
  EXPECT_EQ(sink.Shown(), Rows({"WELCOME TO OUR STORE", "Open 24 hours"}));

  struct TCase { const char* Name; std::function<void()> Show; std::vector<std::string> Want; };
  // Amounts get two decimals, and the unit is trimmed. Total MYR 123456789.00 would need 22
  // characters in a row of 20, so OVERFLOW is shown rather than a cut-off and therefore wrong
  // amount.
  const TCase cases[] = {
      {"item", [&] { service.ShowItem("Kopi O Kosong", " PCS ", "MYR", Currency::Parse("12.5")); },
       Rows({"Kopi O Kosong", "PCS MYR 12.50"})},
      {"total", [&] { service.ShowTotal("MYR", Currency::Parse("28.9")); }, Rows({"Total MYR 28.90", ""})},
      {"total too large", [&] { service.ShowTotal("MYR", Currency::Parse("123456789")); },
       Rows({"Total OVERFLOW", ""})},
      {"payment", [&] { service.ShowPayment("MYR", Currency(50), Currency::Parse("21.10")); },
       Rows({"Paid MYR 50.00", "Change MYR 21.10"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Taken before the call, so the wait is for this case's page and not for one already there.
    const std::size_t before = sink.PageCount();
    c.Show();
    ASSERT_TRUE(sink.WaitForPages(before + 1, 2000)) << service.LastError();
    EXPECT_EQ(sink.Shown(), c.Want);
  }
}

TEST_F(VFDDisplayServiceTest, ThankYouFallsBackToTheWelcomeFiveSecondsAfterTheLastCall) {
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  Store("vfd.enable", "True");
  Store("vfd.port", pty.SlavePath());
  TVFDDisplayService& service = TVFDDisplayService::Instance();
  service.ShowThankYou();
  ASSERT_TRUE(sink.WaitForPages(1, 2000)) << service.LastError();
  EXPECT_EQ(sink.Shown(), Rows({"Thank you", "Please come again"}));
  std::this_thread::sleep_for(2s);
  const auto second = TClock::now();
  service.ShowThankYou();
  // The repeated call sends no page of its own, as the text is already showing; the second page is
  // the welcome. It comes about 7 seconds after the first call and 5 after the second. Had the
  // first call's timer kept running, it would be 3 after the second.
  ASSERT_TRUE(sink.WaitForPages(2, 7000));
  const auto pages = sink.Pages();
  EXPECT_EQ(pages[1].Rows, Rows({"WELCOME TO OUR STORE", "HAVE A NICE DAY"}));
  EXPECT_NEAR(std::chrono::duration<double>(pages[1].At - second).count(), 5.0, 0.5);
}

TEST_F(VFDDisplayServiceTest, ReloadAfterATestShowsTheSavedWelcome) {
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  TVFDDisplayService::EndTest();  // no service yet: nothing is created
  EXPECT_FALSE(TVFDDisplayService::HasInstance());
  TVFDDisplayService& service = TVFDDisplayService::Instance();
  EXPECT_FALSE(service.Settings().Enabled);

  TVFDSettings edited;
  edited.Port = pty.SlavePath();
  // Works although the service is switched off and nothing has been stored.
  service.TestDisplay(edited);  // unsaved settings, switched on for the test
  ASSERT_TRUE(sink.WaitForPages(1, 1000));
  EXPECT_EQ(sink.Shown(), Rows({"VFD TEST", "RM 123.45"}));

  edited.Enabled = true;
  edited.WelcomeLine1 = "SAVED";
  TVFDDisplayService::SaveSettings(edited);
  // Called after the save, because it makes the running service load the stored settings again and
  // show their welcome, replacing the test text.
  TVFDDisplayService::EndTest();
  ASSERT_TRUE(sink.WaitForPages(2, 2000)) << service.LastError();
  EXPECT_EQ(sink.Shown(), Rows({"SAVED", "HAVE A NICE DAY"}));
}

// Does not use the fixture, so there is no database to read from. The failure must not reach the
// caller: the service starts with the display off.
TEST(VFDDisplayService, UnreadableSettingsLeaveTheDisplayOff) {
  TDeveloperLogCapture log;
  TVFDDisplayService& service = TVFDDisplayService::Instance();  // no database is open
  EXPECT_FALSE(service.Settings().Enabled);
  service.ShowWelcome();
  const auto lines = log.Lines(TLogCategory::Serial);
  // One line for the failed load; the ShowWelcome on a display that is off adds none.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[Serial] VFD settings: ")) << lines[0];
  // No fixture does this here, and the switched-off instance would otherwise be handed to the next
  // test.
  TVFDDisplayService::ReleaseInstance();
}

}  // namespace
