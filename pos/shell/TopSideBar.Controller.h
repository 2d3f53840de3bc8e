#pragma once

#include "MainWindow.Intf.h"
#include "ModuleRegistry.h"

#include <POSModels.h>
#include <PosDialogs.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ITransactionListModule;
class IPostingModule;
class ISettingsModule;
class ICheckoutModule;

// The company, outlet and terminal as the database has them.
struct TCompanyInfo {
  std::string CompanyName;
  std::string LocationCode;
  std::string LocationName;
  std::int64_t TerminalID = 0;
  std::string TerminalCode;
  std::string Logo;  // picture bytes; empty when none
};

// The texts the window shows for them.
struct TCompanyCaptions {
  std::string BasicInfo;    // "Company ( LOC - T01 )"
  std::string CompanyName;
  std::string Outlet;       // "Main Outlet (LOC)"
  std::string Terminal;     // "Terminal 1 (ID: T01)"
  std::string Logo;
};

// What the main window's controller needs of its window.
class IMainWindowView {
public:
  virtual ~IMainWindowView() = default;
  virtual bool ModuleExists(TModuleForm form) const = 0;
  virtual bool ModuleVisible(TModuleForm form) const = 0;
  // True when the module's subsystem is not in this build and a "not installed" window stands in.
  virtual bool ModuleIsPlaceholder(TModuleForm form) const = 0;
  // Creates the module window (registered factory or placeholder) and embeds it, hidden.
  virtual void CreateModule(TModuleForm form) = 0;
  virtual void ShowModuleForm(TModuleForm form) = 0;  // shows and raises it
  virtual void HideModuleForm(TModuleForm form) = 0;
  virtual void FreeModule(TModuleForm form) = 0;
  // Sign-in shows the company in the top bar; every other module the staff and module bar.
  virtual void SetLoginTopBar(bool login) = 0;
  virtual void SetUserName(const std::string& name) = 0;
  // Highlights the side-bar entry with that tag (-1: none).
  virtual void HighlightSideBar(int tag) = 0;
  virtual void EnterFullScreen() = 0;
  virtual void ExitFullScreen() = 0;
  virtual void CloseSideBar() = 0;
  // Runs the work after the current event has finished.
  virtual void Queue(std::function<void()> work) = 0;
  virtual void SetUnsyncIndicator(bool visible, const std::string& hint) = 0;
  // Hidden when `visible` is false; else the normal or the red (not found) drive picture.
  virtual void SetUSBIndicator(bool visible, bool found, const std::string& hint) = 0;
  // The module's optional face, when the module exists and has it.
  virtual ITransactionListModule* TransactionList() = 0;
  virtual IPostingModule* Posting() = 0;
  virtual ISettingsModule* Settings() = 0;
  virtual void ShowCompanyCaptions(const TCompanyCaptions& captions) = 0;
  virtual void SetLastSyncText(const std::string& text) = 0;
  // The checkout layout's face for refreshing it after a synchronisation, when it has one.
  virtual ICheckoutModule* CheckoutModule(TModuleForm form) = 0;
};

// The session, rights and dialogs the controller consults. Each is set by the program at start-up
// and by tests with fakes.
struct TMainWindowServices {
  std::function<int(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons)> MessageDlg;
  std::function<bool(const std::string& rightId)> CheckAccessRight;
  std::function<bool(const std::string& rightId)> HasRight;
  std::function<bool(const std::string& rightId)> RequestAuthorization;
  std::function<std::int64_t()> CounterID;  // -1 when no counter is open
  std::function<int()> ScreenLayout;       // 0..4
  std::function<bool()> FullScreenSetting;
  std::function<std::string()> UserName;
  std::function<bool()> ConfirmLogOut;     // the log-out window answered OK
  std::function<void()> EndSession;
  std::function<bool()> ConfirmClose;      // the close confirmation answered Yes
  std::function<void()> ReleaseCheckoutState;
  std::function<std::optional<TCompanyInfo>()> ReadCompanyInfo;  // nothing when no row exists
  std::function<int()> PendingEInvoiceCount;
  std::function<std::string()> USBPath;
  std::function<std::string()> USBName;
  std::function<std::vector<std::string>()> USBDrives;

  // Data synchronisation and what follows it.
  std::function<bool()> RunMetadataSync;          // true when a data package was imported
  std::function<TDateTime()> LocalNow;            // the program clock, local time
  std::function<void(const std::string& text)> StoreLastSync;
  std::function<void()> ReloadSession;            // session data and the signed-in user's rights
  std::function<bool()> UserStillExists;
  std::function<void()> ClearUserRights;
  std::function<void()> RefreshCheckoutState;
};

// Module switching of the main window: which module window is shown, which ones survive
// navigation, the Home and F11 keys, full screen, log-out and the close question.
class TTopSideBarController : public IMainWindow {
public:
  TTopSideBarController(IMainWindowView& view, TMainWindowServices services);

  // IMainWindow
  void ShowLogin() override;
  void ShowMainMenu() override;
  void ShowCheckOut() override;
  void ShowTransaction(const std::string& counterNo = {}, const std::string& docNo = {}, TDateTime startDate = {},
                       TDateTime endDate = {}) override;
  void ShowCounterManagement() override;
  void ShowVendraPosting(std::int64_t counterID = 0) override;
  void ShowStockItem() override;
  void ShowUserList() override;
  void ShowPromotion() override;
  void ShowSetting() override;
  void ShowLockCounter() override;
  void ShowLogOut() override;
  void BackPreviousForm() override;
  void LoadData() override;
  void ResetCheckoutForDatabaseChange() override;
  void RefreshUnsyncStatus() override;
  void UpdateUSBHint(const std::string& driveRoot) override;

  // Frees every module window except sign-in, the checkout layouts and the promotion list.
  void FreeModuleForms();
  // A side-bar entry by its tag (0 main menu ... 9 log out).
  void SidebarClick(int tag);
  void HomeClick();
  // The sync button: runs the data synchronisation and refreshes what depends on the data.
  void SyncClick();
  // Home and F11 (Qt key codes); other keys are ignored. Never consumes the key.
  void KeyDown(int key);
  // Whether the window may close (asks the user, unless AcceptClose came first).
  bool CloseQuery();
  // The next close goes ahead without asking, as after a Yes to the close confirmation.
  void AcceptClose() { FCloseAccepted = true; }

  static TCompanyCaptions CaptionsOf(const TCompanyInfo& info);
  // "17 Dec 2026 09:05:03", as the last synchronisation is shown and stored.
  static std::string LastSyncText(TDateTime local);

  TAppModule CurrentModule() const { return FCurrentModule; }
  TAppModule PreviousModule() const { return FPreviousModule; }
  std::optional<TModuleForm> CheckoutForm() const { return FCheckoutForm; }
  bool IsFullScreen() const { return FFullScreen; }
  bool HasChange() const { return FHasChange; }

  static constexpr TModuleForm FreedOnNavigation[] = {
      TModuleForm::mfMainMenu, TModuleForm::mfTransaction, TModuleForm::mfCounterManagement,
      TModuleForm::mfPosting,  TModuleForm::mfStockItem,   TModuleForm::mfUserList,
      TModuleForm::mfSetting,  TModuleForm::mfLockCounter};
  static constexpr TModuleForm CheckoutLayouts[] = {
      TModuleForm::mfClassicCheckout, TModuleForm::mfNumpadCheckout, TModuleForm::mfCatalogueCheckout,
      TModuleForm::mfSimpleTouchCheckout, TModuleForm::mfTouchCheckout};

private:
  void ShowModule(TModuleForm form, TAppModule module);
  void HideModules();
  // Ends the session, frees the windows FreeModuleForms frees and shows sign-in.
  void SignOut();
  void EnterFullScreen();
  void ExitFullScreen();
  int SideBarTag(TAppModule module) const;

  IMainWindowView& FView;
  TMainWindowServices FServices;
  bool FCloseAccepted = false;
  TAppModule FCurrentModule = TAppModule::amLogin;
  TAppModule FPreviousModule = TAppModule::amLogin;
  std::optional<TModuleForm> FCheckoutForm;
  bool FFullScreen = false;
  bool FHasChange = false;
};
