/*
 * Decides which module window is in front and what the side bar, Home, F11, synchronisation and
 * signing out do, acting through the view and a set of services. Each change of module ends in
 * ShowModule, which records the module that later decisions depend on. Navigation from the side
 * bar or Home first frees windows of the module before, while locking keeps them so that unlocking
 * can return. Services are tested before they are called, so an empty one has a fixed fallback.
 */
#include "TopSideBar.Controller.h"

#include "ModuleInterfaces.h"

#include <UserAccessRight.h>

#include <Qt>

#include <algorithm>
#include <cstdio>

TTopSideBarController::TTopSideBarController(IMainWindowView& view, TMainWindowServices services)
    : FView(view), FServices(std::move(services)) {}

void TTopSideBarController::HideModules() {
  for (int i = 0; i < ModuleFormCount; ++i)
    if (FView.ModuleExists(TModuleForm(i))) FView.HideModuleForm(TModuleForm(i));
}

// `form` is the window to show and `module` is what it counts as. The two differ for the lock
// screen, which passes the current module, so that the side bar highlight stays where it was.
void TTopSideBarController::ShowModule(TModuleForm form, TAppModule module) {
  HideModules();
  if (!FView.ModuleExists(form)) FView.CreateModule(form);
  FView.ShowModuleForm(form);
  FView.SetLoginTopBar(false);
  // Read once, so that leaving and entering full screen in this call follow the same answer.
  const bool fullScreenSetting = FServices.FullScreenSetting && FServices.FullScreenSetting();
  // Has to come before FCurrentModule is overwritten, since it asks what is being left. Locking
  // from the checkout leaves full screen here and enters it again below, because the module stays
  // amCheckOut.
  if (FCurrentModule == TAppModule::amCheckOut && fullScreenSetting) ExitFullScreen();
  FCurrentModule = module;
  // The sign-in bar was switched off above for whatever module comes, and only the sign-in window
  // turns it on again.
  if (form == TModuleForm::mfLogin) FView.SetLoginTopBar(true);
  FView.SetUserName(FServices.UserName ? FServices.UserName() : std::string());
  FView.HighlightSideBar(SideBarTag(FCurrentModule));
  if (module == TAppModule::amCheckOut && fullScreenSetting) EnterFullScreen();
}

// The numbers are the tags SidebarClick handles, so both must change together. Modules not listed,
// such as the main menu and the promotion list, give -1.
int TTopSideBarController::SideBarTag(TAppModule module) const {
  switch (module) {
    case TAppModule::amCheckOut: return 1;
    case TAppModule::amTransaction: return 2;
    case TAppModule::amCounterManagement: return 3;
    case TAppModule::amVendraPosting: return 4;
    case TAppModule::amStockITem: return 5;
    case TAppModule::amUserlist: return 6;
    case TAppModule::amSetting: return 7;
    default: return -1;
  }
}

void TTopSideBarController::ShowLogin() {
  FView.SetUnsyncIndicator(false, {});
  ShowModule(TModuleForm::mfLogin, TAppModule::amLogin);
}

void TTopSideBarController::ShowMainMenu() { ShowModule(TModuleForm::mfMainMenu, TAppModule::amMainMenu); }

void TTopSideBarController::ShowCheckOut() {
  const int layout = FServices.ScreenLayout ? FServices.ScreenLayout() : 0;
  // The number is an index into CheckoutLayouts, 0 when the service is empty; one outside the
  // table leaves the window in front unchanged.
  if (layout < 0 || layout >= int(std::size(CheckoutLayouts))) return;
  const TModuleForm form = CheckoutLayouts[layout];
  ShowModule(form, TAppModule::amCheckOut);
  // Remembered beyond the visit, so that SyncClick can find this window while another module is in
  // front.
  FCheckoutForm = form;
}

void TTopSideBarController::ShowTransaction(const std::string& counterNo, const std::string& docNo,
                                            TDateTime startDate, TDateTime endDate) {
  ShowModule(TModuleForm::mfTransaction, TAppModule::amTransaction);
  ITransactionListModule* list = FView.TransactionList();
  // The window is already showing at this point; without a list interface it gets neither filters
  // nor dates.
  if (!list) return;
  if (!counterNo.empty() || !docNo.empty()) {
    const TDateTime zero{};
    // A zero end date means a single day: a start of 5 May without an end filters from 5 May to 5
    // May.
    list->SetFilters(counterNo, docNo, startDate, endDate != zero ? endDate : startDate);
  }
  // Runs with or without filters, and after them when they are given.
  list->InitializeDate();
}

void TTopSideBarController::ShowCounterManagement() {
  ShowModule(TModuleForm::mfCounterManagement, TAppModule::amCounterManagement);
}

void TTopSideBarController::ShowVendraPosting(std::int64_t counterID) {
  ShowModule(TModuleForm::mfPosting, TAppModule::amVendraPosting);
  // Zero, as passed by the side bar, applies no counter filter.
  if (counterID > 0)
    if (IPostingModule* posting = FView.Posting()) posting->FilterByCounter(counterID);
}

void TTopSideBarController::ShowStockItem() { ShowModule(TModuleForm::mfStockItem, TAppModule::amStockITem); }
void TTopSideBarController::ShowUserList() { ShowModule(TModuleForm::mfUserList, TAppModule::amUserlist); }
void TTopSideBarController::ShowPromotion() { ShowModule(TModuleForm::mfPromotion, TAppModule::amPromotion); }

void TTopSideBarController::ShowSetting() {
  ShowModule(TModuleForm::mfSetting, TAppModule::amSetting);
  // Set after ShowModule, because the settings window may only have been created there. The
  // callback holds `this`, so it must not be called after the controller is gone.
  if (ISettingsModule* settings = FView.Settings())
    settings->OnChildValueChanged = [this](bool hasChange) { FHasChange = hasChange; };
  // Clears a change noted on an earlier visit, which would otherwise make HomeClick ask about a
  // page just opened.
  FHasChange = false;
}

void TTopSideBarController::ShowLockCounter() {
  // The lock screen keeps the current module, so unlocking can go back to it.
  ShowModule(TModuleForm::mfLockCounter, FCurrentModule);
  // ShowModule was handed the current module and so left it unchanged; this is the one
  // BackPreviousForm returns to.
  FPreviousModule = FCurrentModule;
}

void TTopSideBarController::ShowLogOut() {
  if (FServices.ConfirmLogOut && FServices.ConfirmLogOut()) SignOut();
}

void TTopSideBarController::SignOut() {
  // The session ends first, because ShowLogin leads to ShowModule, which asks for the user name
  // again.
  if (FServices.EndSession) FServices.EndSession();
  // The next user starts with fresh module windows: a window kept from this session would carry its
  // state over, such as the main menu's "System Settings" granted once for the life of the window.
  FreeModuleForms();
  ShowLogin();
}

// Goes by the module recorded at locking and opens it through its usual method. Transactions and
// posting get no filter arguments here, so an earlier filter is not passed again.
void TTopSideBarController::BackPreviousForm() {
  switch (FPreviousModule) {
    case TAppModule::amCheckOut: ShowCheckOut(); break;
    case TAppModule::amTransaction: ShowTransaction(); break;
    case TAppModule::amCounterManagement: ShowCounterManagement(); break;
    case TAppModule::amVendraPosting: ShowVendraPosting(0); break;
    case TAppModule::amStockITem: ShowStockItem(); break;
    case TAppModule::amUserlist: ShowUserList(); break;
    case TAppModule::amSetting: ShowSetting(); break;
    // The main menu, and any module without a way back of its own (the promotion list, sign-in),
    // so that an unlock never leaves the lock screen standing.
    default: ShowMainMenu(); break;
  }
}

// With company "Shop", location code "L1", terminal code "T2" and terminal ID 3, BasicInfo becomes
// "Shop ( L1 - T2 )" and Terminal becomes "Terminal 3 (ID: T2)".
TCompanyCaptions TTopSideBarController::CaptionsOf(const TCompanyInfo& info) {
  TCompanyCaptions c;
  c.BasicInfo = info.CompanyName + " ( " + info.LocationCode + " - " + info.TerminalCode + " )";
  c.CompanyName = info.CompanyName;
  c.Outlet = info.LocationName + " (" + info.LocationCode + ")";
  c.Terminal = "Terminal " + std::to_string(info.TerminalID) + " (ID: " + info.TerminalCode + ")";
  c.Logo = info.Logo;
  return c;
}

void TTopSideBarController::LoadData() {
  if (!FServices.ReadCompanyInfo) return;
  // When nothing could be read, the captions on screen stay as they are.
  if (const std::optional<TCompanyInfo> info = FServices.ReadCompanyInfo()) FView.ShowCompanyCaptions(CaptionsOf(*info));
}

void TTopSideBarController::ResetCheckoutForDatabaseChange() {
  // Forgotten first, so that F11 and synchronisation no longer refer to a window about to be
  // freed.
  FCheckoutForm.reset();
  for (TModuleForm form : CheckoutLayouts)
    if (FView.ModuleExists(form)) FView.FreeModule(form);
  // Released after the windows, so that no checkout window in the table is left when its state
  // goes.
  if (FServices.ReleaseCheckoutState) FServices.ReleaseCheckoutState();
}

void TTopSideBarController::RefreshUnsyncStatus() {
  const int count = FServices.PendingEInvoiceCount ? FServices.PendingEInvoiceCount() : 0;
  if (count > 0) {
    // Large enough for the text with a ten-digit count.
    char hint[64];
    std::snprintf(hint, sizeof hint, "%d Pending E-Invoice Requests", count);
    FView.SetUnsyncIndicator(true, hint);
  } else {
    FView.SetUnsyncIndicator(false, {});
  }
}

// Without a configured path the indicator is switched off. Otherwise it is on, and the hint tells
// whether the drive is present: name "Stick" and path "/media/a" give "Stick: (/media/a)", with "
// is not found" added when it is missing.
void TTopSideBarController::UpdateUSBHint(const std::string& driveRoot) {
  const std::string path = FServices.USBPath ? FServices.USBPath() : std::string();
  if (path.empty()) {
    FView.SetUSBIndicator(false, false, {});
    return;
  }
  const std::string name = FServices.USBName ? FServices.USBName() : std::string();
  const std::vector<std::string> drives = FServices.USBDrives ? FServices.USBDrives() : std::vector<std::string>{};
  // The root must equal a listed drive exactly; "/media/a/" does not match "/media/a".
  const bool found = std::find(drives.begin(), drives.end(), driveRoot) != drives.end();
  FView.SetUSBIndicator(true, found, found ? name + ": (" + path + ")" : name + ": (" + path + ") is not found");
}

// Frees the windows instead of hiding them, so the next visit creates them anew. Callers do this
// after their checks have passed and before the next module is shown.
void TTopSideBarController::FreeModuleForms() {
  for (TModuleForm form : FreedOnNavigation)
    if (FView.ModuleExists(form)) FView.FreeModule(form);
}

// Leaving the switch with break closes the side bar, also when the module is already open or a
// right is refused; a return keeps it open. For the guarded modules the windows are freed once the
// checks pass, so a refusal leaves the current window as it was.
void TTopSideBarController::SidebarClick(int tag) {
  auto isCurrent = [this](TAppModule m) { return FCurrentModule == m; };
  // An empty service counts as a refusal.
  auto check = [this](const char* right) { return FServices.CheckAccessRight && FServices.CheckAccessRight(right); };
  switch (tag) {
    case 0:
      FreeModuleForms();
      ShowMainMenu();
      break;
    case 1:
      if (isCurrent(TAppModule::amCheckOut)) break;
      // A counter ID of -1 means that no counter is open, and the checkout stays shut until one
      // is.
      if (FServices.CounterID && FServices.CounterID() == -1) {
        if (FServices.MessageDlg) FServices.MessageDlg("Please open counter first.", mtWarning, mbOK);
        return;  // the side bar stays open
      }
      FreeModuleForms();
      ShowCheckOut();
      break;
    case 2:
      if (!isCurrent(TAppModule::amTransaction) && check(RightId::ViewTransaction)) {
        FreeModuleForms();
        ShowTransaction();
      }
      break;
    case 3:
      if (!isCurrent(TAppModule::amCounterManagement) && check(RightId::ViewCounterReport)) {
        FreeModuleForms();
        ShowCounterManagement();
      }
      break;
    case 4:
      if (!isCurrent(TAppModule::amVendraPosting) && check(RightId::PostToVendraAccounting)) {
        FreeModuleForms();
        ShowVendraPosting(0);
      }
      break;
    case 5:
      if (!isCurrent(TAppModule::amStockITem)) {
        // Either right is enough, and both are tried before authorisation is requested, so a user
        // who may only print barcodes is not asked for SearchItem.
        const bool holds = FServices.HasRight &&
                           (FServices.HasRight(RightId::SearchItem) || FServices.HasRight(RightId::PrintBarcode));
        if (holds || (FServices.RequestAuthorization && FServices.RequestAuthorization(RightId::SearchItem))) {
          FreeModuleForms();
          ShowStockItem();
        }
      }
      break;
    case 6:
      if (!isCurrent(TAppModule::amUserlist)) {
        FreeModuleForms();
        ShowUserList();
      }
      break;
    case 7:
      if (!isCurrent(TAppModule::amSetting)) {
        FreeModuleForms();
        ShowSetting();
      }
      break;
    // No windows are freed here, so the one being used keeps its contents and unlocking shows it
    // again.
    case 8: ShowLockCounter(); break;
    case 9: ShowLogOut(); break;
    default: break;
  }
  FView.CloseSideBar();
}

void TTopSideBarController::HomeClick() {
  // FHasChange counts only while the settings are the current module, and any answer but Yes stays
  // on the page.
  if (FCurrentModule == TAppModule::amSetting && FHasChange && FServices.MessageDlg &&
      FServices.MessageDlg("There are unsaved changes. Discard changes and exit?", mtWarning, mbYes | mbNo) != mrYes)
    return;
  auto visible = [this](TModuleForm f) { return FView.ModuleExists(f) && FView.ModuleVisible(f); };
  // Only a real lock screen holds on to Home; its "not installed" stand-in is left like any other.
  const bool locked = visible(TModuleForm::mfLockCounter) && !FView.ModuleIsPlaceholder(TModuleForm::mfLockCounter);
  // Home must not lead out of the sign-in window or a real lock screen, and on the main menu there
  // is nowhere to go.
  if (locked || visible(TModuleForm::mfLogin) || visible(TModuleForm::mfMainMenu)) return;
  // Queued: the click or key event that got here must finish before its window is freed.
  FView.Queue([this] {
    FreeModuleForms();
    ShowMainMenu();
  });
}

void TTopSideBarController::KeyDown(int key) {
  if (key == Qt::Key_Home) {
    HomeClick();
  } else if (key == Qt::Key_F11) {
    const bool fullScreenSetting = FServices.FullScreenSetting && FServices.FullScreenSetting();
    // While the checkout is in front and the setting is on, ShowModule governs full screen and F11
    // has no effect.
    if (FCheckoutForm && FView.ModuleExists(*FCheckoutForm) && FView.ModuleVisible(*FCheckoutForm) && fullScreenSetting)
      return;
    if (FFullScreen) ExitFullScreen();
    else EnterFullScreen();
  }
}

// Splits the time at midnight into a date and a time of day, dropping fractions of a second: 5
// March 2024, 9:07:03 gives "05 Mar 2024 09:07:03".
std::string TTopSideBarController::LastSyncText(TDateTime local) {
  using namespace std::chrono;
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{floor<seconds>(local - day)};
  char text[40];
  // Months count from 1 and the table from 0, hence the subtraction.
  std::snprintf(text, sizeof text, "%02u %s %04d %02d:%02d:%02d", unsigned(ymd.day()), Months[unsigned(ymd.month()) - 1],
                int(ymd.year()), int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
  return text;
}

void TTopSideBarController::SyncClick() {
  // Taken before the synchronisation runs, so the label shows when it began and not when it ended.
  const TDateTime now = FServices.LocalNow ? FServices.LocalNow() : LocalNow();
  const std::string usbPath = FServices.USBPath ? FServices.USBPath() : std::string();
  if (!usbPath.empty()) UpdateUSBHint(usbPath);
  // A failed run leaves the last sync text, the captions and the session untouched.
  if (FServices.RunMetadataSync && FServices.RunMetadataSync()) {
    const std::string text = LastSyncText(now);
    FView.SetLastSyncText("Last Sync: " + text);
    if (FServices.StoreLastSync) FServices.StoreLastSync(text);
    LoadData();
    if (FServices.ReloadSession) FServices.ReloadSession();
    RefreshUnsyncStatus();
    // The new data may no longer contain the signed-in user, so this is asked after the reload; on
    // the sign-in window the question is skipped.
    if (FCurrentModule != TAppModule::amLogin && FServices.UserStillExists && !FServices.UserStillExists()) {
      if (FServices.MessageDlg)
        FServices.MessageDlg("User was not found or LoginID was invalid. Please login again.", mtWarning, mbOK);
      // The rights go before SignOut brings up the sign-in window.
      if (FServices.ClearUserRights) FServices.ClearUserRights();
      SignOut();
    }
  }
  // The open checkout follows the new data whether or not the synchronisation succeeded.
  if (FCheckoutForm && FView.ModuleExists(*FCheckoutForm)) {
    // The state is refreshed before the window is rebuilt from it. The test above asks whether the
    // window still exists because signing out may have freed it.
    if (FServices.RefreshCheckoutState) FServices.RefreshCheckoutState();
    if (ICheckoutModule* checkout = FView.CheckoutModule(*FCheckoutForm)) {
      // The window is built first, then its payment buttons and document number, and the cart
      // items are put back last.
      checkout->BuildUI();
      checkout->UI_CreatePaymentButton();
      checkout->UI_UpdateDocNo();
      checkout->Cart_ReaddItemAfterSync();
    }
  }
}

bool TTopSideBarController::CloseQuery() {
  // Once closing has been accepted the question is not asked again; without a ConfirmClose
  // service, closing is refused until then.
  return FCloseAccepted || (FServices.ConfirmClose && FServices.ConfirmClose());
}

void TTopSideBarController::EnterFullScreen() {
  FView.EnterFullScreen();
  // Kept in step with the view, because F11 chooses its direction from this flag.
  FFullScreen = true;
}

void TTopSideBarController::ExitFullScreen() {
  FView.ExitFullScreen();
  FFullScreen = false;
}
