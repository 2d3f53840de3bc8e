#pragma once

#include "ProcessRefund.Controller.h"

#include <DateTime.h>

#include <cstdint>
#include <string>
#include <vector>

// The bill a refund is made for, as the transaction list shows it.
struct TRefundBill {
  std::int64_t AutoKey = 0;  // 0 for a bill only the back office holds
  std::string DocNo;
  TDateTime DocDateTime{};    // local time
  std::string CustId, PriceTag, CashierName;
  Currency Amount, DiscAmt, TaxAmt, Rounding, Tender;
};

// A payment of a bill only the back office holds.
struct TRefundSourcePayment {
  std::string PmCode;
  Currency Amount;
};

// What the cashier gave besides the lines.
struct TRefundEntry {
  std::string Reason;  // the listed reason, or the text typed for "Other"
  std::string Remark;  // stored null when blank
  std::string ReferNo; // stored null when blank
};

// Writes the refund document of the ticked lines: the number from the session's numbering (whose
// period row is created when missing), the "RF" document, its payment, its lines with the stock
// they bring back, and, for a bill only the back office holds (`copyBill`), the bill's local "SL"
// copy with its payments and lines and the stock they took. Needs an open transaction on the
// shared connection, which the caller commits or rolls back. Returns the new document number.
// Throws std::runtime_error when no number can be had; database errors pass through.
std::string SaveRefund(const TRefundBill& bill, const TProcessRefundController& refund, const TRefundEntry& entry,
                       bool copyBill, const std::vector<TRefundSourcePayment>& sourcePayments);

// Whether SALES holds a row with this document number.
bool BillIsStoredLocally(const std::string& docNo);
