#pragma once

#include <PosDialogs.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class IMainWindow;

// The user row an authenticated sign-in yields.
struct TLoginUser {
  std::int64_t ID = 0;
  std::string Name;
  std::string Code;
  std::string Passwd;  // the stored password hash, handed to the session as it stands
};

struct TLoginServices {
  std::function<int(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons)> MessageDlg;
  // The database version check (may offer an upgrade); false: do not sign in. Throws for a
  // database newer than the program.
  std::function<bool()> CheckDatabaseVersion;
  // The user for a staff ID and PIN, or nothing.
  std::function<std::optional<TLoginUser>(const std::string& staffID, const std::string& pin)> AuthenticateUser;
  // Starts the session for the user, reloads the settings and loads the user's rights. Throws
  // when the session cannot start (no POS settings, ...).
  std::function<void(const TLoginUser& user)> StartSession;
  std::function<std::string(const std::string& section, const std::string& key)> ReadConfig;
  std::function<void(const std::string& section, const std::string& key, const std::string& value)> WriteConfig;
  // The database switching window: true with the chosen path and table time stamp.
  std::function<bool(std::string& path, std::string& timestamp)> ChooseDatabase;
  // Opens another database: stores the time stamp, reconnects, reloads the table names. Throws on
  // failure.
  std::function<void(const std::string& path, const std::string& timestamp)> OpenDatabase;
  // Back to the database in use before a failed switch, with its stored time stamp.
  std::function<void(const std::string& timestamp)> RestoreDatabase;
  // The session's database path after a successful switch.
  std::function<void(const std::string& path)> SetDBPath;
};

// Sign-in: database version first, then staff ID and PIN, then the session and the main menu.
class TLoginController {
public:
  TLoginController(IMainWindow& mainWindow, TLoginServices services);

  // The "Login " button or Enter in the PIN box. Returns whether the PIN box is to be cleared
  // (always, except when the database check stops or the session fails to start). Errors from the
  // session's start propagate to the caller.
  bool Login(const std::string& staffID, const std::string& pin);
  void CompleteLogin(const TLoginUser& user);

  // The settings gear: switch to another database file.
  void SwitchDatabase();

  // Picture settings of the left-hand image (section "Image").
  std::string LoginImage() const;
  // 2 proportional stretch, 3 fit; nothing when the stored value is not a number.
  std::optional<int> ImageSizeMode() const;
  void SetLoginImage(const std::string& path);
  void SetImageSizeMode(int mode);

  struct TCardPlacement {
    bool ImageVisible;  // wide: card on the right beside the picture
    int Left;
    int Top;
  };
  static TCardPlacement CardPlacement(int clientWidth, int clientHeight, int cardWidth, int cardHeight);

private:
  IMainWindow& FMain;
  TLoginServices FServices;
};
