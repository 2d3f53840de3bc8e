/*
 * Brings the program up: opens the database, fills the session, wires the windows to session,
 * rights and clock through callbacks, and runs the event loop. RunKassora creates the application
 * object, then TKassoraStartup, whose Start does the ordered work and opens the customer display
 * last. Errors that end the start travel as exceptions to RunKassora, which turns them into exit
 * codes. TAppSession is the shared state; the callbacks read it when called, not when wired, so
 * windows see a change of user or counter.
 */
#include "Kassora.Startup.h"

#include "Authorization.fm.h"
#include "CloseAppConfirmation.fm.h"
#include "Login.fm.h"
#include "LogOut.fm.h"
#include "MainMenu.fm.h"
#include "ModuleRegistry.h"
#include "TopSideBar.fm.h"

#include <AppClock.h>
#include <AppInfo.h>
#include <AppConfig.h>
#include <AppSession.h>
#include <AsciiText.h>
#include <DBTable.h>
#include <DatabaseUpgrade.h>
#include <DbError.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <MachineSettings.h>
#include <PosDialogs.h>
#include <PosRegistry.h>
#include <POSModels.h>
#include <UserAccessRight.h>
#include <UserAuthentication.h>
#include <UserAuthorization.h>
#include <dmFirebird.h>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QToolButton>

#include <charconv>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Before the first synchronisation there are no users to sign in nor settings to run with; the
// cashier is told to finish the setup rather than shown a database error or a wrong PIN.
void RequireSynchronisedSettings() {
  // The query below takes its table name from TDBTable, so the names are loaded first.
  TAppSession::LoadDBTables();
  try {
    const auto query = NewQuery();
    query->SetSQL("SELECT FIRST 1 1 FROM " + TDBTable::POS_SETTINGS);
    query->Open();
    // One row is enough to go on. An empty table and a missing one both end at the throw below.
    if (!query->Eof()) return;
  } catch (const EDatabaseError& e) {
    if (e.SqlCode() != -204) throw;  // only "table unknown" means the data was never synchronised
  }
  throw std::runtime_error(NoPosSettingsMessage);
}

std::optional<TCompanyInfo> ReadCompanyInfo() {
  auto q = NewQuery();
  // The three tables are joined without a condition and one row is taken. If any of them is empty
  // the join has no rows, and the answer is nullopt rather than partly filled data.
  q->SetSQL("SELECT FIRST 1 P.COMPANYNAME, P.LOGO, L.CODE AS LOCATION_CODE, L.DESCRIPTION AS LOCATION_NAME, "
            "T.AUTOKEY AS TERMINAL_ID, T.CODE AS TERMINAL_CODE FROM " +
            TDBTable::SY_PROFILE + " P, " + TDBTable::ST_LOCATION + " L, " + TDBTable::POS_TERMINAL + " T");
  q->Open();
  if (q->Eof()) return std::nullopt;
  TCompanyInfo info;
  info.CompanyName = TrimText(q->FieldByName("COMPANYNAME").AsString());
  info.LocationCode = TrimText(q->FieldByName("LOCATION_CODE").AsString());
  info.LocationName = TrimText(q->FieldByName("LOCATION_NAME").AsString());
  info.TerminalID = q->FieldByName("TERMINAL_ID").AsInt64();
  info.TerminalCode = TrimText(q->FieldByName("TERMINAL_CODE").AsString());
  // A null logo leaves the field as it was initialised.
  if (!q->FieldByName("LOGO").IsNull()) info.Logo = q->FieldByName("LOGO").AsBlob();
  return info;
}

// The application object: an error that escapes an event handler is shown and the loop goes on.
class TKassoraApplication : public QApplication {
public:
  using QApplication::QApplication;
  // Qt delivers events through here, so one catch covers the handlers of all windows. After an
  // error the event is reported as not handled.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      PosMessageDlg(e.what(), mtError, mbOK);
    }
    return false;
  }
};

void ApplyLookAndFeel(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QFont font("DejaVu Sans");
  font.setPointSizeF(10);
  app.setFont(font);
  QPalette palette = app.palette();
  palette.setColor(QPalette::Window, QColor(0xF3F4F6));
  palette.setColor(QPalette::Highlight, QColor(0x6B4EE1));
  app.setPalette(palette);
}

// Why the start ended, also on stderr for a service manager's log; a termination signal closes it.
void ShowStartMessage(QMessageBox::Icon icon, const std::string& text) {
  std::fprintf(stderr, "Kassora: %s\n", text.c_str());
  QMessageBox box(icon, "Kassora", QString::fromStdString(text), QMessageBox::Ok);
  TTerminationSignals stop([&box] { box.close(); });
  box.exec();
}

}  // namespace

// A whole number counts as on unless it is zero; any other text must be "true" in any letter case.
// So "1", "-1" and " TRUE " are on, while "0", "" and "yes" are off.
bool CustomerDisplayEnabled(const std::string& value) {
  const std::string text = TrimText(value);
  long long number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be consumed: "1x" stops at the x and is then compared with "true", which
  // makes it off. A number too large for the type takes the same path.
  if (!text.empty() && ec == std::errc{} && end == text.data() + text.size()) return number != 0;
  return SameTextAscii(text, "true");
}

// Fills in only the hooks the caller left empty, so a caller can replace sign-in, rights or the
// version check. Other hooks may stay empty and are tested before use or passed on as they are.
TKassoraStartup::TKassoraStartup(TStartupHooks hooks) : FHooks(std::move(hooks)) {
  if (!FHooks.AuthenticateUser)
    FHooks.AuthenticateUser = [](const std::string& staffID, const std::string& pin) -> std::optional<TLoginUser> {
      // Missing settings throw here, which keeps that case apart from the nullopt of a failed
      // sign-in.
      RequireSynchronisedSettings();
      TUser user;
      if (!AuthenticateUser(staffID, pin, user)) return std::nullopt;
      return TLoginUser{user.ID, user.Name, user.Code, user.Passwd};
    };
  if (!FHooks.LoadLoginUserRight) FHooks.LoadLoginUserRight = [](const std::string& code) { TAccessRight::LoadLoginUserRight(code); };
  if (!FHooks.CheckDatabaseVersion) FHooks.CheckDatabaseVersion = [] { return CheckDatabaseVersion(); };
}

// Callbacks are withdrawn before the main window is freed, because the e-invoice handler holds a
// plain pointer to it. That handler is set only once the window exists, hence the second test.
TKassoraStartup::~TKassoraStartup() {
  SetAuthorizationPrompt({});
  if (FHooks.SetEInvoiceStatusHandler && FMainWindow) FHooks.SetEInvoiceStatusHandler({});
  FMainWindow.reset();
  for (TModuleForm form : {TModuleForm::mfLogin, TModuleForm::mfMainMenu}) UnregisterModuleForm(form);
  TfrmCloseAppConfirmation::SetBackupWindow({});
}

// The order matters: the database is opened before its stamp is looked up, table names are loaded
// before the modules are registered, and the main window is made after the services it receives.
// Throws EStartEnded when the start is given up.
TfrmTopSideBar& TKassoraStartup::Start() {
  // No run-time patch package is loaded on Linux: the program needs none before it starts.
  ApplyInstallationSettings();
  // The data folder holds the database files and their backups: nobody else may read it.
  ::chmod(GetDataFolder().c_str(), 0700);

  // Until the main window takes them over, the signals close whatever start-up window is open.
  FTerminationSignals = std::make_unique<TTerminationSignals>([this] {
    // Closing a window is not enough, since the start would simply carry on with its next step.
    // The flag is what later checks use to end it.
    FTerminationRequested = true;
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  const std::string path = OpenDatabaseAtStart(ReadConfig("Database", "DBPath", GetDefaultDatabasePath()));
  TAppSession::DBPath = path;
  // A path picked in the chooser has already been stored, so this writes only when the default
  // path was used.
  if (ReadConfig("Database", "DBPath", "").empty()) WriteConfig("Database", "DBPath", path);
  // Without a stored stamp the newest set in the file is adopted, before the table names are
  // loaded below.
  if (ReadConfig("Database", "DBTable_Timestamp", "").empty())
    WriteConfig("Database", "DBTable_Timestamp", GetLatestVersionFromDB(path));
  TAppSession::EnvironmentName = "PROD";
  TAppSession::ConnectionType = ctEmbedded;

  // The time servers may be replaced per terminal (a shop behind a filtering proxy, say).
  TNetworkTimeOptions probe = TAppClock::ProbeOptions();
  std::vector<std::string> endpoints;
  for (const char* key : {"TimeServer1", "TimeServer2"})
    if (std::string url = ReadConfig("Internet", key, ""); !url.empty()) endpoints.push_back(url);
  // Configured servers replace the default list as a whole. With only TimeServer2 set, the list
  // has that one entry.
  if (!endpoints.empty()) probe.Endpoints = endpoints;
  TAppClock::SetProbeOptions(probe);

  TAppSession::LoadDBTables();
  RegisterShellModules();
  SetAuthorizationPrompt(TfrmAuthorization::Prompt);
  TfrmCloseAppConfirmation::SetBackupWindow(FHooks.BackupWindow);

  TMainWindowOptions o;
  TMainWindowServices& s = o.Services;
  s.MessageDlg = [](const std::string& m, TMsgDlgType t, TMsgDlgButtons b) { return PosMessageDlg(m, t, b); };
  s.CheckAccessRight = [](const std::string& right) { return CheckAccessRight(right); };
  s.HasRight = [](const std::string& right) { return TAccessRight::HasRight(right); };
  s.RequestAuthorization = [](const std::string& right) { return RequestAuthorization(right); };
  s.CounterID = [] { return TAppSession::CounterID; };
  s.ScreenLayout = [] { return int(TAppSession::ScreenLayout); };
  s.FullScreenSetting = [] { return TAppSession::FullScreen; };
  s.UserName = [] { return TAppSession::UserName; };
  s.ConfirmLogOut = [] { return TfrmLogOut().ShowModal() == mrOk; };
  s.EndSession = [] { TAppSession::EndSession(); };
  s.ConfirmClose = [] { return TfrmCloseAppConfirmation().ShowModal() == mrYes; };
  s.ReleaseCheckoutState = FHooks.ReleaseCheckoutState;
  s.ReadCompanyInfo = ReadCompanyInfo;
  s.PendingEInvoiceCount = FHooks.PendingEInvoiceCount;
  s.USBPath = [] { return TAppSession::USBPath; };
  s.USBName = [] { return TAppSession::USBName; };
  s.USBDrives = [] { return TAppSession::USBDrives; };
  s.RunMetadataSync = FHooks.RunMetadataSync;
  s.LocalNow = [] { return TAppClock::Current().Local(); };
  s.StoreLastSync = [](const std::string& text) { WriteConfig("Database", "LastSync_Timestamp", text); };
  // The hook is copied into the callback, so it does not depend on this object. The session is
  // refreshed first, then the rights are read for the user code it holds.
  s.ReloadSession = [rights = FHooks.LoadLoginUserRight] {
    TAppSession::RefreshData();
    if (rights) rights(TAppSession::UserCode);
  };
  s.UserStillExists = FHooks.UserStillExists;
  s.ClearUserRights = [] { TAccessRight::ClearLoginUserRights(); };
  s.RefreshCheckoutState = FHooks.RefreshCheckoutState;
  o.ResendPendingEInvoices = FHooks.ResendPendingEInvoices;
  o.Version = FHooks.Version.empty() ? GetAppVersion() : FHooks.Version;
  o.LastSync = [] { return ReadConfig("Database", "LastSync_Timestamp", ""); };
  o.OnDriveInserted = [](const std::string& root, const std::string& volume) { TAppSession::OnUSBInserted(root, volume); };
  o.OnDriveRemoved = [](const std::string& root) { TAppSession::OnUSBRemoved(root); };
  o.OnClockTick = [] { TAppSession::Current = TAppClock::Current(); };
  FMainWindow = std::make_unique<TfrmTopSideBar>(std::move(o));
  // The handler keeps a plain pointer to the window, which is why the destructor removes it first.
  if (FHooks.SetEInvoiceStatusHandler)
    FHooks.SetEInvoiceStatusHandler([main = FMainWindow.get()] { main->MainWindow().RefreshUnsyncStatus(); });
  FTerminationSignals = std::make_unique<TTerminationSignals>([main = FMainWindow.get()] {
    // Must come before close(), which delivers the close event at once.
    main->Controller().AcceptClose();
    main->close();
  });
  // Catches a signal that arrived while no modal window was open, before the customer display
  // appears.
  if (FTerminationRequested) throw EStartEnded(0);
  OpenCustomerDisplay();
  return *FMainWindow;
}

// Each pass returns an open database, throws, or goes round with the newly chosen path. A choice
// that fails to open is therefore reported like the first one, and the user can choose again.
std::string TKassoraStartup::OpenDatabaseAtStart(std::string path) {
  for (;;) {
    try {
      ConnectDatabase(path, ctEmbedded);
      return path;
    } catch (const EDatabaseInUse&) {
      // This handler stands before the general one so that a database in use never leads to the
      // chooser. RunKassora reports it as information.
      throw;
    } catch (const EDatabaseError& e) {
      // With no chooser there is nothing to offer, so the original error ends the start.
      if (!FHooks.ChooseDatabase) throw;
      PosMessageDlg(CannotOpenDatabaseText(path, e) + "\nChoose another database or restore one from a backup.",
                    mtError, mbOK);
      // Checked after the message and again after the chooser, because a signal closes only the
      // window then open. Without this check, closing the message would bring up the chooser.
      if (FTerminationRequested) throw EStartEnded(0);
      TAppSession::DBPath = path;
      std::string chosen, timestamp;
      const bool picked = FHooks.ChooseDatabase(chosen, timestamp);
      if (FTerminationRequested) throw EStartEnded(0);
      // Declining to choose ends with code 1, whereas a termination signal ends with 0.
      if (!picked) throw EStartEnded(1);
      // The choice is stored before it is tried, so it is also the configured database at the next
      // start.
      TDBTable::StoreTimestamp(timestamp);
      WriteConfig("Database", "DBPath", chosen);
      path = chosen;
    }
  }
}

void TKassoraStartup::RegisterShellModules() {
  TLoginServices login;
  login.MessageDlg = [](const std::string& m, TMsgDlgType t, TMsgDlgButtons b) { return PosMessageDlg(m, t, b); };
  login.CheckDatabaseVersion = FHooks.CheckDatabaseVersion;
  login.AuthenticateUser = FHooks.AuthenticateUser;
  // The session is started first, then its settings are loaded, and the rights come last because
  // they are looked up by the session's user code.
  login.StartSession = [rights = FHooks.LoadLoginUserRight](const TLoginUser& u) {
    TAppSession::StartSession(u.ID, u.Name, u.Code, u.Passwd);
    TAppSession::LoadSettings();
    if (rights) rights(TAppSession::UserCode);
  };
  login.ReadConfig = [](const std::string& section, const std::string& key) { return ReadConfig(section, key, ""); };
  login.WriteConfig = [](const std::string& section, const std::string& key, const std::string& value) {
    WriteConfig(section, key, value);
  };
  login.ChooseDatabase = FHooks.ChooseDatabase;
  // The new stamp is stored before the table names are reloaded, and the old connection is closed
  // before the new file is opened.
  login.OpenDatabase = [](const std::string& path, const std::string& timestamp) {
    TDBTable::StoreTimestamp(timestamp);
    DisconnectDatabase();
    ConnectDatabase(path, TAppSession::ConnectionType);
    TAppSession::LoadDBTables();
  };
  // Unlike OpenDatabase, this reconnects to the path already in the session and makes no
  // disconnect call of its own.
  login.RestoreDatabase = [](const std::string& timestamp) {
    TDBTable::StoreTimestamp(timestamp);
    ConnectDatabase(TAppSession::DBPath, TAppSession::ConnectionType);
    TAppSession::LoadDBTables();
  };
  login.SetDBPath = [](const std::string& path) { TAppSession::DBPath = path; };
  // The factory holds its own copy of the services, since the local ones are gone when a form is
  // created.
  RegisterModuleForm(TModuleForm::mfLogin, [login](QWidget* owner, IMainWindow& main) -> TBaseForm* {
    auto* form = new TfrmLogin(owner, main, login);
    // Without a chooser the settings picture would lead nowhere, so it is hidden.
    form->imgSetting->setVisible(bool(login.ChooseDatabase));
    return form;
  });

  TMainMenuServices menu;
  menu.CheckAccessRight = [](const std::string& right) { return CheckAccessRight(right); };
  menu.HasRight = [](const std::string& right) { return TAccessRight::HasRight(right); };
  menu.RequestAuthorization = [](const std::string& right) { return RequestAuthorization(right); };
  menu.IsCounterOpen = [] { return TAppSession::IsCounterOpen; };
  menu.CounterID = [] { return TAppSession::CounterID; };
  menu.OpenCounter = FHooks.OpenCounter;
  menu.ShowCounterOpened = FHooks.ShowCounterOpened;
  menu.SaveScreenLayout = [](int layout) {
    WriteConfig("PosScreenSetting", "POSScreenLayout", std::to_string(layout));
    // Reloading after the write brings the session up to date, so the ScreenLayout callback does
    // not go on answering from the old settings.
    TAppSession::LoadSettings();
  };
  menu.ScreenLayout = [] { return int(TAppSession::ScreenLayout); };
  menu.USBPath = [] { return TAppSession::USBPath; };
  // Hands out the address of the session's own list, so the menu reads its current contents; the
  // main window's service returns a copy instead.
  menu.USBDrives = [] { return &TAppSession::USBDrives; };
  RegisterModuleForm(TModuleForm::mfMainMenu, [menu](QWidget* owner, IMainWindow& main) -> TBaseForm* {
    return new TfrmMainMenu(owner, main, menu);
  });
}

void TKassoraStartup::OpenCustomerDisplay() {
  try {
    if (!FHooks.ShowCustomerDisplay) return;
    // Needs both the setting and a second screen; otherwise the start goes on silently without a
    // display.
    if (!CustomerDisplayEnabled(GetRegistryValue("cd.enable")) || QGuiApplication::screens().size() < 2) return;
    // Nobody has signed in yet, and sign-in is what otherwise loads the settings, so they are
    // loaded here before the display is shown.
    TAppSession::LoadSettings();
    FHooks.ShowCustomerDisplay();
  } catch (const std::exception& e) {
    // The program runs on without the customer display.
    PosMessageDlg(e.what(), mtError, mbOK);
  }
}

int RunKassora(int argc, char** argv, TStartupHooks hooks) {
  // Declared outside the try block so that it outlives the startup object and still exists when a
  // handler below has to show a message box.
  TKassoraApplication app(argc, argv);
  app.setApplicationName("Kassora");
  ApplyLookAndFeel(app);
  try {
    TKassoraStartup startup(std::move(hooks));
    TfrmTopSideBar& main = startup.Start();
    main.showMaximized();
    const int code = app.exec();
    // Reached only when the event loop ends normally. The startup object is still alive here and
    // is destroyed on return, before the application object.
    DisconnectDatabase();
    return code;
  } catch (const EStartEnded& e) {
    // An ended start carries its own exit code and shows no further message.
    return e.Code;
  } catch (const EDatabaseInUse& e) {
    ShowStartMessage(QMessageBox::Information, e.what());
    // Code 0 marks a database in use as an ordinary end, unlike the failures below.
    return 0;
  } catch (const std::exception& e) {
    ShowStartMessage(QMessageBox::Critical, e.what());
    return 1;
  }
}
