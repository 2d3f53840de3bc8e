// A new user's first start: a fresh database imports the sample shop and its user signs in.

#include <ImportDatabase.h>

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <Kassora.Startup.h>
#include <MainForm.h>
#include <ModuleRegistry.h>
#include <PosDialogs.h>
#include <SignIn.h>
#include <TestApp.h>
#include <TestSupport.h>
#include <TopSideBar.fm.h>
#include <dmFirebird.h>

#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order matters: startup prepares the fresh database, the import fills it, and the sign-in
// then needs the imported user.
TEST(SamplePackage, AFreshDatabaseImportsTheSampleShopAndItsUserSignsIn) {
  TestApp();
  TIsolatedFolders folders("kassora-sample");
  std::vector<std::string> messages;
  // Answers OK at once so that no box waits for input, and keeps the texts to prove there were
  // none.
  SetPosMessageHook([&](const TPosMessage& m) { messages.push_back(m.Text); return int(mrOk); });
  std::vector<std::string> statuses;
  SetImportStatusHook([&](const std::string& details) { statuses.push_back(details); });
  {
    // The inner block destroys startup before the database is disconnected below.
    TKassoraStartup startup;
    TfrmTopSideBar& main = startup.Start();
    main.resize(1366, 768);
    main.show();

    ImportDataPackage(KASSORA_SAMPLE_PACKAGE);
    EXPECT_EQ(messages, std::vector<std::string>{});
    // Stops the test here if there is no status, because statuses[0] is read next.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(statuses[0].starts_with("Tables created  : 35\r\n")) << statuses[0];
    EXPECT_NE(statuses[0].find("Errors          : 0\r\n"), std::string::npos) << statuses[0];
    // After the import the table name is the base name plus the package's stamp, so later queries
    // reach the imported table.
    EXPECT_EQ(TDBTable::ST_ITEM, "ST_ITEM_20260101000000");
    // The checkout reads every table of the set, the ones the shop leaves empty too.
    for (const TDBTable::TTableInfo& table : TDBTable::Tables())
      if (table.Versioned)
        EXPECT_NO_THROW(GetConnection().ExecSQL("SELECT COUNT(*) FROM " + *table.Current)) << table.BaseName;

    // The window was shown while the database was still new, so its data is loaded after the
    // import.
    main.MainWindow().LoadData();
    SignIn(main, "CASHIER", "5678");
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(main.Controller().CurrentModule(), TAppModule::amMainMenu);
    EXPECT_EQ(TAppSession::UserCode, "CASHIER");
    EXPECT_EQ(main.lblStaffName->text(), "Till Cashier");
    EXPECT_EQ(main.lblBasicInfo->text(), "Kedai Contoh Segar ( HQ - T01 )");
  }
  DisconnectDatabase();
  // Both hooks refer to local vectors and must be cleared before those go out of scope.
  SetImportStatusHook({});
  SetPosMessageHook({});
}

}  // namespace
