/*
 * Turns tile clicks and letter keys into calls on the main window, checking the user's rights
 * first where a module needs one. Keys run the same click methods as the tiles, so both meet the
 * same checks. FOpenBadge, refreshed by UpdateCounterStatus, decides whether a counter that
 * already has an ID leads on to checkout.
 */
#include "MainMenu.Controller.h"

#include "MainWindow.Intf.h"

#include <UserAccessRight.h>

#include <cctype>

TMainMenuController::TMainMenuController(IMainWindow& mainWindow, TMainMenuServices services)
    : FMain(mainWindow), FServices(std::move(services)) {}

namespace {
// An unset service counts as a refused right, so the module stays shut.
bool Call(const std::function<bool(const std::string&)>& f, const char* right) { return f && f(right); }
}  // namespace

void TMainMenuController::UpdateCounterStatus() { FOpenBadge = FServices.IsCounterOpen && FServices.IsCounterOpen(); }

// With a counter ID present the badge alone decides. With -1, or no CounterID service, the right
// is checked, then the counter is opened, confirmed and checkout shown; a refusal or a false from
// OpenCounter ends the click with the badge unchanged.
void TMainMenuController::CheckOutClick() {
  const std::int64_t counterID = FServices.CounterID ? FServices.CounterID() : -1;
  if (counterID != -1) {
    if (FOpenBadge) FMain.ShowCheckOut();
    return;
  }
  if (!Call(FServices.CheckAccessRight, RightId::OpenCounter)) return;
  Currency amount;
  bool print = false;
  if (!FServices.OpenCounter || !FServices.OpenCounter(amount, print)) return;
  FOpenBadge = true;
  if (FServices.ShowCounterOpened) FServices.ShowCounterOpened(amount, print);
  FMain.ShowCheckOut();
}

void TMainMenuController::TransactionClick() {
  if (Call(FServices.CheckAccessRight, RightId::ViewTransaction)) FMain.ShowTransaction();
}

void TMainMenuController::CounterManagementClick() {
  if (Call(FServices.CheckAccessRight, RightId::ViewCounterReport)) FMain.ShowCounterManagement();
}

void TMainMenuController::PostingClick() {
  if (Call(FServices.CheckAccessRight, RightId::PostToVendraAccounting)) FMain.ShowVendraPosting(0);
}

// Either right is enough; RequestAuthorization is called only when both HasRight tests fail.
void TMainMenuController::StockItemClick() {
  if (Call(FServices.HasRight, RightId::SearchItem) || Call(FServices.HasRight, RightId::PrintBarcode) ||
      Call(FServices.RequestAuthorization, RightId::SearchItem))
    FMain.ShowStockItem();
}

void TMainMenuController::PromotionClick() { FMain.ShowPromotion(); }
void TMainMenuController::SettingClick() { FMain.ShowSetting(); }
void TMainMenuController::LockCounterClick() { FMain.ShowLockCounter(); }
void TMainMenuController::LogOutClick() { FMain.ShowLogOut(); }

bool TMainMenuController::KeyDown(char letter, bool modifierOrButtonHeld) {
  if (modifierOrButtonHeld) return false;
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': CheckOutClick(); return true;
    case 'T': TransactionClick(); return true;
    case 'M': CounterManagementClick(); return true;
    case 'P': PostingClick(); return true;
    case 'I': StockItemClick(); return true;
    case 'R': PromotionClick(); return true;
    case 'S': SettingClick(); return true;
    case 'L': LockCounterClick(); return true;
    case 'O': LogOutClick(); return true;
    default: return false;
  }
}

void TMainMenuController::ScreenLayoutChanged(int index) {
  // FHasRight remembers a grant only, so after a refusal the next change asks again.
  if (!FHasRight && !Call(FServices.CheckAccessRight, RightId::SystemSettings)) return;
  FHasRight = true;
  if (FServices.SaveScreenLayout) FServices.SaveScreenLayout(index);
}

// Takes the client height less 200, holds it to 530..628 and centres it. 800 gives height 600 at
// top 100; 900 gives 700, cut to 628 at top 136; 700 gives 500, raised to 530 at top 85 and
// compact.
TMainMenuController::TGridPlacement TMainMenuController::GridPlacement(int clientHeight) {
  constexpr int MinHeight = 530, MaxHeight = 628;
  int h = clientHeight - 200;
  bool compact = false;
  if (h > MaxHeight) h = MaxHeight;
  if (h < MinHeight) {
    h = MinHeight;
    compact = true;
  }
  return {h, (clientHeight - h) / 2, compact};
}
