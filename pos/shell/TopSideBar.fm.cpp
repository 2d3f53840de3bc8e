/*
 * Builds the main window and acts as the view that the controller drives: a top bar, a panel that
 * embeds the module windows, a bottom bar and a side bar floating over the panel. Clicks, the Home
 * and F11 keys and close requests go to FController, which works back through the view methods
 * here on the module windows held in FModules, one slot per TModuleForm. A timer started at the
 * first show keeps the clock and online labels current, and drive changes are passed on to the
 * callbacks in FOptions. The widgets must exist before the controller is first called, because it
 * reaches them through this window.
 */
#include "TopSideBar.fm.h"

#include "ModuleInterfaces.h"
#include "ModulePlaceholder.h"
#include "USBDetector.h"

#include <AppClock.h>
#include <AppColor.h>
#include <ImageResources.h>
#include <MainForm.h>
#include <NetworkTime.h>
#include <ProgressScreen.fm.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Plain text is forced because QLabel would otherwise guess the format, and a company or user name
// containing markup would be rendered instead of shown as typed.
QLabel* Text(QWidget* parent, const QString& text, const char* style = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (style) label->setStyleSheet(style);
  return label;
}

QToolButton* IconButton(QWidget* parent, const char* image, int size = 22) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(size, size));
  button->setStyleSheet("QToolButton { border: none; border-radius: 8px; padding: 5px; }"
                        "QToolButton:hover { background: #EEF0F4; }");
  LoadImageResource(button, image);
  return button;
}

// The locale's time format with seconds, without the zone that a long format adds.
QString TimeFormat() {
  // The seconds go straight after the last "mm", so "HH:mm" becomes "HH:mm:ss" and "h:mm AP"
  // becomes "h:mm:ss AP". A format that already has seconds, or has no "mm", is returned
  // unchanged.
  QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  if (!format.contains('s')) {
    const int minutes = format.lastIndexOf("mm");
    if (minutes >= 0) format.insert(minutes + 2, ":ss");
  }
  return format;
}

QDateTime ToQt(TDateTime local) {
  using namespace std::chrono;
  // floor rounds towards the past even for times before 1970, so the remainder is always between
  // zero and one day and gives a valid QTime. The fraction of a second is dropped.
  const auto days = floor<std::chrono::days>(local);
  const year_month_day ymd{days};
  const hh_mm_ss<milliseconds> time{duration_cast<milliseconds>(local - days)};
  return QDateTime(QDate(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())),
                   QTime(int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count())));
}

// Elapsed time comes from the steady clock, which does not jump when the system time is changed.
// The lambdas keep a reference to tasks, and a running probe keeps a pointer to its cancel flag,
// so tasks must outlive the clock built from these services.
TClockServices RealClock(TBackgroundTasks& tasks) {
  return {[] {
            return std::uint64_t(duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
          },
          [&tasks] {
            TNetworkTimeOptions options = TAppClock::ProbeOptions();
            options.Cancel = &tasks.Cancelled();
            return GetNetworkTime(options);
          },
          [] { return UtcNow(); },
          [&tasks](std::function<void()> work) { tasks.Run(std::move(work)); },
          [](std::function<void()> work) { PostToUiThread(std::move(work)); }};
}

}  // namespace

// Members are initialised in the order the class declares them, so FOptions must stay declared
// ahead of FController, which takes its services from it. The controller gets its own copy, which
// leaves FOptions.Services usable for the drive path below.
TfrmTopSideBar::TfrmTopSideBar(TMainWindowOptions options)
    : FOptions(std::move(options)), FController(*this, FOptions.Services) {
  setObjectName("frmTopSideBar");
  setWindowTitle("Kassora System");
  setWindowFlags(Qt::Window);
  setMinimumSize(1024, 768);
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so. The #name selectors keep each rule from spreading to the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#frmTopSideBar { background: %1; }").arg(ColorText(TAppColor::SurfaceMuted)));
  SetApplicationMainForm(this);

  auto* topBar = new QWidget(this);
  topBar->setObjectName("cpnlTopBar");
  topBar->setAttribute(Qt::WA_StyledBackground);
  topBar->setFixedHeight(52);
  topBar->setStyleSheet(QString("#cpnlTopBar { background: white; border-bottom: 1px solid %1; }").arg(ColorText(TAppColor::Border)));
  BuildTopBar(topBar);

  pnlMain = new QWidget(this);
  pnlMain->setObjectName("pnlMain");
  auto* modules = new QVBoxLayout(pnlMain);
  modules->setContentsMargins(0, 0, 0, 0);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("cpnlBottom");
  bottom->setAttribute(Qt::WA_StyledBackground);
  bottom->setFixedHeight(34);
  bottom->setStyleSheet(QString("#cpnlBottom { background: white; border-top: 1px solid %1; }").arg(ColorText(TAppColor::Border)));
  BuildBottomBar(bottom);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(topBar);
  // The stretch of 1 gives the module panel all the height the two fixed bars leave. The side bar
  // is built next without joining this layout, so opening it covers the modules instead of
  // squeezing them.
  layout->addWidget(pnlMain, 1);
  layout->addWidget(bottom);
  BuildSideBar();

  // Ten ticks a second let the displayed second change with little delay. The timer is only
  // prepared here; showEvent starts it.
  tmrTime = new QTimer(this);
  tmrTime->setInterval(100);
  // Clock services given in the options replace the real ones, so the window can run on a
  // controlled clock without network probes.
  FClock = std::make_unique<TClockController>(FOptions.Clock ? *FOptions.Clock : RealClock(FTasks));
  FClock->OnTime = [this](TDateTime local) { ShowTime(local); };
  FClock->OnStatusChanged = [this](bool online) { ShowOnline(online); };
  // The clock is advanced first, so OnClockTick already works with the time of this tick.
  connect(tmrTime, &QTimer::timeout, this, [this] {
    FClock->Tick();
    if (FOptions.OnClockTick) FOptions.OnClockTick();
  });

  // Drives: the watcher feeds the session's list for the backup-drive indicator.
  FDetector = std::make_unique<TUSBDetector>(true, FOptions.Drives ? FOptions.Drives : SystemDriveSource());
  FDetector->OnInsert = [this](const std::string& root, const std::string& volume) {
    if (FOptions.OnDriveInserted) FOptions.OnDriveInserted(root, volume);
  };
  FDetector->OnRemove = [this](const std::string& root) {
    if (FOptions.OnDriveRemoved) FOptions.OnDriveRemoved(root);
  };
  std::vector<std::string> drives;
  FDetector->ScanAvailableDrives(&drives);

  // Installed on the application, the filter sees the events of every widget, whichever has the
  // focus; eventFilter then narrows them down to this window.
  qApp->installEventFilter(this);
  // The drive indicator starts hidden, and the controller is asked to look at it only when a
  // backup path is configured.
  SetUSBIndicator(false, false, {});
  const std::string usbPath = FOptions.Services.USBPath ? FOptions.Services.USBPath() : std::string();
  if (!usbPath.empty()) FController.UpdateUSBHint(usbPath);
  lblVersion2->setText(QString::fromStdString("Version " + FOptions.Version));
  // These two come last because the controller fills labels and embeds the sign-in module through
  // this window, so the bars and pnlMain have to be there.
  FController.LoadData();
  FController.ShowLogin();
}

TfrmTopSideBar::~TfrmTopSideBar() {
  // The filter comes off first, so no event is handed to this window while its members are being
  // destroyed.
  qApp->removeEventFilter(this);
  tmrTime->stop();
  // The clock is dropped before the members are destroyed in turn, since its callbacks hold this
  // window and its real services refer to FTasks.
  FClock.reset();
  // Cleared only while it still points here, so that a main form registered later is left in
  // place.
  if (ApplicationMainForm() == this) SetApplicationMainForm(nullptr);
}

void TfrmTopSideBar::BuildTopBar(QWidget* bar) {
  cpnlTopBarLeft = new QStackedWidget(bar);

  auto* loginCard = new QWidget(cpnlTopBarLeft);
  imgCompanyLogo = new QLabel(loginCard);
  // The built-in logo stands until ShowCompanyCaptions gets a readable company picture; without
  // the resource the label stays blank.
  imgCompanyLogo->setPixmap(ImageExists("Kassora") ? ImagePixmap("Kassora", QSize(126, 32)) : QPixmap());
  lblCompanyName = Text(loginCard, "", "font-size: 12pt; font-weight: 600; color: #32303C;");
  auto* login = new QHBoxLayout(loginCard);
  login->setContentsMargins(16, 0, 0, 0);
  login->setSpacing(14);
  login->addWidget(imgCompanyLogo);
  login->addWidget(lblCompanyName);
  login->addStretch();

  auto* mainCard = new QWidget(cpnlTopBarLeft);
  auto* menu = IconButton(mainCard, "MENU");
  menu->hide();  // the side bar is opened from the company logo only
  connect(menu, &QToolButton::clicked, this, [this] { ToggleSideBar(); });
  imgHome = IconButton(mainCard, "HOME");
  imgHome->setToolTip("Home");
  connect(imgHome, &QToolButton::clicked, this, [this] { FController.HomeClick(); });
  auto* staff = new QLabel(mainCard);
  staff->setFixedSize(28, 28);
  LoadImageResource(staff, "STAFF");
  lblStaffName = Text(mainCard, "", "font-weight: 600; color: #32303C;");
  auto* divider = new QFrame(mainCard);
  divider->setFixedSize(1, 24);
  divider->setStyleSheet(QString("background: %1;").arg(ColorText(TAppColor::Border)));
  lblBasicInfo = Text(mainCard, "", "color: #71717A;");
  auto* main = new QHBoxLayout(mainCard);
  main->setContentsMargins(12, 0, 0, 0);
  main->setSpacing(8);
  main->addWidget(menu);
  main->addWidget(imgHome);
  main->addWidget(divider);
  main->addSpacing(6);
  main->addWidget(staff);
  main->addWidget(lblStaffName);
  main->addSpacing(10);
  main->addWidget(lblBasicInfo);
  main->addStretch();
  // The order of these two calls sets the page numbers SetLoginTopBar relies on: 0 for the sign-in
  // card, 1 for the staff and module bar.
  cpnlTopBarLeft->addWidget(loginCard);
  cpnlTopBarLeft->addWidget(mainCard);

  // This label and the buttons below belong to the bar and not to the page stack, so switching
  // between the sign-in and staff pages does not affect them.
  lblLastSyncTime = Text(bar, "", "color: #71717A;");
  auto* sync = new QPushButton("Sync", bar);
  sync->setObjectName("pnlSync");
  sync->setIcon(ImageExists("SYNC") ? ImageIcon("SYNC") : QIcon());
  sync->setCursor(Qt::PointingHandCursor);
  // The main window is a dialog: an auto-default button would also be pressed by the Return that
  // signs in, starting a synchronisation with every sign-in.
  sync->setAutoDefault(false);
  KeepOwnStyle(sync);
  sync->setStyleSheet(QString("#pnlSync { border: 1px solid %1; border-radius: 8px; padding: 5px 14px; background: white; }"
                              "#pnlSync:hover { background: #F5F3FF; border-color: %2; }")
                          .arg(ColorText(TAppColor::Border), ColorText(TAppColor::Primary)));
  imgUSB = IconButton(bar, "USB_DONGLE");
  imgUnsync = IconButton(bar, "WARNING");
  imgUnsync->hide();
  connect(imgUnsync, &QToolButton::clicked, this, [this] { UnsyncClick(); });
  connect(sync, &QPushButton::clicked, this, [this] { FController.SyncClick(); });
  // A click has the controller check the configured drive again. The path is read at each click,
  // so a changed setting takes effect without a restart.
  connect(imgUSB, &QToolButton::clicked, this, [this] {
    FController.UpdateUSBHint(FOptions.Services.USBPath ? FOptions.Services.USBPath() : std::string());
  });

  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 16, 0);
  layout->setSpacing(10);
  layout->addWidget(cpnlTopBarLeft, 1);
  layout->addWidget(lblLastSyncTime);
  layout->addWidget(imgUnsync);
  layout->addWidget(imgUSB);
  layout->addWidget(sync);
}

void TfrmTopSideBar::BuildBottomBar(QWidget* bar) {
  lblDate = Text(bar, "", "color: #484654;");
  lblTime = Text(bar, "", "color: #484654; font-weight: 600;");
  shpOnlineDot = new QLabel(bar);
  shpOnlineDot->setFixedSize(10, 10);
  lblStatus = Text(bar, "Online", "color: #484654;");
  lblVersion2 = Text(bar, "", "color: #9CA3AF;");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->setSpacing(10);
  layout->addWidget(lblDate);
  layout->addWidget(lblTime);
  layout->addSpacing(14);
  layout->addWidget(shpOnlineDot);
  layout->addWidget(lblStatus);
  layout->addStretch();
  layout->addWidget(lblVersion2);
  // The dot starts green to match the initial "Online" text; ShowOnline later changes both
  // together. A radius of 5 on a 10 by 10 label makes it a circle.
  shpOnlineDot->setStyleSheet(QString("background: %1; border-radius: 5px;").arg(ColorText(TAppColor::OnlineGreen)));
}

void TfrmTopSideBar::BuildSideBar() {
  svSideBar = new QFrame(this);
  svSideBar->setObjectName("svSideBar");
  svSideBar->setStyleSheet(QString("#svSideBar { background: %1; border-right: 1px solid %2; }"
                                   "#svSideBar QPushButton { text-align: left; border: none; border-radius: 8px; padding: 9px 12px; }")
                               .arg(ColorText(TAppColor::SideBarBackground), ColorText(TAppColor::Border)));
  auto* layout = new QVBoxLayout(svSideBar);
  layout->setContentsMargins(12, 16, 12, 16);
  lblTerminal = Text(svSideBar, "", "font-weight: 600;");
  lblOutlet = Text(svSideBar, "", "color: #71717A;");
  lblUser = Text(svSideBar, "", "font-weight: 600;");
  layout->addWidget(lblTerminal);
  layout->addWidget(lblOutlet);
  layout->addWidget(lblUser);
  layout->addWidget(Text(svSideBar, "Logged In", "color: #71717A;"));
  // Tag is the number SidebarClick expects, so it must follow the controller's numbering and not
  // the position in the list.
  struct TEntry { const char* Caption; int Tag; const char* Image; };
  const TEntry general[] = {{"Main Menu", 0, "NAVBAR_DASHBOARD"},        {"Checkout", 1, "NAVBAR_CHECKOUT"},
                            {"Transactions", 2, "NAVBAR_TRANSACTION"},    {"Counter Management", 3, "NAVBAR_COUNTER_MANAGEMENT"},
                            {"Vendra Posting", 4, "NAVBAR_VENDRAPOSTING"}, {"Stock Item", 5, "NAVBAR_STOCK_ITEM"},
                            {"User List", 6, "NAVBAR_USER_LIST"},         {"Setting", 7, "NAVBAR_SETTING"}};
  const TEntry session[] = {{"Lock Counter", 8, "NAVBAR_LOCK"}, {"Log Out", 9, "NAVBAR_LOGOUT"}};
  auto add = [&](const TEntry& e) {
    auto* button = new QPushButton(e.Caption, svSideBar);
    KeepOwnStyle(button);
    if (ImageExists(e.Image)) button->setIcon(ImageIcon(e.Image));
    // The tag is captured by value because e refers to a local array that is gone when the button
    // is clicked.
    connect(button, &QPushButton::clicked, this, [this, tag = e.Tag] { FController.SidebarClick(tag); });
    layout->addWidget(button);
    // Only tags 1 to 7 can be highlighted. Main Menu, Lock Counter and Log Out stay out of the
    // list, so their buttons are never recoloured.
    if (e.Tag >= 1 && e.Tag <= 7) FPanelList.emplace_back(e.Tag, button);
  };
  layout->addSpacing(12);
  layout->addWidget(Text(svSideBar, "GENERAL", "color: #9CA3AF; font-size: 8pt;"));
  for (const TEntry& e : general) add(e);
  layout->addSpacing(12);
  layout->addWidget(Text(svSideBar, "SESSION", "color: #9CA3AF; font-size: 8pt;"));
  for (const TEntry& e : session) add(e);
  layout->addStretch();
  svSideBar->hide();
}

void TfrmTopSideBar::ToggleSideBar() {
  svSideBar->setVisible(!svSideBar->isVisible());
  // The side bar and pnlMain overlap as siblings, so it has to be raised to lie above the module
  // windows.
  svSideBar->raise();
}

void TfrmTopSideBar::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  // The side bar is in no layout, so it is placed by hand between the bars. The 52 and 34 must
  // match the fixed heights set in the constructor: a window 768 high leaves 768 - 52 - 34 = 682
  // for it.
  svSideBar->setGeometry(0, 52, 300, height() - 52 - 34);
}

// The slots are guarded pointers indexed by the enum value, so a module window deleted elsewhere
// also counts as not existing.
bool TfrmTopSideBar::ModuleExists(TModuleForm form) const { return !FModules[int(form)].isNull(); }

bool TfrmTopSideBar::ModuleVisible(TModuleForm form) const {
  // isVisible also requires the parents to be shown, so a module counts as not visible while the
  // main window itself is hidden.
  return ModuleExists(form) && FModules[int(form)]->isVisible();
}

bool TfrmTopSideBar::ModuleIsPlaceholder(TModuleForm form) const {
  // The cast gives null for an empty slot too, so a module that was never created is not reported
  // as a placeholder.
  return dynamic_cast<TfrmModulePlaceholder*>(FModules[int(form)].data()) != nullptr;
}

// Expects an empty slot: a window already held there would leave FModules but remain a child of
// pnlMain.
void TfrmTopSideBar::CreateModule(TModuleForm form) {
  TModuleFactory factory = ModuleFactory(form);
  TBaseForm* window = factory ? factory(pnlMain, FController) : new TfrmModulePlaceholder(pnlMain, ModuleFormCaption(form));
  // The new parent and the plain widget flag turn what may be a top-level form into an embedded
  // child. It is hidden before it joins the layout, so it does not flash up or take space from the
  // current module.
  window->setParent(pnlMain);
  window->setWindowFlags(Qt::Widget);
  window->hide();
  pnlMain->layout()->addWidget(window);
  FModules[int(form)] = window;
}

// The module must have been created, as the slot is not checked. All modules share one vertical
// layout, so the others should be hidden first; two visible ones would divide the height between
// them.
void TfrmTopSideBar::ShowModuleForm(TModuleForm form) {
  FModules[int(form)]->show();
  FModules[int(form)]->raise();
}

void TfrmTopSideBar::HideModuleForm(TModuleForm form) { FModules[int(form)]->hide(); }

void TfrmTopSideBar::FreeModule(TModuleForm form) {
  // Freeing a module that was never created does nothing.
  if (TBaseForm* window = FModules[int(form)]) {
    window->hide();
    // Deleted once the current event is done: the caller may be one of its own handlers.
    window->deleteLater();
  }
  // The slot is emptied at once although the deletion is deferred, so ModuleExists is already
  // false and a fresh window can be created within the same event.
  FModules[int(form)] = nullptr;
}

void TfrmTopSideBar::SetLoginTopBar(bool login) { cpnlTopBarLeft->setCurrentIndex(login ? 0 : 1); }

void TfrmTopSideBar::SetUserName(const std::string& name) {
  lblUser->setText(QString::fromStdString(name));
  lblStaffName->setText(QString::fromStdString(name));
}

void TfrmTopSideBar::HighlightSideBar(int tag) {
  // Every entry is repainted, so the previous highlight goes away by itself. A tag without an
  // entry, such as -1 or 0, leaves them all in the normal colour.
  for (const auto& [entryTag, button] : FPanelList)
    button->setStyleSheet(QString("background: %1;")
                              .arg(ColorText(entryTag == tag ? TAppColor::SideBarHighlight : TAppColor::SideBarBackground)));
}

void TfrmTopSideBar::EnterFullScreen() {
  // A maximised state is left first, so that the geometry set below takes effect.
  setWindowState(Qt::WindowNoState);
  setWindowFlag(Qt::FramelessWindowHint, true);
  // The full screen geometry is used, not the available one, so the window also covers the area of
  // the task bar.
  if (QScreen* s = screen()) setGeometry(s->geometry());
  // Changing a window flag hides the window in Qt, so it has to be shown again; ExitFullScreen
  // does the same for that reason.
  show();
}

void TfrmTopSideBar::ExitFullScreen() {
  setWindowFlag(Qt::FramelessWindowHint, false);
  setWindowState(Qt::WindowMaximized);
  show();
}

void TfrmTopSideBar::CloseSideBar() { svSideBar->hide(); }

void TfrmTopSideBar::Queue(std::function<void()> work) {
  // The queued call runs from the event loop after the current handler has returned. Qt drops it
  // if this window is destroyed before then.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TfrmTopSideBar::SetUnsyncIndicator(bool visible, const std::string& hint) {
  imgUnsync->setVisible(visible);
  imgUnsync->setToolTip(QString::fromStdString(hint));
}

void TfrmTopSideBar::SetUSBIndicator(bool visible, bool found, const std::string& hint) {
  imgUSB->setVisible(visible);
  // When hidden, the picture and hint keep their old values, since the next visible call sets
  // both.
  if (!visible) return;
  LoadImageResource(imgUSB, found ? "USB_DONGLE" : "RED_USB_DONGLE");
  imgUSB->setToolTip(QString::fromStdString(hint));
}

ITransactionListModule* TfrmTopSideBar::TransactionList() {
  // The cast goes sideways from the window class to an interface the module may also implement. It
  // gives null when there is no window or it lacks that interface, so callers must test the
  // result; the other module accessors work the same way.
  return dynamic_cast<ITransactionListModule*>(Module(TModuleForm::mfTransaction));
}

IPostingModule* TfrmTopSideBar::Posting() { return dynamic_cast<IPostingModule*>(Module(TModuleForm::mfPosting)); }

ICheckoutModule* TfrmTopSideBar::CheckoutModule(TModuleForm form) { return dynamic_cast<ICheckoutModule*>(Module(form)); }

// Shows the text exactly as given. The "Last Sync: " prefix in showEvent is added there, not here.
void TfrmTopSideBar::SetLastSyncText(const std::string& text) { lblLastSyncTime->setText(QString::fromStdString(text)); }

void TfrmTopSideBar::UnsyncClick() {
  // The last online check (at most a few seconds old) decides, so the click never waits on the
  // network.
  if (!FClock->IsOnline()) {
    PosMessageDlg("No internet connection. Please check your connection and try again.", mtWarning, mbOK);
    return;
  }
  // Without a resend service the click ends here, before a progress window is built.
  if (!FOptions.ResendPendingEInvoices) return;
  TfrmProgressScreen progress(this);
  progress.SetTitle("E-Invoice Request");
  progress.SetSubtitle("Sending E-Invoice Requests...");
  progress.ResetProgress();
  bool allSent = false, finished = false;
  // The callbacks may still be called after the progress window has gone. The guarded pointer is
  // then null and they return before touching allSent and finished, which live in this same call.
  QPointer<TfrmProgressScreen> window(&progress);
  FOptions.ResendPendingEInvoices(
      [window](int current, int total, const std::string& docNo) {
        if (!window) return;
        window->SetProgress(current, total, "Processing " + docNo + "...");
        // repaint draws at once, so progress is visible even when the resend runs inside this call
        // and the event loop gets no turn.
        window->repaint();
      },
      [window, &allSent, &finished](bool success) {
        if (!window) return;
        allSent = success;
        finished = true;
        // Ends ShowModal below. If the resend reports back before ShowModal is reached, finished
        // keeps the window from opening.
        window->SetModalResult(mrOk);
      });
  // A resend that finished at once must not leave a modal window waiting for nothing.
  if (!finished) progress.ShowModal();
  // allSent starts as false, so closing the progress window before the resend has reported also
  // leads to the warning.
  if (allSent) PosMessageDlg("All Pending E-Invoice Requests were resent successfully.", mtInformation, mbOK);
  else PosMessageDlg("Some e-Invoice requests could not be sent. Please check your connection and try again.", mtWarning, mbOK);
}

ISettingsModule* TfrmTopSideBar::Settings() { return dynamic_cast<ISettingsModule*>(Module(TModuleForm::mfSetting)); }

void TfrmTopSideBar::ShowCompanyCaptions(const TCompanyCaptions& c) {
  lblBasicInfo->setText(QString::fromStdString(c.BasicInfo));
  lblCompanyName->setText(QString::fromStdString(c.CompanyName));
  lblOutlet->setText(QString::fromStdString(c.Outlet));
  lblTerminal->setText(QString::fromStdString(c.Terminal));
  // An empty or undecodable picture leaves the current logo in place. Others are scaled to a
  // height of 32 with their proportions kept, so 400 by 100 becomes 128 by 32.
  if (!c.Logo.empty()) {
    QPixmap logo;
    if (logo.loadFromData(reinterpret_cast<const uchar*>(c.Logo.data()), int(c.Logo.size())))
      imgCompanyLogo->setPixmap(logo.scaledToHeight(32, Qt::SmoothTransformation));
  }
}

void TfrmTopSideBar::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Show events come again, for instance when full screen is switched and the window is shown
  // anew, but the clock must be started only once.
  if (FClockStarted) return;
  FClockStarted = true;
  const std::string lastSync = FOptions.LastSync ? FOptions.LastSync() : std::string();
  lblLastSyncTime->setText(lastSync.empty() ? QString() : QString::fromStdString("Last Sync: " + lastSync));
  FClock->Start();
  if (FOptions.OnClockTick) FOptions.OnClockTick();
  // Fills in the time and date right away, so the labels are not blank until the clock's first
  // report.
  ShowTime(UtcToLocal(TAppClock::Base()));
  tmrTime->start();
}

void TfrmTopSideBar::closeEvent(QCloseEvent* event) {
  // CloseQuery may ask the user. Ignoring the event keeps the window open.
  if (FController.CloseQuery()) event->accept();
  else event->ignore();
}

bool TfrmTopSideBar::eventFilter(QObject* watched, QEvent* event) {
  // Key preview: Home and F11 work wherever the focus is inside this window; the key still goes on.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // An unhandled key press travels up through the parent widgets and passes this filter at each
    // one. Accepting it only at the focus widget, or at the window when nothing has the focus,
    // gives one KeyDown per press. The window() test leaves out keys typed in separate dialogs.
    if ((widget == focus || (!focus && widget == this)) && widget->window() == this) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Home || key == Qt::Key_F11) FController.KeyDown(key);
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

void TfrmTopSideBar::ShowTime(TDateTime local) {
  const QDateTime shown = ToQt(local);
  // Date and time follow the user's system locale. The format is read on each call, so no copy of
  // it is kept here.
  lblTime->setText(QLocale::system().toString(shown.time(), TimeFormat()));
  lblDate->setText(QLocale::system().toString(shown.date(), QLocale::ShortFormat));
}

void TfrmTopSideBar::ShowOnline(bool online) {
  // The text and the dot are set together, so the bar never shows one state in words and the other
  // in colour.
  lblStatus->setText(online ? "Online" : "Offline");
  shpOnlineDot->setStyleSheet(
      QString("background: %1; border-radius: 5px;").arg(ColorText(online ? TAppColor::OnlineGreen : TAppColor::OfflineRed)));
}
