/*
 * Turns a message request from any thread into one answer, given by the hook when one is set and
 * otherwise by a box. PosMessageDlg and PosMessageBox fill a TPosMessage and Dispatch routes it:
 * the UI thread goes straight to Answer, while a worker queues the request there and waits.
 * GUiWaits tells workers that the UI thread is blocked, in which case they leave through
 * ReportDeadlock. The hook is shared between threads under GHookLock; the counter and the fatal
 * flag are atomic.
 */
#include "PosDialogs.h"

#include "MainForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

std::mutex GHookLock;
TPosMessageHook GHook;
// A count and not a flag, because TUiThreadWait objects can nest: the end of the inner one must
// leave the outer one in force.
std::atomic<int> GUiWaits{0};
#ifdef NDEBUG
std::atomic<bool> GDeadlockFatal{false};
#else
std::atomic<bool> GDeadlockFatal{true};
#endif

// Without an application object every thread counts as the UI thread, so nothing is queued to a
// missing event loop.
bool OnUiThread() { return qApp == nullptr || QThread::currentThread() == qApp->thread(); }

QScreen* ScreenOf(const QWidget* w) { return w ? w->screen() : nullptr; }

// The window the box belongs over: the active modal window on the main window's monitor, else the
// topmost such window, else the main window.
QWidget* OwnerWindow() {
  QWidget* main = ApplicationMainForm();
  if (!main) return nullptr;
  auto fits = [main](QWidget* w) {
    return w && w->isVisible() && w->isModal() && w->isEnabled() && ScreenOf(w) == ScreenOf(main);
  };
  QWidget* active = QApplication::activeWindow();
  if (fits(active)) return active;
  const QWidgetList tops = QApplication::topLevelWidgets();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (fits(*it)) return *it;
  return main;
}

struct TButtonMap { unsigned Btn; QMessageBox::StandardButton Std; int Result; };
// ShowBox adds the buttons in the order of this table, whatever the order in which the caller
// combined the bits.
constexpr TButtonMap ButtonMap[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbClose, QMessageBox::Close, mrClose},
};

const char* CaptionOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return "Kassora";
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

int ShowBox(const TPosMessage& m) {
  QWidget* owner = OwnerWindow();
  if (owner) owner->activateWindow();
  QMessageBox box(IconOf(m.Type), QString::fromStdString(m.Caption.empty() ? CaptionOf(m.Type) : m.Caption),
                  QString::fromStdString(m.Text), QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  QAbstractButton* first = nullptr;
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (const TButtonMap& b : ButtonMap) {
    if (!(m.Buttons & b.Btn)) continue;
    // mbAll gets a button of its own, so that it stays distinct from mbYesToAll when both are
    // asked for.
    QAbstractButton* button = b.Btn == mbAll ? static_cast<QAbstractButton*>(box.addButton("All", QMessageBox::AcceptRole))
                                              : box.addButton(b.Std);
    results.emplace_back(button, b.Result);
    if (!first) first = button;
  }
  // No known bit was set, as with a mask of 0: an OK button keeps the box answerable.
  if (!first) results.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  // Closed without a button (Esc or the close box): the cancelling answer the box offers.
  if (m.Buttons & mbCancel) return mrCancel;
  if (m.Buttons & mbNo) return mrNo;
  // At this point a lone button is the only possible answer, so an OK box gives mrOk; a larger set
  // gives mrCancel even though it was not offered.
  return results.size() == 1 ? results.front().second : mrCancel;
}

int Answer(const TPosMessage& m) {
  TPosMessageHook hook;
  {
    std::lock_guard lock(GHookLock);
    // Copied under the lock but called outside it, so a hook may itself ask a message or replace
    // the hook without blocking on this mutex.
    hook = GHook;
  }
  if (hook) return hook(m);
  if (!qApp) {
    std::fprintf(stderr, "%s: %s\n", CaptionOf(m.Type), m.Text.c_str());
    return mrNone;
  }
  return ShowBox(m);
}

// State shared by a waiting worker and its queued request, with Lock guarding every flag. Started
// is set by the UI thread and commits the worker to waiting; Abandoned is set by the worker and
// tells the UI thread to drop the request.
struct TRequest {
  std::mutex Lock;
  std::condition_variable Done;
  bool Started = false;
  bool Finished = false;
  bool Abandoned = false;
  int Result = mrNone;
};

int ReportDeadlock(const TPosMessage& m) {
  std::fprintf(stderr,
               "Kassora: a worker thread asked for a message box while the UI thread waits for "
               "workers; the box cannot show. Message: %s\n",
               m.Text.c_str());
  // abort() need not write out buffered output, so the report is flushed first.
  std::fflush(stderr);
  if (GDeadlockFatal) std::abort();
  return mrNone;
}

// Hands the request to the UI thread and waits for the answer. While waiting it keeps checking
// whether the UI thread is itself blocked on workers before it has picked the request up.
int AnswerFromWorker(const TPosMessage& m) {
  // Shared ownership, because a worker that gives up returns while the queued call still exists.
  // The message is captured by value for the same reason.
  auto req = std::make_shared<TRequest>();
  QMetaObject::invokeMethod(qApp, [req, m] {
    {
      std::lock_guard lock(req->Lock);
      if (req->Abandoned) return;
      req->Started = true;
    }
    // Runs without the lock: the box may stay open for long, and the worker needs the lock after
    // each timeout to look at the flags.
    int result = Answer(m);
    std::lock_guard lock(req->Lock);
    req->Result = result;
    req->Finished = true;
    req->Done.notify_all();
  }, Qt::QueuedConnection);
  std::unique_lock lock(req->Lock);
  while (!req->Finished) {
    // The start of a TUiThreadWait does not signal Done, so the wait wakes every 50 ms to notice
    // one that began after the request was queued.
    req->Done.wait_for(lock, std::chrono::milliseconds(50));
    if (!req->Started && GUiWaits > 0) {
      req->Abandoned = true;
      lock.unlock();
      return ReportDeadlock(m);
    }
  }
  return req->Result;
}

int Dispatch(TPosMessage m) {
  if (OnUiThread()) return Answer(m);
  m.FromWorker = true;
  // Checked before queuing, so no request is left behind; a wait that begins later is caught in
  // AnswerFromWorker.
  if (GUiWaits > 0) return ReportDeadlock(m);
  return AnswerFromWorker(m);
}

}  // namespace

int PosMessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
  TPosMessage m;
  m.Text = msg;
  m.Type = type;
  m.Buttons = buttons;
  m.HelpCtx = helpCtx;
  return Dispatch(std::move(m));
}

int PosMessageBox(const std::string& text, const std::string& caption, int flags) {
  TPosMessage m;
  m.Text = text;
  m.Caption = caption;
  m.IsMessageBox = true;
  // The low four bits choose the buttons and the next four the icon: 0x34 splits into 0x04, Yes
  // and No, and 0x30, a warning. Unknown values fall back to OK and to no icon.
  switch (flags & 0x0F) {
    case MB_OKCANCEL: m.Buttons = mbOK | mbCancel; break;
    case MB_ABORTRETRYIGNORE: m.Buttons = mbAbort | mbRetry | mbIgnore; break;
    case MB_YESNOCANCEL: m.Buttons = mbYes | mbNo | mbCancel; break;
    case MB_YESNO: m.Buttons = mbYes | mbNo; break;
    case MB_RETRYCANCEL: m.Buttons = mbRetry | mbCancel; break;
    default: m.Buttons = mbOK; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: m.Type = mtError; break;
    case MB_ICONQUESTION: m.Type = mtConfirmation; break;
    case MB_ICONWARNING: m.Type = mtWarning; break;
    case MB_ICONINFORMATION: m.Type = mtInformation; break;
    default: m.Type = mtCustom; break;
  }
  // Modal results and the classic button ids share their numbers for every button offered here.
  return Dispatch(std::move(m));
}

void SetPosMessageHook(TPosMessageHook hook) {
  std::lock_guard lock(GHookLock);
  GHook = std::move(hook);
}

// Construct it before the UI thread starts to block and keep it alive until the block ends;
// workers see only the count.
TUiThreadWait::TUiThreadWait() { ++GUiWaits; }
TUiThreadWait::~TUiThreadWait() { --GUiWaits; }

void SetDeadlockIsFatal(bool fatal) { GDeadlockFatal = fatal; }
