#pragma once

#include "CounterInterfaces.h"

#include <DateTime.h>
#include <PostingService.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IPostingProgress;
class TDbConnection;
class TDbQuery;

// What the automatic posting asks of the outside; InstallCounterSessions fills it, tests fake it.
struct TAutoPostServices {
  // Resends the pending e-invoice requests; run on the UI thread (the posting thread waits).
  std::function<void()> ResendPendingEInvoices;
  // Posts every row of the query over the thread's own connection (default: TPostingService).
  std::function<void(TDbQuery& query, TDbConnection& connection, TPostingResult& result, TPostMode mode,
                     const TPostingProgress& progress)>
      PostCounters;
  // The modal progress window titled `title` (default: the program's progress screen).
  std::function<std::unique_ptr<IPostingProgress>(const std::string& title, const std::string& subtitle)> ProgressWindow;
};

// The counter-closed dialog's logic: the undo countdown, the undo itself and the automatic posting
// of the closed session. UI thread only, except the posting thread, which works on its own
// database connection and reaches the UI thread through queued calls.
class TCloseCtrSuccessController {
public:
  TCloseCtrSuccessController(ICounterObserver& observer, TAutoPostServices services);

  // The closed session (0 when its number was not found) and its number.
  void SetCounter(std::int64_t counterID, std::string counterDesc);
  std::int64_t CounterID() const { return FCounterID; }
  const std::string& CounterDesc() const { return FCounterDesc; }
  // The close moment; refreshes the undo state.
  void Start(TDateTimeOffset closeAt);
  TDateTime CloseAtTime() const { return FCloseAtTime; }

  // Reads the remaining seconds and the posted state (on every timer tick): Undo is enabled
  // exactly while the close may be undone, captioned "Undo (<n>s)", else "Undo"; the timer runs
  // only while it is enabled.
  void RefreshUndo();
  bool UndoEnabled() const { return FUndoEnabled; }
  const std::string& UndoCaption() const { return FUndoCaption; }
  bool TimerRunning() const { return FUndoEnabled; }

  // With the right "Undo Close Counter" (or a supervisor's grant): clears the close and reloads
  // the session's counter, true (the dialog closes with OK). False without the right.
  bool Undo();

  // Posts the session (when CounterID is above 0) on a thread of its own while the progress window
  // is modal, then shows the summary. Failures are counted, never thrown.
  void ExecuteAutoPost();
  // The summary's text, caption and MB_ icon flag.
  struct TSummary {
    std::string Text;
    std::string Caption;
    int Icon = 0;
  };
  static TSummary AutoPostSummary(const TPostingResult& result);

private:
  ICounterObserver& FObserver;
  TAutoPostServices FServices;
  std::int64_t FCounterID = 0;
  std::string FCounterDesc;
  TDateTime FCloseAtTime{};
  bool FUndoEnabled = false;
  std::string FUndoCaption = "Undo";
};
