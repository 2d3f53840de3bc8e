/*
 * Decides how long a close may be undone and posts the closed session on a worker thread.
 * SetCounter has to come before Start, because the undo check uses the counter ID. During posting
 * the calling thread sits in the modal progress window, which lets the worker's queued calls run;
 * the worker closes that window as its last call, and the result is read only after the join.
 */
#include "CloseCtrSuccess.Controller.h"

#include "dmCounter.h"

#include <AppSession.h>
#include <BackgroundTasks.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <PosDialogs.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>
#include <VendraPosting.Controller.h>
#include <dmFirebird.h>
#include <dmPosting.h>

#include <chrono>
#include <thread>

TCloseCtrSuccessController::TCloseCtrSuccessController(ICounterObserver& observer, TAutoPostServices services)
    : FObserver(observer), FServices(std::move(services)) {}

void TCloseCtrSuccessController::SetCounter(std::int64_t counterID, std::string counterDesc) {
  FCounterID = counterID;
  FCounterDesc = std::move(counterDesc);
}

void TCloseCtrSuccessController::Start(TDateTimeOffset closeAt) {
  // A zero time stands for no close time and stays zero; converting it would shift it by the zone
  // offset, so it would no longer look empty.
  FCloseAtTime = closeAt.Utc == TUtcTime{} ? TDateTime{} : UtcToLocal(closeAt.Utc);
  RefreshUndo();
}

// With 42 seconds left the caption is "Undo (42s)". The observer can refuse while seconds remain,
// and then the plain caption is used.
void TCloseCtrSuccessController::RefreshUndo() {
  const int remaining = FObserver.UndoSecondsRemaining(FCloseAtTime);
  FUndoEnabled = FObserver.CanUndoClose(FCounterID, FCloseAtTime);
  FUndoCaption = FUndoEnabled ? "Undo (" + std::to_string(remaining) + "s)" : "Undo";
}

bool TCloseCtrSuccessController::Undo() {
  if (!CheckAccessRight(RightId::UndoCloseCounter)) return false;
  // The close is cleared before the session is reloaded, so the reload sees the counter without
  // it.
  TdmCounter::UpdateUndoCtrLog(FCounterID);
  TAppSession::LoadCounterSession();
  return true;
}

void TCloseCtrSuccessController::ExecuteAutoPost() {
  if (FCounterID <= 0) return;
  // Session state and the query text are read here, on the UI thread, so the worker needs only
  // copies.
  const TPostMode mode = TAppSession::PostingMethod;
  const std::string sql = TdmPosting::CreateAutoPostingQuery(mode, FCounterID)->SQL();
  const std::int64_t counterID = FCounterID;
  const std::function<void()> resend = FServices.ResendPendingEInvoices;
  auto post = FServices.PostCounters;
  if (!post)
    post = [](TDbQuery& query, TDbConnection& connection, TPostingResult& result, TPostMode postMode,
              const TPostingProgress& progress) {
      TPostingService().PostCounters(query, connection, false, result, postMode, progress);
    };
  std::unique_ptr<IPostingProgress> progress = FServices.ProgressWindow("Closing Counter", "Posting counter session...");
  IPostingProgress* window = progress.get();
  TPostingResult result;  // written by the thread until its last queued call

  // Capturing locals by reference works because the thread is joined before any of them goes out
  // of scope.
  std::thread run([&] {
    try {
      if (resend) RunOnUiThreadAndWait(resend);
      TDbConnectionParams params;
      RunOnUiThreadAndWait([&params] { params = GetConnection().Params(); });
      TDbConnection connection(params);
      connection.Connect();
      TDbQuery query(connection);
      query.SetSQL(sql);
      if (TDbParam* id = query.FindParam("CTRLOGID")) id->SetInt64(counterID);
      query.Open();
      if (!query.Eof())
        post(query, connection, result, mode, [window](int done, int total) {
          // Captured by value: the numbers are gone from the worker's stack by the time the queued
          // call runs.
          PostToUiThread([window, done, total] { window->SetProgress(done, total); });
        });
    } catch (const std::exception& e) {
      // An exception leaving a thread function would end the program, so it becomes one failure
      // with its text.
      ++result.Failed;
      result.Errors.push_back(e.what());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Reached after errors too; otherwise RunModal would not return.
    PostToUiThread([window] { window->Close(); });
  });
  progress->RunModal();
  {
    // The close is the thread's last queued call, so it has (nearly) ended.
    TUiThreadWait waiting;
    run.join();
  }
  progress.reset();
  const TSummary summary = AutoPostSummary(result);
  PosMessageBox(summary.Text, summary.Caption, MB_OK | summary.Icon);
}

// Failures win over successes: 3 posted and 1 failed gives the warning with both counts. Only 0
// and 0 gives the "no unposted records" text.
TCloseCtrSuccessController::TSummary TCloseCtrSuccessController::AutoPostSummary(const TPostingResult& result) {
  const std::string counts =
      "Success: " + std::to_string(result.Success) + "  |  Failed: " + std::to_string(result.Failed);
  if (result.Failed != 0) {
    std::string details;
    for (const std::string& line : result.Errors) details += (details.empty() ? "" : "\r\n") + line;
    return {"Auto-posting completed with errors.\r\n" + counts + "\r\n\r\n--- ERROR DETAILS ---\r\n" + details, "Warning",
            MB_ICONWARNING};
  }
  if (result.Success < 1) return {"No unposted records found for this counter session.", "Info", MB_ICONINFORMATION};
  return {"Auto-posting completed successfully.\r\n" + counts, "Posting Result", MB_ICONINFORMATION};
}
