/*
 * Decides what a sign-in or a database switch does, reaching the database, settings and dialogs
 * through the functions in TLoginServices and the window through IMainWindow. A sign-in passes the
 * version check, authentication, session start and main menu in that order and goes no further
 * than the first that fails.
 */
#include "Login.Controller.h"

#include "MainWindow.Intf.h"

#include <charconv>

TLoginController::TLoginController(IMainWindow& mainWindow, TLoginServices services)
    : FMain(mainWindow), FServices(std::move(services)) {}

bool TLoginController::Login(const std::string& staffID, const std::string& pin) {
  if (FServices.CheckDatabaseVersion && !FServices.CheckDatabaseVersion()) return false;
  const std::optional<TLoginUser> user =
      FServices.AuthenticateUser ? FServices.AuthenticateUser(staffID, pin) : std::nullopt;
  // A wrong PIN also ends in true: the result tells the form to clear the PIN box, not that
  // someone is signed in.
  if (user) CompleteLogin(*user);
  else if (FServices.MessageDlg) FServices.MessageDlg("Invalid Staff ID or PIN. Please try again.", mtWarning, mbOK);
  return true;
}

void TLoginController::CompleteLogin(const TLoginUser& user) {
  // Comes first because it may throw, and the main menu must not appear without a session.
  if (FServices.StartSession) FServices.StartSession(user);
  FMain.ShowMainMenu();
  FMain.RefreshUnsyncStatus();
}

void TLoginController::SwitchDatabase() {
  if (!FServices.ChooseDatabase || !FServices.ReadConfig) return;
  // Read before the switch, since OpenDatabase stores the new stamp and the rollback needs the old
  // one.
  const std::string oldTimestamp = FServices.ReadConfig("Database", "DBTable_Timestamp");
  std::string path, timestamp;
  if (!FServices.ChooseDatabase(path, timestamp)) return;
  try {
    FServices.OpenDatabase(path, timestamp);
    // Inside the try, so a file that opens but whose data fails to load is rolled back too.
    FMain.LoadData();
  } catch (const std::exception&) {
    if (FServices.RestoreDatabase) FServices.RestoreDatabase(oldTimestamp);
    if (FServices.MessageDlg)
      FServices.MessageDlg("Failed to open database. Possible reasons:\n- Wrong file format\n- Corrupted file\n"
                           "- Firebird version mismatch",
                           mtError, mbOK);
    return;
  }
  // Reached only after open and load succeeded, so a failed switch leaves the stored path alone.
  if (FServices.WriteConfig) FServices.WriteConfig("Database", "DBPath", path);
  if (FServices.SetDBPath) FServices.SetDBPath(path);
  FMain.ResetCheckoutForDatabaseChange();
}

std::string TLoginController::LoginImage() const {
  return FServices.ReadConfig ? FServices.ReadConfig("Image", "LoginImage") : std::string();
}

std::optional<int> TLoginController::ImageSizeMode() const {
  const std::string text = FServices.ReadConfig ? FServices.ReadConfig("Image", "ImageSizeMode") : std::string();
  int mode = 0;
  // The whole text must be a number: "3" gives 3, "3x" gives nothing.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mode);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return mode;
}

void TLoginController::SetLoginImage(const std::string& path) {
  if (FServices.WriteConfig) FServices.WriteConfig("Image", "LoginImage", path);
}

void TLoginController::SetImageSizeMode(int mode) {
  if (FServices.WriteConfig) FServices.WriteConfig("Image", "ImageSizeMode", std::to_string(mode));
}

TLoginController::TCardPlacement TLoginController::CardPlacement(int clientWidth, int clientHeight, int cardWidth,
                                                                 int cardHeight) {
  // At 1280 wide a 514 card starts at 766; at 1000 by 700 a 600 by 688 card is placed at 200, 6.
  if (clientWidth >= 1280) return {true, clientWidth - cardWidth, 0};
  return {false, (clientWidth - cardWidth) / 2, (clientHeight - cardHeight) / 2};
}
