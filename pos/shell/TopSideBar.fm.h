#pragma once

#include "BackgroundTasks.h"
#include "Clock.Controller.h"
#include "TopSideBar.Controller.h"

#include <BaseForm.h>

#include <QPointer>

#include <array>
#include <memory>
#include <optional>

class IDriveSource;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QStackedWidget;
class TUSBDetector;

struct TMainWindowOptions {
  TMainWindowServices Services;
  // Default: the real tick counter, network probe and background threads.
  std::optional<TClockServices> Clock;
  // Default: the system's removable drives.
  std::shared_ptr<IDriveSource> Drives;
  std::string Version;                   // shown as "Version ..."
  std::function<std::string()> LastSync; // the stored "Last Sync" text, "" when none
  // Called with each removable drive that is plugged in or removed (root, volume name / "").
  std::function<void(const std::string& root, const std::string& volume)> OnDriveInserted;
  std::function<void(const std::string& root)> OnDriveRemoved;
  // Runs after each clock tick with the program clock's new reading.
  std::function<void()> OnClockTick;
  // Resends the pending e-invoice requests: progress (current from 1, total, document number)
  // after each, completion with true when all were sent. Without it the indicator only informs.
  std::function<void(std::function<void(int, int, const std::string&)> progress, std::function<void(bool)> complete)>
      ResendPendingEInvoices;
};

// The application's main window: top bar, one module window at a time in the content panel, side
// bar and bottom bar with date, time and online state. The logic is TTopSideBarController.
class TfrmTopSideBar : public TBaseForm, public IMainWindowView {
public:
  explicit TfrmTopSideBar(TMainWindowOptions options);
  ~TfrmTopSideBar() override;

  TTopSideBarController& Controller() { return FController; }
  IMainWindow& MainWindow() { return FController; }
  TClockController& Clock() { return *FClock; }
  // The module window in a slot, or none.
  TBaseForm* Module(TModuleForm form) const { return FModules[int(form)]; }

  // IMainWindowView
  bool ModuleExists(TModuleForm form) const override;
  bool ModuleVisible(TModuleForm form) const override;
  bool ModuleIsPlaceholder(TModuleForm form) const override;
  void CreateModule(TModuleForm form) override;
  void ShowModuleForm(TModuleForm form) override;
  void HideModuleForm(TModuleForm form) override;
  void FreeModule(TModuleForm form) override;
  void SetLoginTopBar(bool login) override;
  void SetUserName(const std::string& name) override;
  void HighlightSideBar(int tag) override;
  void EnterFullScreen() override;
  void ExitFullScreen() override;
  void CloseSideBar() override;
  void Queue(std::function<void()> work) override;
  void SetUnsyncIndicator(bool visible, const std::string& hint) override;
  void SetUSBIndicator(bool visible, bool found, const std::string& hint) override;
  ITransactionListModule* TransactionList() override;
  IPostingModule* Posting() override;
  ISettingsModule* Settings() override;
  void ShowCompanyCaptions(const TCompanyCaptions& captions) override;
  void SetLastSyncText(const std::string& text) override;
  ICheckoutModule* CheckoutModule(TModuleForm form) override;

  QLabel* lblDate = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* shpOnlineDot = nullptr;
  QLabel* lblCompanyName = nullptr;
  QLabel* lblStaffName = nullptr;
  QLabel* lblBasicInfo = nullptr;
  QLabel* lblLastSyncTime = nullptr;
  QLabel* lblVersion2 = nullptr;
  QToolButton* imgHome = nullptr;
  QToolButton* imgUSB = nullptr;
  QToolButton* imgUnsync = nullptr;
  QFrame* svSideBar = nullptr;
  QTimer* tmrTime = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override {}  // Esc never closes the main window

private:
  void BuildTopBar(QWidget* bar);
  void BuildBottomBar(QWidget* bar);
  void BuildSideBar();
  void ToggleSideBar();
  void ShowTime(TDateTime local);
  void ShowOnline(bool online);
  void UnsyncClick();

  TMainWindowOptions FOptions;
  TTopSideBarController FController;
  TBackgroundTasks FTasks;
  std::unique_ptr<TClockController> FClock;
  std::unique_ptr<TUSBDetector> FDetector;
  std::array<QPointer<TBaseForm>, ModuleFormCount> FModules{};
  std::vector<std::pair<int, QPushButton*>> FPanelList;
  QWidget* pnlMain = nullptr;
  QStackedWidget* cpnlTopBarLeft = nullptr;
  QLabel* imgCompanyLogo = nullptr;
  QLabel* lblUser = nullptr;
  QLabel* lblTerminal = nullptr;
  QLabel* lblOutlet = nullptr;
  bool FClockStarted = false;
};
