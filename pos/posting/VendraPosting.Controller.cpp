/*
 * Runs the posting of counter sessions behind a window. A date range feeds one query, the query
 * fills the grid, and the caller's row numbers pick sessions from that grid. Post copies what it
 * needs on the UI thread, starts a worker with its own connection, and keeps the UI thread in the
 * modal progress window until the worker queues the close. After the join it reloads the grid and
 * reports the result. Open has to run first, since it creates the query.
 */
#include "VendraPosting.Controller.h"
#include "dmPosting.h"

#include <AsciiText.h>
#include <BackgroundTasks.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <PosDialogs.h>
#include <StringFormatter.h>
#include <dmFirebird.h>

#include <chrono>
#include <thread>

namespace {

TDate Today() { return DateOf(TAppSession::Current.Local()); }

// Inserts commas leftwards from the decimal point: in "1234567.50" the point is at 7, so commas go
// in at 4 and then 1, giving "1,234,567.50". The sign is taken off first, or "-123.00" would
// become "-,123.00".
std::string TwoDecimals(Currency amount) {
  std::string text = amount.ToString(2);
  const bool negative = text.starts_with('-');
  if (negative) text.erase(0, 1);
  const std::size_t point = text.find('.');
  for (std::ptrdiff_t at = std::ptrdiff_t(point) - 3; at > 0; at -= 3) text.insert(std::size_t(at), ",");
  return (negative ? "-" : "") + text;
}

}  // namespace

TVendraPostingController::TVendraPostingController(TPostingServices services) : FServices(std::move(services)) {}
TVendraPostingController::~TVendraPostingController() = default;

// The last day is resolved by the calendar, so February 2024 ends on the 29th.
void TVendraPostingController::ResetToCurrentMonth() {
  const TDate today = Today();
  FDateFrom = today.year() / today.month() / std::chrono::day(1);
  FDateTo = TDate(today.year() / today.month() / std::chrono::last);
}

void TVendraPostingController::Open() {
  ResetToCurrentMonth();
  FMode = TAppSession::PostingMethod;
  FQuery = TdmPosting::CreateManualPostingQuery(FMode);
  ReloadGrid();
}

void TVendraPostingController::SetDates(TDate from, TDate to) {
  FDateFrom = from;
  FDateTo = to;
  // An end date that is not a valid calendar day skips the comparison. Equal dates pass and give a
  // range of one day.
  if (to.ok() && std::chrono::sys_days(from) > std::chrono::sys_days(to)) {
    PosMessageDlg("End date cannot be earlier than start date.", mtWarning, mbOK);
    ResetToCurrentMonth();
  }
  ReloadGrid();
}

void TVendraPostingController::FilterByCounter(std::int64_t counterID) {
  TdmPosting::GetCounterDateRange(counterID, FDateFrom, FDateTo);
  ReloadGrid();
}

void TVendraPostingController::ReloadGrid() {
  // Without a query, as before Open, there is nothing to load and the grid stays as it is.
  if (!FQuery) return;
  TdmPosting::UpdatePostingQuery(*FQuery, FDateFrom, FDateTo);
  TdmPosting::CreatePostingRowQuery(*FQuery, FGrid, GetConnection());
  FGrid.First();
}

std::string TVendraPostingController::SelectionText(const std::vector<int>& rows) const {
  if (rows.empty()) return {};
  return std::to_string(rows.size()) + " of " + std::to_string(FGrid.RecordCount()) + " counter" +
         (rows.size() > 1 ? "s" : "") + " selected";
}

// Summing moves the grid's current record and leaves it on the last row given.
std::string TVendraPostingController::SelectedTotalText(const std::vector<int>& rows) {
  Currency total;
  for (const int row : rows) {
    FGrid.SetRecNo(row);
    total += FGrid.FieldByName("AMOUNT").AsCurrency();
  }
  return TwoDecimals(total);
}

std::string TVendraPostingController::ResultText(const TPostingResult& result) {
  const std::string counts =
      "Success: " + std::to_string(result.Success) + "  |  Failed: " + std::to_string(result.Failed);
  // One failure decides the message even if other sessions succeeded: 3 successes and 1 failure
  // read "completed with errors", followed by both counts and the error lines.
  if (result.Failed > 0) {
    std::string details;
    for (const std::string& line : result.Errors) details += line + "\r\n";
    return "Posting completed with errors.\r\n" + counts + "\r\n\r\n--- ERROR DETAILS ---\r\n" + details;
  }
  if (result.Success == 0) return "No new records were posted.";
  return "Posting completed successfully.\r\n" + counts;
}

void TVendraPostingController::Post(const std::vector<int>& rows, IPostingProgress& progress) {
  if (!FGrid.Active() || FGrid.IsEmpty()) return;
  // The counter numbers are copied in the order of the rows, because the worker searches its own
  // query by number and never touches the grid. One posted row is enough to turn the question into
  // the repost warning.
  std::vector<std::string> selected;
  bool anyPosted = false;
  for (const int row : rows) {
    FGrid.SetRecNo(row);
    selected.push_back(FGrid.FieldByName("COUNTERNO").AsString());
    anyPosted = anyPosted || SameTextAscii(FGrid.FieldByName("POSTED").AsString(), "Yes");
  }
  const std::string question =
      anyPosted ? "The counter session has been posted, are you sure to repost?" : "Confirm to Post?";
  // A missing Confirm function counts as a refusal, so nothing is posted unasked.
  if (!FServices.Confirm || !FServices.Confirm(question)) return;

  const TDate from = FDateFrom, to = FDateTo;
  const TPostMode mode = FMode;
  const std::string sql = FQuery->SQL();
  const TPostingService service = FServices.PostingService ? FServices.PostingService() : TPostingService();
  const std::function<void()> resend = FServices.ResendPendingEInvoices;
  TPostingResult result;  // written by the run's thread until its last queued call

  // The lambda refers to locals of this call, so the thread must be joined before Post returns.
  std::thread run([&, selected] {
    try {
      if (resend) RunOnUiThreadAndWait(resend);
      TDbConnectionParams params;
      // The parameters are read on the UI thread, and the worker then opens a connection of its
      // own instead of sharing the UI's.
      RunOnUiThreadAndWait([&params] { params = GetConnection().Params(); });
      TDbConnection connection(params);
      connection.Connect();
      TDbQuery query(connection);
      query.SetSQL(sql);
      TdmPosting::UpdatePostingQuery(query, from, to);
      const int total = int(selected.size());
      for (int i = 0; i < total; ++i) {
        // Each search starts again at the first record, since the selected order need not be the
        // query's order.
        query.First();
        while (!query.Eof() && query.FieldByName("COUNTERNO").AsString() != selected[std::size_t(i)]) query.Next();
        // A session whose sales were voided since the grid was loaded is gone: skipped, not counted.
        if (query.Eof()) continue;
        // The service's own progress numbers are ignored and whole sessions are counted: after the
        // second of five the window gets 2 and 5. The index is captured by value because the
        // queued call may run after the loop has moved on.
        service.PostCounters(query, connection, true, result, mode, [&progress, i, total](int, int) {
          PostToUiThread([&progress, i, total] { progress.SetProgress(i + 1, total); });
        });
      }
    } catch (const std::exception& e) {
      // An exception that gets here ends the run: it counts as one failure, and the sessions still
      // waiting are not tried.
      ++result.Failed;
      result.Errors.push_back(e.what());
    }
    // Outside the try block, so the progress window is closed after a failed run too.
    PostToUiThread([&progress] { progress.Close(); });
  });
  progress.RunModal();
  {
    // The close is the thread's last queued call, so it has (nearly) ended.
    TUiThreadWait waiting;
    // Only after the join may this thread read the result, which the worker writes without a lock.
    run.join();
  }
  ReloadGrid();
  const int icon = result.Failed > 0 ? MB_ICONWARNING : MB_ICONINFORMATION;
  const char* caption = result.Failed > 0 ? "Warning" : result.Success == 0 ? "Info" : "Posting Result";
  PosMessageBox(ResultText(result), caption, MB_OK | icon);
}
