/*
 * Drives a TLoginController without windows or a database. TSignIn hands the controller a set of
 * lambdas as its services and a TMain that notes some of the main window calls. The lambdas read
 * and write plain fields of the fixture, so a test sets a flag, calls the controller, then looks
 * at Messages, Sessions, Config and Main.Calls. Failures are played by throwing from a service,
 * which shows both what the user is told and what state is left behind.
 */
#include "Login.Controller.h"

#include "MainWindow.Intf.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Overrides with an empty body leave no trace in Calls, so a test that expects one of them must
// first make it record.
struct TMain : IMainWindow {
  std::vector<std::string> Calls;
  void ShowLogin() override {}
  void ShowMainMenu() override { Calls.push_back("MainMenu"); }
  void ShowCheckOut() override {}
  void ShowTransaction(const std::string&, const std::string&, TDateTime, TDateTime) override {}
  void ShowCounterManagement() override {}
  void ShowVendraPosting(std::int64_t) override {}
  void ShowStockItem() override {}
  void ShowUserList() override {}
  void ShowPromotion() override {}
  void ShowSetting() override {}
  void ShowLockCounter() override {}
  void ShowLogOut() override {}
  void BackPreviousForm() override {}
  void LoadData() override { Calls.push_back("LoadData"); }
  void ResetCheckoutForDatabaseChange() override { Calls.push_back("ResetCheckout"); }
  void RefreshUnsyncStatus() override { Calls.push_back("RefreshUnsync"); }
  void UpdateUSBHint(const std::string&) override {}
};

struct TSignIn {
  TMain Main;
  bool VersionOk = true;
  bool SessionFails = false;
  bool OpenFails = false;
  std::vector<std::string> Messages, Sessions, Opened;
  // Keys are section, slash, key, the form that ReadConfig and WriteConfig build. These two values
  // are what a failed switch has to come back to.
  std::map<std::string, std::string> Config = {{"Database/DBTable_Timestamp", "20260101000000"},
                                               {"Database/DBPath", "/data/Kassora-0001.FDB"}};
  // Declared last because members are built in this order: the flags and maps that the lambdas
  // reach through this then exist before the controller can call a service.
  TLoginController Login{Main, Services()};

  TLoginServices Services() {
    TLoginServices s;
    s.MessageDlg = [this](const std::string& m, TMsgDlgType, TMsgDlgButtons) { Messages.push_back(m); return int(mrOk); };
    s.CheckDatabaseVersion = [this] { return VersionOk; };
    s.AuthenticateUser = [](const std::string& id, const std::string& pin) -> std::optional<TLoginUser> {
      if (id == "ADMIN" && pin == "1234") return TLoginUser{1, "Administrator", "ADMIN", "$y$hash"};
      return std::nullopt;
    };
    s.StartSession = [this](const TLoginUser& u) {
      // Thrown before the push, so a failed session leaves Sessions empty.
      if (SessionFails) throw std::runtime_error("No POS settings found. Please complete the POS setup and sync the data.");
      Sessions.push_back(u.Code);
    };
    // operator[] adds an empty string for a missing key, so an unset value reads as "".
    s.ReadConfig = [this](const std::string& sec, const std::string& key) { return Config[sec + "/" + key]; };
    s.WriteConfig = [this](const std::string& sec, const std::string& key, const std::string& v) { Config[sec + "/" + key] = v; };
    s.ChooseDatabase = [](std::string& path, std::string& stamp) {
      path = "/data/Kassora-0002.FDB";
      stamp = "20260202000000";
      return true;
    };
    // The stamp is stored before the failure on purpose: a switch that fails has already changed
    // Config, and only a call to RestoreDatabase brings the old stamp back.
    s.OpenDatabase = [this](const std::string& path, const std::string& stamp) {
      Config["Database/DBTable_Timestamp"] = stamp;
      if (OpenFails) throw std::runtime_error("bad file");
      Opened.push_back(path);
    };
    s.RestoreDatabase = [this](const std::string& stamp) { Config["Database/DBTable_Timestamp"] = stamp; };
    return s;
  }
};

TEST(Login, SignInOutcomes) {
  struct TCase { const char* Name; bool VersionOk; const char* Id; const char* Pin; bool WantClear; bool WantMenu;
                 const char* WantMessage; };
  // A refused database ends the attempt without a session and without a message from the
  // controller, and the false result tells the caller not to clear its boxes. A wrong PIN does ask
  // for clearing.
  const TCase cases[] = {
      {"signed in", true, "ADMIN", "1234", true, true, ""},
      {"wrong pin", true, "ADMIN", "9999", true, false, "Invalid Staff ID or PIN. Please try again."},
      {"database refused", false, "ADMIN", "1234", false, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSignIn s;
    s.VersionOk = c.VersionOk;
    EXPECT_EQ(s.Login.Login(c.Id, c.Pin), c.WantClear);
    EXPECT_EQ(!s.Sessions.empty(), c.WantMenu);
    const std::vector<std::string> wantCalls =
        c.WantMenu ? std::vector<std::string>{"MainMenu", "RefreshUnsync"} : std::vector<std::string>{};
    EXPECT_EQ(s.Main.Calls, wantCalls);
    EXPECT_EQ(s.Messages.empty() ? "" : s.Messages.front(), std::string(c.WantMessage));
  }
}

// The session has to start before the menu is shown. The exception is left to the caller, and
// Calls stays empty.
TEST(Login, SessionErrorPropagatesWithoutMainMenu) {
  TSignIn s;
  s.SessionFails = true;
  EXPECT_THROW(s.Login.Login("ADMIN", "1234"), std::runtime_error);
  EXPECT_TRUE(s.Main.Calls.empty());
}

TEST(Login, FailedDatabaseSwitchLeavesEverythingAsItWas) {
  TSignIn s;
  s.OpenFails = true;
  s.Login.SwitchDatabase();
  // The stamp went from 20260101000000 to 20260202000000 inside OpenDatabase and has to be back;
  // the path must not have been written at all.
  EXPECT_EQ(s.Config["Database/DBTable_Timestamp"], "20260101000000");
  EXPECT_EQ(s.Config["Database/DBPath"], "/data/Kassora-0001.FDB");
  ASSERT_EQ(s.Messages.size(), 1u);
  EXPECT_EQ(s.Messages[0],
            "Failed to open database. Possible reasons:\n- Wrong file format\n- Corrupted file\n- Firebird version mismatch");
  EXPECT_TRUE(s.Main.Calls.empty());

  // The same fixture tries again, so an earlier failure must not block a later switch. Data is
  // loaded before the checkout is reset, and the order is compared.
  s.OpenFails = false;
  s.Login.SwitchDatabase();
  EXPECT_EQ(s.Config["Database/DBPath"], "/data/Kassora-0002.FDB");
  EXPECT_EQ(s.Main.Calls, (std::vector<std::string>{"LoadData", "ResetCheckout"}));
}

TEST(Login, PictureSettingsAndCardPlacement) {
  TSignIn s;
  // Text that is not a number counts as no setting, not as 0.
  s.Config["Image/ImageSizeMode"] = "abc";
  EXPECT_FALSE(s.Login.ImageSizeMode().has_value());
  s.Login.SetImageSizeMode(3);
  EXPECT_EQ(s.Login.ImageSizeMode(), 3);

  EXPECT_TRUE(TLoginController::CardPlacement(1280, 720, 514, 720).ImageVisible);
  // One pixel below 1280 the picture goes and the card is centred with whole numbers: (1279 - 600)
  // / 2 = 339 and (700 - 688) / 2 = 6.
  const auto narrow = TLoginController::CardPlacement(1279, 700, 600, 688);
  EXPECT_FALSE(narrow.ImageVisible);
  EXPECT_EQ(narrow.Left, 339);
  EXPECT_EQ(narrow.Top, 6);
}

}  // namespace
