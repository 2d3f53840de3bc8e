#pragma once

#include <Currency.h>
#include <DateTime.h>

#include <cstdint>
#include <string>

// The records that carry a counter session's data between the counter screens, the workflow
// coordinator (CounterObserver.h) and the data class (dmCounter.h). Amounts are in the local
// currency.

// One cash movement, one CASH_FLOW row.
struct TCashFlowEntry {
  std::int64_t UserID = 0;
  std::int64_t CounterID = 0;
  TDateTimeOffset DocDateTime;
  std::string TypeCode;     // "CI" cash in, "CO" cash out
  std::string Description;  // the cashier's reason, trimmed; may be empty
  Currency Amount;          // positive for cash in, negative for cash out
};

// The close fields of one session as written into its CTR_LOG row.
struct TCtrLogSummary {
  std::int64_t CounterID = 0;
  std::int64_t CloseByID = 0;
  TDateTimeOffset CloseAt;
  Currency CashInOut;
  Currency CashBal;  // left 0: the close takes the counted cash from the closing summary
  Currency VoidAmt;
  Currency TaxAmt;
  Currency DiscAmt;
  Currency SalesReturnAmt;
  std::int64_t CountBill = 0;
  std::int64_t CountVoid = 0;
  std::int64_t CountCN = 0;
};

// The cash position of one session.
struct TCashSummary {
  Currency CashSales;
  Currency OpeningCash;
  Currency CashIn;
  Currency CashOut;  // zero or negative, as stored
  Currency ExpectedTotal;
  Currency ActualCash;
  Currency Variance;
};

// The filter of the counter list: one local day, or every session.
struct TCounterLogFilter {
  TDate DatePick{};
  bool HasDatePick = false;
};
