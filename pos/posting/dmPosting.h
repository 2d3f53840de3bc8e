#pragma once

#include "SalesInvoiceDTO.h"

#include <AppSession.h>
#include <Currency.h>
#include <DateTime.h>
#include <MyInvois.Doc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDbConnection;
class TDbQuery;
class TMemDataSet;
struct TInvoiceBatch;

// The sales of a counter session with one promoter ("" for sales without one).
struct TSalesGroup {
  std::string PromoterCode;
  std::vector<std::int64_t> Keys;
};

// The posting data: the counter sessions that can be posted and their posting state, the sales of
// a session by promoter and batch, and the back-office documents of a batch and of a session.
//
// Methods that take a connection use only that one, so a posting thread calls them with its own;
// the others run on the shared connection of the UI thread. Values are always bound; only table
// names and lists of whole-number keys are written into statement text. Database errors
// (EDatabaseError) pass to the caller.
class TdmPosting {
public:
  // The MyInvois e-invoice of one saved sale: the master's current SALES row, every detail row
  // from the current one to the end (the detail is left at its end) and the company profile's
  // current row. Columns are found by name in any letter case. Touches no database; a rate text
  // with "%" that is no number raises, and the half-built document is dropped.
  static MyInvois::IMyInvoisDoc BuildInvoice(const TMemDataSet& AMasterDS, TMemDataSet& ADetailDS,
                                             const TMemDataSet& ASupplierDS);

  // --- Sessions and their posting state ---

  // The closed sessions with at least one sale that is neither voided nor held, whose closing
  // moment falls on a local day from :DATEFROM to :DATETO (UpdatePostingQuery binds them), and
  // whose posting method is 0. Columns OPENAT, CLOSEAT, CASHIER, COUNTERNO, AMOUNT (sales less
  // discounts plus tax and rounding) and POSTED ("Yes"/"No"). Opened at once with the range
  // empty, so it starts without rows. The mode is not used.
  static std::unique_ptr<TDbQuery> CreateManualPostingQuery(TPostMode mode);
  // One unposted closed session by its key (:CTRLOGID, bound), not yet opened, with the columns
  // above but POSTED, for the posting when a counter closes. The mode is not used.
  static std::unique_ptr<TDbQuery> CreateAutoPostingQuery(TPostMode mode, std::int64_t counterID);
  // Closes the query, binds the local days `from` to `to` (both included) and opens it again.
  static void UpdatePostingQuery(TDbQuery& query, TDate from, TDate to);
  // Rebuilds `table` as the posting grid (COUNTERNO, DOCNO, OPENAT, CLOSEAT, OPENATSTR,
  // CLOSEATSTR, CASHIER, AMOUNT, POSTED) from every row of the query from the first; DOCNO lists
  // the session's invoice numbers each with "✔" (in the back office) or "✖".
  static void CreatePostingRowQuery(TDbQuery& query, TMemDataSet& table, TDbConnection& connection);
  // The local days of the session's opening and closing; both left as they are when there is no
  // such session.
  static void GetCounterDateRange(std::int64_t counterID, TDate& dateFrom, TDate& dateTo);

  // Totals of the batch's valid sales (type SL, not voided, with a document number): discount,
  // rounding, and amount = sales + rounding - discount (no tax). False, with all three 0, when
  // there are no keys or nothing to sum.
  static bool GetBatchSummary(TDbConnection& connection, const std::vector<std::int64_t>& keys,
                              Currency& totalDiscount, Currency& totalRounding, Currency& totalAmount);
  // POSTSTATUS of the session, in a statement of its own.
  static void UpdateCounterPostStatus(TDbConnection& connection, const std::string& counterNo, const std::string& status);
  // POSTEDAT = the application clock; the caller holds the transaction.
  static void UpdateCounterPostTime(TDbConnection& connection, const std::string& counterNo);
  // POSTSTATUS of the session; "" when there is none.
  static std::string GetCounterPostStatus(TDbConnection& connection, const std::string& counterNo);
  // The session's valid sales by promoter (null reads as ""), promoters ascending, keys ascending.
  static std::vector<TSalesGroup> GetSalesGroupKeys(TDbConnection& connection, const std::string& counterNo);
  // "1,2,3"; "0" for no keys, which matches no row.
  static std::string BuildINClause(const std::vector<std::int64_t>& keys);

  // --- Documents ---

  // The consolidated invoice of one batch: its sales' lines summed by item, unit, price, batch
  // and tax code, "Rounding" and "Bill Discount" lines for non-zero totals, and one e-invoice
  // attachment per sale. Reads the session settings (default customer's description, rounding
  // and discount items, location). Throws what the database or the e-invoice document throws.
  static TPostSalesInvoice GetBatchedSalesInvoiceData(TDbConnection& connection, const std::string& counterNo,
                                                      const std::string& customerCode, const std::string& promoterCode,
                                                      TDateTimeOffset docDate, TDateTimeOffset postDate,
                                                      Currency rounding, Currency billDiscount,
                                                      const std::vector<std::int64_t>& keys, int batchIndex);
  // One payment per payment code and rate of the session's valid sales, knocking off the
  // batches' invoices in order; empty when the batches hold no sales. The first rate of a code is
  // numbered counter "/" code, further rates of it get "/2", "/3" in rate order, so every payment
  // has a number of its own.
  static std::vector<TCustomerPaymentDoc> GetCounterPaymentData(TDbConnection& connection, const std::string& counterNo,
                                                                TDateTimeOffset postDate,
                                                                const std::vector<TInvoiceBatch>& batches);
  // Greedy allocation of the payments over the invoices in order: one row per payment, one column
  // per invoice. What a payment has left after the last invoice is not allocated. Throws
  // std::out_of_range for a negative amount.
  static std::vector<std::vector<Currency>> AllocateKnockoffs(const std::vector<Currency>& invoiceAmounts,
                                                              const std::vector<Currency>& paymentAmounts);
  // The e-invoice lines of one sale: its SALES_ITEMS joined to their TAX rows and summed per item,
  // price, tax and exemption, as BuildInvoice reads them.
  static void GetInvoiceLines(TDbConnection& connection, std::int64_t salesId, TMemDataSet& lines);
  // One attachment per valid sale of `keys`: "blob://<docno>[.<request uuid>].xml" ("/" as "_")
  // holding the Base64 (MIME lines) of the sale's e-invoice XML.
  static std::vector<TAttachment> GetEInvoiceAttachments(TDbConnection& connection,
                                                         const std::vector<std::int64_t>& keys);
};
