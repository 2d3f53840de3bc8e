#pragma once

#include <Currency.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IMainWindow;

// What the main menu needs besides the main window: rights, the session's counter and layout, and
// the counter-opening windows of the counter subsystem.
struct TMainMenuServices {
  std::function<bool(const std::string& rightId)> CheckAccessRight;
  std::function<bool(const std::string& rightId)> HasRight;
  std::function<bool(const std::string& rightId)> RequestAuthorization;
  std::function<bool()> IsCounterOpen;
  std::function<std::int64_t()> CounterID;  // -1 when none
  // The counter-opening window; true when a counter was opened, with the amount typed (0 when not
  // a number) and whether the opening report is to be printed.
  std::function<bool(Currency& amount, bool& print)> OpenCounter;
  // The "Counter Opened" confirmation after a successful opening.
  std::function<void(Currency amount, bool print)> ShowCounterOpened;
  // Stores the chosen checkout layout and reloads the settings.
  std::function<void(int layout)> SaveScreenLayout;
  std::function<int()> ScreenLayout;
  // The configured backup drive and the session's list of attached removable drives.
  std::function<std::string()> USBPath;
  std::function<std::vector<std::string>*()> USBDrives;
};

// The main menu: nine tiles, each also reachable by its letter key, the counter badge of the
// checkout tile and the choice of checkout layout.
class TMainMenuController {
public:
  TMainMenuController(IMainWindow& mainWindow, TMainMenuServices services);

  void CheckOutClick();
  void TransactionClick();
  void CounterManagementClick();
  void PostingClick();
  void StockItemClick();
  void PromotionClick();
  void SettingClick();
  void LockCounterClick();
  void LogOutClick();

  // A letter key (upper or lower case) pressed on the menu; only without Shift, Ctrl, Alt and mouse
  // buttons. True when a tile's action ran.
  bool KeyDown(char letter, bool modifierOrButtonHeld);

  // The layout box changed to `index` by the user. The "System Settings" right is asked for once
  // per menu instance; a refusal stores nothing.
  void ScreenLayoutChanged(int index);

  void UpdateCounterStatus();
  bool CounterOpenBadge() const { return FOpenBadge; }
  const TMainMenuServices& Services() const { return FServices; }

  struct TGridPlacement {
    int Height;
    int Top;
    bool Compact;  // descriptions hidden
  };
  // The tile grid's height and top for the menu's client height.
  static TGridPlacement GridPlacement(int clientHeight);

private:
  IMainWindow& FMain;
  TMainMenuServices FServices;
  bool FHasRight = false;
  bool FOpenBadge = false;
};
