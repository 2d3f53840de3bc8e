#pragma once

#include "ApiClient.h"

#include <AppSession.h>
#include <Currency.h>
#include <DateTime.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDbConnection;
class TDbQuery;

enum class TBatchStatus { bsPending, bsSuccess, bsFailed };

// One consolidated invoice of a counter session: at most 100 sales of one promoter.
struct TInvoiceBatch {
  int BatchIndex = 0;                   // from 0, over all promoters of the session
  std::string InvoiceNo;                // counter number "-" BatchIndex + 1
  std::string PromoterCode;             // "" for sales without promoter
  std::vector<std::int64_t> SaleKeys;   // ascending
  Currency Amount;                      // the batch total (sales + rounding - discount)
  std::string RemoteKey;                // the back office's key, or "ALREADY_EXISTS"
  TBatchStatus Status = TBatchStatus::bsPending;
  std::string StatusRaw;                // POSTSTATUS as read
  std::string ErrorMsg;
};

// What a run adds up for its caller; written by the posting thread only.
struct TPostingResult {
  int Success = 0;
  int Failed = 0;
  std::vector<std::string> Errors;  // one line per failure
};

using TPostingProgress = std::function<void(int done, int total)>;

// Posts closed counter sessions to the back office: each session's valid sales as consolidated
// invoices (one per batch), then its tenders as customer payments that knock them off. Every
// document is looked up by its number first, so a rerun completes what a failed run left out.
// POSTSTATUS keeps one digit per batch; POSTEDAT is set only when every invoice and payment is in.
//
// Runs on the calling thread with the connection given (a posting thread's own); back-office
// calls block up to the client's time-out. Two postings of one counter number in this process run
// one after the other.
class TPostingService {
public:
  explicit TPostingService(TApiClient client = TApiClient());

  static constexpr int BatchSize = 100;

  // Posts the session of the query's current row, or of every row from the first. The query needs
  // COUNTERNO, OPENAT and CLOSEAT. Nothing happens for a mode other than counter close. Progress
  // gets (1, 1) for the current row, else (done so far, rows) after each row. A database error
  // while building batches or writing the posting columns ends the run and is thrown; counts
  // made so far stay.
  void PostCounters(TDbQuery& query, TDbConnection& connection, bool currentRowOnly, TPostingResult& result,
                    TPostMode mode, const TPostingProgress& progress = {}) const;
  // The posting date of the row (opening or closing moment, as the posting-date setting says).
  void PostCounterRow(const TDbQuery& query, TDbConnection& connection, TPostingResult& result) const;
  void PostCounter(const std::string& counterNo, TDateTimeOffset postDate, TDbConnection& connection,
                   TPostingResult& result) const;

  static std::vector<TInvoiceBatch> BuildInvoiceBatches(TDbConnection& connection, const std::string& counterNo);
  static std::vector<TInvoiceBatch> GetInvoiceBatchesWithStatus(TDbConnection& connection, const std::string& counterNo);
  // One digit per batch: "1" in the back office, "0" otherwise.
  static std::string EncodeBatchStatus(const std::vector<TInvoiceBatch>& batches);
  // The digits of `status` for `count` batches, padded with "0" on the right (digits stay with
  // their batches); a longer text stays whole; a character that is no digit reads 0.
  static std::vector<int> DecodeBatchStatus(const std::string& status, int count);

  // Never throws: a failure marks the batch failed with its text.
  void PostInvoiceBatch(TDbConnection& connection, const std::string& counterNo, TDateTimeOffset postDate,
                        TInvoiceBatch& batch) const;
  // True when no batch failed; every batch is tried.
  bool PostInvoiceBatches(TDbConnection& connection, const std::string& counterNo, TDateTimeOffset postDate,
                          std::vector<TInvoiceBatch>& batches) const;
  static void LogFailedBatches(const std::string& counterNo, const std::vector<TInvoiceBatch>& batches,
                               std::vector<std::string>* errors);
  // True when every payment is in the back office. Never throws: a failure adds
  // "Counter <no> payment: <text>" and answers false.
  bool PostCounterPayments(TDbConnection& connection, const std::string& counterNo, TDateTimeOffset postDate,
                           const std::vector<TInvoiceBatch>& batches, std::vector<std::string>* errors) const;
  // POSTEDAT in a transaction of its own.
  static void MarkCounterPosted(TDbConnection& connection, const std::string& counterNo);

private:
  TApiClient FClient;
};
