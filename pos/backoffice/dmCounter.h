#pragma once

#include "CounterDTO.h"

#include <cstdint>
#include <memory>
#include <string>

class TDbQuery;
class TMemDataSet;

// Every statement of the counter sessions (CTR_LOG, CTR_LOG_PAYMENT, CASH_FLOW): opening a
// counter, cash in and out, the closing summary, the close and its undo, and the look-ups around
// them. Class methods only, over the shared connection (UI thread), values always bound and table
// names taken from TDBTable. The session's counter state lives in TAppSession.
//
// Database errors propagate (EDatabaseError). The writes of a close (InsertCtrPayment,
// UpdateCtrLog) run in the caller's transaction; the other writes in the connection's automatic one.
class TdmCounter {
public:
  TdmCounter() = delete;

  // The letters after a day's first counter number: "" for the first session (n = 0), "A" for the
  // second, ... "Z" for the 27th, then "AA", "AB", ... so numbers stay letters however many
  // sessions a day holds.
  static std::string CounterNoSuffix(std::int64_t sessionsBefore);

  // Writes a new CTR_LOG row on the application clock's day for this terminal and the signed-in
  // user: number "<terminal>-yyyymmdd" plus CounterNoSuffix of the terminal's sessions that day
  // (open or closed), the posting method, the float and the note ("-" when empty; a note of blanks
  // is kept as it is). Then marks the session's counter open. Always true.
  static bool OpenCounter(Currency openBal, const std::string& note);

  // One CASH_FLOW row; a description that is blank after trimming is stored as null.
  static void InsertCashFlowRecord(const TCashFlowEntry& entry);

  // The closing summary of a session, one row per payment method, currency and rate that has sales
  // or counted amounts, plus every active method, ordered by method name, currency, rate. Fields:
  // pm_code, "Payment Method", CURRENCY_CODE, CURRENCY_RATE (Float), "Expected", ACTUAL_AMT (null
  // when none was counted), SALES_AMOUNT (the knock-off total of the sales; below 0 is suspect).
  // "Expected" is the rounded sales in the local currency, plus float and net cash flow for
  // cashCode. The counted amounts are typed into this dataset and written only by the close.
  static std::unique_ptr<TMemDataSet> GetClosingSummary(const std::string& cashCode, std::int64_t counterID);
  // One CTR_LOG_PAYMENT row per summary row (updated when the method, currency and rate are
  // there already); a null counted amount is written as 0.
  static void InsertCtrPayment(TMemDataSet& closingSummary, std::int64_t counterID);
  // The close totals of a session, stamped with the signed-in user and the application clock now.
  static TCtrLogSummary GetCounterLogSummary(std::int64_t counterID);
  // Writes the close fields; CASHBAL is the counted amount of cashCode's summary rows (0 without a
  // summary).
  static void UpdateCtrLog(const TCtrLogSummary& summary, TMemDataSet* closingSummary, const std::string& cashCode);
  // Clears the close fields and POSTEDAT; the counted amounts stay for the next close.
  static void UpdateUndoCtrLog(std::int64_t counterID);
  // Throws when no row of that method, currency and rate is there to take the amount.
  static void UpdatePaymentActual(std::int64_t counterID, const std::string& pmCode, const std::string& currencyCode,
                                  double rate, Currency actual);

  static TCashSummary GetCashSummary(std::int64_t counterID, const std::string& cashCode);
  // "" when there is no such session.
  static std::string GetCounterNo(std::int64_t counterID);
  // True when the session exists and is not posted.
  static bool GetCounterLogPostedAt(std::int64_t counterID);

  // The management screen's summaries of one session, prepared with `counter_id` bound but not
  // opened; the screen re-binds counter_id for each session it shows. Amounts are DECIMAL(18,2),
  // rates as stored, moments as stored (UTC); rows by method name, currency code, rate.
  //
  // A closed session's sales per stored CTR_LOG_PAYMENT row: pm_code, "Payment Method",
  // CURRENCY_CODE, CURRENCY_RATE, amount (the expected amount, less float and net cash flow for
  // cashCode, bound as cash_code) and SALES_COUNT (unvoided sales with a line above 0 of that code
  // and rate, whatever its currency).
  static std::unique_ptr<TDbQuery> GetSalesSummary(std::int64_t counterID, const std::string& cashCode);
  // An open session's sales straight from its unvoided documents, with the same columns: amount
  // is each line converted by its rate and rounded to cents, then summed.
  static std::unique_ptr<TDbQuery> GetLiveSalesSummary(std::int64_t counterID);
  // The stored expected and counted amounts: pm_code, "Payment Method", CURRENCY_CODE,
  // CURRENCY_RATE, expected, actualamt (each 0 when null).
  static std::unique_ptr<TDbQuery> GetPaymentSummary(std::int64_t counterID);
  // Four rows of "Type" and "Amount" over the unvoided documents: "Return" (absolute refunds),
  // "Bill Discount", "Item Discount", "Tax Amount".
  static std::unique_ptr<TDbQuery> GetDeductionSummary(std::int64_t counterID);
  // The cash movements, newest first: docdatetime, name, amount, type, reason ("-" when none).
  static std::unique_ptr<TDbQuery> GetCashFlowLog(std::int64_t counterID);
  // The held bills of the session's sales: autokey (of the held bill), docdatetime, name, amount,
  // remark ("-" when none).
  static std::unique_ptr<TDbQuery> GetHoldBills(std::int64_t counterID);
  // The voided sales: autokey, docdatetime, name, amount, voiddesc ("-" when none).
  static std::unique_ptr<TDbQuery> GetVoidBills(std::int64_t counterID);

  // The counter list (not opened): autokey, counterno, note, code (terminal), openat, closeat,
  // openbyname, closebyname, newest first; with a day, the sessions opened or closed on that local
  // day.
  static std::unique_ptr<TDbQuery> GetCounterLogFiltered(const TCounterLogFilter& filter);
};
