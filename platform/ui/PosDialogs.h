#pragma once

#include <functional>
#include <string>

// The program's one message box. Any thread may call it; the box always shows on the UI thread,
// over the active modal window of the main window's monitor (or the main window).

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
  mbClose = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// Modal results, as every dialog of the program returns them.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};

// Flags and answers of the plain message box (the classic numeric message-box values, which stored
// callers pass as they stand).
enum : int {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// One request as the answer hook sees it.
struct TPosMessage {
  std::string Text;
  std::string Caption;      // empty for PosMessageDlg: the caption follows the type
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons = mbOK;
  int HelpCtx = 0;
  bool IsMessageBox = false;  // PosMessageBox: Buttons/Type come from the flags, the answer is an ID*
  bool FromWorker = false;    // the caller was not the UI thread
};

// Shows the message and returns the modal result of the button pressed (mrNone when the box could
// not be shown, see TUiThreadWait).
int PosMessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
// The plain message box: MB_* flags in, ID* answer out.
int PosMessageBox(const std::string& text, const std::string& caption, int flags);

// Answers every message box instead of showing it (tests, unattended runs). The hook runs on the
// UI thread like the box would. An empty hook restores the real box.
using TPosMessageHook = std::function<int(const TPosMessage&)>;
void SetPosMessageHook(TPosMessageHook hook);

// Marks a stretch in which the UI thread blocks waiting for worker threads. A worker that asks for a
// message box meanwhile would wait forever for a UI thread that waits for it: that is reported on
// stderr and, in debug builds, aborts the program; in release builds the box answers mrNone so
// nothing hangs. Use it wherever the UI thread joins or waits on a worker.
class TUiThreadWait {
public:
  TUiThreadWait();
  ~TUiThreadWait();
  TUiThreadWait(const TUiThreadWait&) = delete;
  TUiThreadWait& operator=(const TUiThreadWait&) = delete;
};

// Whether a worker's message box during a TUiThreadWait aborts (default: in debug builds only).
void SetDeadlockIsFatal(bool fatal);
