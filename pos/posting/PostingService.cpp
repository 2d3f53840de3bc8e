/*
 * Turns a closed counter session into numbered invoices and payments at the back office and
 * records how far that got. The session's sale keys are cut into batches, each batch is posted or
 * found to be there already, and the outcome of all batches is stored as a digit string before
 * payments are tried. Payments run only when no batch failed, and the posted time comes last, so a
 * run that stops halfway leaves that step undone and can be repeated. The vector of batches
 * carries keys, amounts and errors from step to step.
 */
#include "PostingService.h"
#include "dmPosting.h"

#include <AsciiText.h>
#include <DbConnection.h>
#include <DbQuery.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

// One lock per counter number for the life of the process, so that the posting window and the
// close-counter posting never post the same session's documents at the same time.
std::mutex& CounterLock(const std::string& counterNo) {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  // This mutex guards only the map and is released on return. The reference handed out stays
  // valid, because each lock sits behind a unique_ptr and no entry is erased.
  const std::lock_guard<std::mutex> hold(guard);
  // Upper-casing makes "c01" and "C01" share one lock.
  auto& lock = locks[UpperAsciiText(counterNo)];
  if (!lock) lock = std::make_unique<std::mutex>();
  return *lock;
}

}  // namespace

TPostingService::TPostingService(TApiClient client) : FClient(std::move(client)) {}

void TPostingService::PostCounters(TDbQuery& query, TDbConnection& connection, bool currentRowOnly,
                                   TPostingResult& result, TPostMode mode, const TPostingProgress& progress) const {
  if (mode != TPostMode::CounterClose) return;
  if (currentRowOnly) {
    PostCounterRow(query, connection, result);
    if (progress) progress(1, 1);
    return;
  }
  const int total = int(query.RecordCount());
  for (query.First(); !query.Eof(); query.Next()) {
    PostCounterRow(query, connection, result);
    if (progress) progress(result.Success + result.Failed, total);
  }
}

void TPostingService::PostCounterRow(const TDbQuery& query, TDbConnection& connection, TPostingResult& result) const {
  const std::string counterNo = query.FieldByName("COUNTERNO").AsString();
  // Any setting other than the opening date takes the closing moment.
  const char* column = TAppSession::PostingDate == TPostDate::OpenCounterDate ? "OPENAT" : "CLOSEAT";
  PostCounter(counterNo, query.FieldByName(column).AsDateTimeOffset(), connection, result);
}

void TPostingService::PostCounter(const std::string& counterNo, TDateTimeOffset postDate, TDbConnection& connection,
                                  TPostingResult& result) const {
  // Held through the back-office calls and the final database write, so a second posting of this
  // counter builds its batches only after the first has ended. Other counters use other locks and
  // are not held up.
  const std::lock_guard<std::mutex> hold(CounterLock(counterNo));
  std::vector<TInvoiceBatch> batches = BuildInvoiceBatches(connection, counterNo);
  // A session without sale keys ends here: neither count moves and the posting columns stay as
  // they are.
  if (batches.empty()) return;
  const bool invoicesIn = PostInvoiceBatches(connection, counterNo, postDate, batches);
  // Written before the outcome is judged, so the digits are kept when a batch or a later payment
  // fails. Three batches of which the second failed give "101".
  TdmPosting::UpdateCounterPostStatus(connection, counterNo, EncodeBatchStatus(batches));
  if (!invoicesIn) {
    LogFailedBatches(counterNo, batches, &result.Errors);
    ++result.Failed;
    return;
  }
  // The payments are built from the batches, so they wait until every invoice is in.
  if (!PostCounterPayments(connection, counterNo, postDate, batches, &result.Errors)) {
    ++result.Failed;
    return;
  }
  MarkCounterPosted(connection, counterNo);
  ++result.Success;
}

// Numbers run on across promoters, but a batch never mixes two of them. Groups of 250 and 30 keys
// on counter C1 give batches of 100, 100, 50 and 30 sales, named C1-1 to C1-4. A rerun looks
// invoices up by these names, so groups and keys must come in the same order each time.
std::vector<TInvoiceBatch> TPostingService::BuildInvoiceBatches(TDbConnection& connection, const std::string& counterNo) {
  std::vector<TInvoiceBatch> batches;
  for (const TSalesGroup& group : TdmPosting::GetSalesGroupKeys(connection, counterNo)) {
    for (std::size_t from = 0; from < group.Keys.size(); from += BatchSize) {
      TInvoiceBatch batch;
      batch.BatchIndex = int(batches.size());
      batch.InvoiceNo = counterNo + "-" + std::to_string(batch.BatchIndex + 1);
      batch.PromoterCode = group.PromoterCode;
      // The last batch of a group takes what is left: with 250 keys and from at 200, the end is
      // min(250, 300) = 250.
      const std::size_t to = std::min(group.Keys.size(), from + BatchSize);
      batch.SaleKeys.assign(group.Keys.begin() + std::ptrdiff_t(from), group.Keys.begin() + std::ptrdiff_t(to));
      batches.push_back(std::move(batch));
    }
  }
  return batches;
}

// Only the digits are stored, so the batches are rebuilt from the sales and the digits are laid
// over them by index.
std::vector<TInvoiceBatch> TPostingService::GetInvoiceBatchesWithStatus(TDbConnection& connection,
                                                                        const std::string& counterNo) {
  std::vector<TInvoiceBatch> batches = BuildInvoiceBatches(connection, counterNo);
  if (batches.empty()) return batches;
  const std::string status = TdmPosting::GetCounterPostStatus(connection, counterNo);
  // Padding gives at least one digit per batch, which keeps the indexing below in range even for
  // an empty column.
  const std::vector<int> digits = DecodeBatchStatus(status, int(batches.size()));
  for (TInvoiceBatch& batch : batches) {
    batch.StatusRaw = status;
    // A digit other than 1, including one added by padding, reads as failed; bsPending does not
    // come out of here.
    batch.Status = digits[std::size_t(batch.BatchIndex)] == 1 ? TBatchStatus::bsSuccess : TBatchStatus::bsFailed;
  }
  return batches;
}

std::string TPostingService::EncodeBatchStatus(const std::vector<TInvoiceBatch>& batches) {
  std::string status;
  // A batch still pending is written as "0", just like a failed one.
  for (const TInvoiceBatch& batch : batches) status += batch.Status == TBatchStatus::bsSuccess ? '1' : '0';
  return status;
}

std::vector<int> TPostingService::DecodeBatchStatus(const std::string& status, int count) {
  std::string padded = status;
  // The text "1" for three batches becomes "100", so the first batch keeps its success and the
  // other two read 0.
  if (int(padded.size()) < count) padded.append(std::size_t(count) - padded.size(), '0');
  std::vector<int> digits;
  for (const char ch : padded) digits.push_back(ch >= '0' && ch <= '9' ? ch - '0' : 0);
  return digits;
}

void TPostingService::PostInvoiceBatch(TDbConnection& connection, const std::string& counterNo, TDateTimeOffset postDate,
                                       TInvoiceBatch& batch) const {
  try {
    Currency discount, rounding;
    // Filled in before the look-up, so a batch found at the back office also has its Amount. A
    // missing summary throws and ends up as the batch's error text.
    if (!TdmPosting::GetBatchSummary(connection, batch.SaleKeys, discount, rounding, batch.Amount))
      throw std::runtime_error("No sales summary for batch " + batch.InvoiceNo);
    std::string lookupError;
    std::optional<TGetSalesInvoice> found;
    try {
      found = FClient.GetSalesInvoiceByDocNo(batch.InvoiceNo, "/salesinvoice/*", lookupError);
    } catch (const std::exception&) {
      // A failed look-up counts as not found: the post itself tells whether the invoice is there.
    }
    // An invoice already there counts as success and is not posted again; RemoteKey is left as it
    // was.
    if (found) {
      batch.Status = TBatchStatus::bsSuccess;
      return;
    }
    const TPostSalesInvoice invoice = TdmPosting::GetBatchedSalesInvoiceData(
        connection, counterNo, TAppSession::DefaultCustomerCode, batch.PromoterCode, postDate, postDate, rounding,
        discount, batch.SaleKeys, batch.BatchIndex);
    batch.RemoteKey = FClient.PostSalesInvoice(invoice);
    batch.Status = TBatchStatus::bsSuccess;
  } catch (const std::exception& e) {
    // The failure stays inside the batch, so the loop in PostInvoiceBatches goes on to the next
    // one; LogFailedBatches reads the text later.
    batch.Status = TBatchStatus::bsFailed;
    batch.ErrorMsg = e.what();
  }
}

bool TPostingService::PostInvoiceBatches(TDbConnection& connection, const std::string& counterNo,
                                         TDateTimeOffset postDate, std::vector<TInvoiceBatch>& batches) const {
  bool allIn = true;
  for (TInvoiceBatch& batch : batches) {
    PostInvoiceBatch(connection, counterNo, postDate, batch);
    // The flag is combined after the post, so an earlier failure does not keep later batches from
    // being tried.
    allIn = allIn && batch.Status != TBatchStatus::bsFailed;
  }
  return allIn;
}

void TPostingService::LogFailedBatches(const std::string& counterNo, const std::vector<TInvoiceBatch>& batches,
                                       std::vector<std::string>* errors) {
  // Callers may pass null when they want no error lines.
  if (!errors) return;
  for (const TInvoiceBatch& batch : batches)
    if (batch.Status == TBatchStatus::bsFailed)
      errors->push_back("Counter " + counterNo + " batch " + batch.InvoiceNo + ": " + batch.ErrorMsg);
}

bool TPostingService::PostCounterPayments(TDbConnection& connection, const std::string& counterNo,
                                          TDateTimeOffset postDate, const std::vector<TInvoiceBatch>& batches,
                                          std::vector<std::string>* errors) const {
  try {
    std::vector<TCustomerPaymentDoc> payments = TdmPosting::GetCounterPaymentData(connection, counterNo, postDate, batches);
    // A session with no payments to post counts as done, which lets PostCounter mark it as posted.
    if (payments.empty()) return true;
    // Document numbers are kept in upper case on both sides, so a difference in letter case does
    // not cause a second post.
    std::set<std::string> posted;
    try {
      std::string lookupError;
      for (const TCustomerPayment& payment : FClient.GetCustomerPaymentsByDocNo(counterNo, "/customerpayment", lookupError))
        posted.insert(UpperAsciiText(payment.docno));
    } catch (const std::exception&) {
      // None found: every payment is posted, and the back office refuses what it already holds.
    }
    for (TCustomerPaymentDoc& payment : payments) {
      if (posted.contains(UpperAsciiText(payment.docno))) continue;
      // One document per call: if the third payment fails, the first two have been sent already,
      // and the next run can skip them by number. The failure leaves the loop, so later payments
      // wait for that run too.
      std::vector<TCustomerPaymentDoc> one{payment};
      FClient.PostCustomerPayments(one, TAppSession::DefaultCustomerCode);
    }
    return true;
  } catch (const std::exception& e) {
    if (errors) errors->push_back("Counter " + counterNo + " payment: " + e.what());
    return false;
  }
}

void TPostingService::MarkCounterPosted(TDbConnection& connection, const std::string& counterNo) {
  connection.StartTransaction();
  try {
    TdmPosting::UpdateCounterPostTime(connection, counterNo);
    connection.Commit();
  } catch (...) {
    // A failing commit may already have ended the transaction, hence the check before rolling
    // back. The error then leaves PostCounter before Success is raised.
    if (connection.InTransaction()) connection.Rollback();
    throw;
  }
}
