#pragma once

#include "PostingService.h"

#include <AppSession.h>
#include <DateTime.h>
#include <MemDataSet.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDbQuery;

// What the posting window asks of the outside; main.cpp fills it, tests fake it.
struct TPostingServices {
  // Resends the pending e-invoice requests; run on the UI thread at the start of every posting
  // run. Reports its own problems and never throws.
  std::function<void()> ResendPendingEInvoices;
  // The posting service of a run (a back-office client on the session's credentials).
  std::function<TPostingService()> PostingService;
  // The confirmation window titled "Vendra Posting" with `question`: true for OK.
  std::function<bool(const std::string& question)> Confirm;
};

// The progress window of a posting run, driven on the UI thread.
class IPostingProgress {
public:
  virtual ~IPostingProgress() = default;
  virtual void SetProgress(int current, int total) = 0;
  // Shows the window modally until Close; returns at once when Close came before.
  virtual void RunModal() = 0;
  virtual void Close() = 0;
};

// The posting window's logic: the closed counter sessions of a date range in the posting grid,
// the selection summary, and posting the selected sessions on a thread of their own with their
// own database connection while a modal progress window runs. UI thread only, except the run's
// thread, which reads only values copied before it starts and reaches the UI thread through
// queued calls (and one blocking call for the e-invoice resend and the connection parameters).
class TVendraPostingController {
public:
  explicit TVendraPostingController(TPostingServices services);
  ~TVendraPostingController();

  // The current month, the posting method setting, a new posting query and the grid loaded.
  void Open();
  // Either date edited. A start after a set end warns "End date cannot be earlier than start
  // date." and resets the range to the current month; then the grid reloads.
  void SetDates(TDate from, TDate to);
  // The range of the session's opening and closing days, and the grid reloaded.
  void FilterByCounter(std::int64_t counterID);
  void ReloadGrid();

  TDate DateFrom() const { return FDateFrom; }
  TDate DateTo() const { return FDateTo; }
  TPostMode Mode() const { return FMode; }
  // COUNTERNO, DOCNO, OPENAT, CLOSEAT, OPENATSTR, CLOSEATSTR, CASHIER, AMOUNT, POSTED; rows from 1.
  TMemDataSet& Grid() { return FGrid; }

  // "3 of 10 counters selected", "" for no selection; and the selected rows' total "#,##0.00".
  std::string SelectionText(const std::vector<int>& rows) const;
  std::string SelectedTotalText(const std::vector<int>& rows);

  // Posts the sessions of the grid rows given (in that order) after the confirmation, with the
  // progress window modal meanwhile; then reloads the grid and shows the result.
  void Post(const std::vector<int>& rows, IPostingProgress& progress);

  // The result message of a run.
  static std::string ResultText(const TPostingResult& result);

private:
  void ResetToCurrentMonth();

  TPostingServices FServices;
  TPostMode FMode = TPostMode::CounterClose;
  TDate FDateFrom{}, FDateTo{};
  std::unique_ptr<TDbQuery> FQuery;
  TMemDataSet FGrid;
};
