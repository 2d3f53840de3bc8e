#pragma once

#include "Login.Controller.h"
#include "TerminationSignals.h"

#include <Currency.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class QWidget;
class TfrmTopSideBar;

// Pieces of other areas that the shell calls but cannot link (they build on the shell, or land on
// their own); the program fills them in before it starts. An empty one leaves its feature out.
struct TStartupHooks {
  // Staff ID and PIN to the active user whose stored hash matches, or nothing.
  // Default: the program's own staff check.
  std::function<std::optional<TLoginUser>(const std::string& staffID, const std::string& pin)> AuthenticateUser;
  // Fills the signed-in user's rights for a staff code. Default: from SY_USER_RIGHT.
  std::function<void(const std::string& code)> LoadLoginUserRight;
  // The database version check at sign-in (may upgrade); true when the database may be used.
  // Default: the program's own check.
  std::function<bool()> CheckDatabaseVersion;
  // The database switching window: true with the chosen path and table time stamp.
  std::function<bool(std::string& path, std::string& timestamp)> ChooseDatabase;
  // The backup folders window offered by the close confirmation.
  std::function<void(QWidget* owner)> BackupWindow;
  // The counter-opening window and its confirmation.
  std::function<bool(Currency& amount, bool& print)> OpenCounter;
  std::function<void(Currency amount, bool print)> ShowCounterOpened;
  // The number of pending e-invoice requests.
  std::function<int()> PendingEInvoiceCount;
  // Sets (or, with an empty handler, clears) the one handler the e-invoice service calls on the
  // UI thread whenever the pending count may have changed.
  std::function<void(std::function<void()> handler)> SetEInvoiceStatusHandler;
  // Resends the pending e-invoice requests (see TMainWindowOptions).
  std::function<void(std::function<void(int, int, const std::string&)>, std::function<void(bool)>)> ResendPendingEInvoices;
  // The data synchronisation; true when a data package was imported.
  std::function<bool()> RunMetadataSync;
  // Whether the signed-in user still exists after a synchronisation.
  std::function<bool()> UserStillExists;
  // Releases the checkout state after a database switch; reloads it after a synchronisation.
  std::function<void()> ReleaseCheckoutState;
  std::function<void()> RefreshCheckoutState;
  // Creates and shows the customer display on a second monitor.
  std::function<void()> ShowCustomerDisplay;
  // The program's version text; empty: the program's file version.
  std::string Version;
};

// Ends the start without a window: the user cancelled it, or a termination signal came while a
// start-up window was open. Code is the program's exit status.
struct EStartEnded : std::runtime_error {
  explicit EStartEnded(int code) : std::runtime_error("The start was ended."), Code(code) {}
  int Code;
};

// The program's start: settings, database (created when missing), session, main window.
class TKassoraStartup {
public:
  explicit TKassoraStartup(TStartupHooks hooks = {});
  ~TKassoraStartup();

  // Opens or creates the database, writes the path and table stamp when they were absent, creates
  // the main window on the sign-in module (not shown yet) and opens the customer display when it
  // is enabled and a second monitor is attached. SIGTERM and SIGINT, when blocked beforehand with
  // BlockTerminationSignals, close the main window without asking (during start-up: the open
  // window, then the start ends with EStartEnded 0). A database that cannot be opened is named
  // with its cause and the database switching window is offered until one opens; cancelling it
  // throws EStartEnded 1. EDatabaseInUse when another copy of the program has the database open.
  TfrmTopSideBar& Start();
  TfrmTopSideBar* MainWindow() const { return FMainWindow.get(); }

private:
  std::string OpenDatabaseAtStart(std::string path);
  void RegisterShellModules();
  void OpenCustomerDisplay();

  TStartupHooks FHooks;
  std::unique_ptr<TfrmTopSideBar> FMainWindow;
  std::unique_ptr<TTerminationSignals> FTerminationSignals;
  bool FTerminationRequested = false;
};

// `cd.enable` as the start-up reads it: a number is true when not zero, "True"/"False" in any
// letter case; anything else, the empty text included, is false.
bool CustomerDisplayEnabled(const std::string& value);

// The whole program: application object, look, start-up and message loop. Errors that end the
// start are shown in a message box and on stderr and give exit code 1; a database that another
// copy of the program has open gives exit code 0.
int RunKassora(int argc, char** argv, TStartupHooks hooks = {});
