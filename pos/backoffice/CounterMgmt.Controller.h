#pragma once

#include "CounterInterfaces.h"

#include <DateTime.h>
#include <MemDataSet.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDataSetChangeLog;
class TDbQuery;

// What the counter management screen asks of the rest of the program.
struct TCtrMgmtServices {
  // The transaction list filtered by counter number over start..end (local). Empty while the
  // program has no transaction list: "View Transaction" is then left out.
  std::function<void(const std::string& counterNo, TDateTime start, TDateTime end)> ShowTransaction;
};

// The details of the selected session as shown; every text "" when none is selected.
struct TCounterDetails {
  std::string TerminalID;
  std::string CounterNo;
  std::string OpeningTime;
  std::string CloseTime;  // "-" while open
  std::string OpenedBy;
  std::string ClosedBy;  // "-" while open
  std::string Note;      // "-" when empty
};

enum class TCounterStatus { None, Open, Closed };

// The counter management screen's logic: the sessions opened or closed on a picked day and, for
// the selected one, its details and summaries; closing the open counter, cash in and out, undoing
// a recent close and correcting counted amounts after a close. Every counter step goes through
// the observer. Rights are asked through CheckAccessRight (RequestAuthorization where a supervisor
// must always sign); refused rights do nothing. Database errors of the actions are shown through
// the message service. UI thread only.
//
// The datasets keep their fields for the screen's lifetime (grids may hold them); amounts are
// money, moments local wall-clock times.
//   Sessions: AUTOKEY, COUNTERNO, NOTE, CODE, OPENAT, CLOSEAT (null while open), OPENBYNAME, CLOSEBYNAME
//   SalesSummary: PM_CODE, "Payment Method", CURRENCY_CODE, CURRENCY_RATE, AMOUNT, SALES_COUNT
//   PaymentSummary: PM_CODE, "Payment Method", CURRENCY_CODE, CURRENCY_RATE, ACTUALAMT, EXPECTED
//   DeductionSummary: Type, Amount
//   CashSummary: DESCRIPTION, TYPE, AMOUNT (seven rows, see BuildCashSummary)
//   CashFlow: DOCDATETIME, NAME, TYPE, AMOUNT, REASON; HoldBills / VoidBills: AUTOKEY,
//   DOCDATETIME, NAME, AMOUNT, REMARK
class TCtrMgmtController {
public:
  TCtrMgmtController(std::unique_ptr<ICounterObserver> observer, TCtrMgmtServices services);
  ~TCtrMgmtController();

  // The day of the session's open counter, or `today`; then the list of that day.
  void Start(TDate today);
  TDate Day() const { return FDay; }
  // Lists the sessions of `day` and selects the newest.
  void SetDay(TDate day);
  // Re-reads the list of the day and selects its first (newest) session, or clears the details.
  void Refresh();
  // Selects a 0-based row of Sessions; out of range clears the selection.
  void Select(int row);
  int SelectedRow() const { return FSelectedRow; }

  std::int64_t CounterID() const { return FCounterID; }
  const std::string& CounterNo() const { return FCounterNo; }
  const TCounterDetails& Details() const { return FDetails; }
  TCounterStatus Status() const { return FStatus; }
  // Close Counter and Cash Management are offered for an open session only; the payment and cash
  // summaries, printing and the menu for a closed one.
  bool IsOpen() const { return FStatus == TCounterStatus::Open; }
  bool IsClosed() const { return FStatus == TCounterStatus::Closed; }

  TMemDataSet& Sessions() { return FSessions; }
  TMemDataSet& SalesSummary() { return FSales; }
  TMemDataSet& PaymentSummary() { return FPayments; }
  TMemDataSet& DeductionSummary() { return FDeductions; }
  TMemDataSet& CashSummary() { return FCashSummary; }
  TMemDataSet& CashFlow() { return FCashFlow; }
  TMemDataSet& HoldBills() { return FHoldBills; }
  TMemDataSet& VoidBills() { return FVoidBills; }

  // "Close Counter": a supervisor must always authorise when POSCloseCounterwPwd is set, otherwise
  // the user's right or a supervisor's grant; then the observer's close, and the list is re-read
  // whatever it answered.
  void CloseCounter();
  // "Cash Management": with the right, the observer's cash in/out; the list is re-read on OK.
  void CashManagement();
  // "Undo Closed Counter" is offered for the newest session of the list while the observer allows
  // the undo of its close (inside the undo window, not posted).
  bool CanUndo();
  // With the right (and while CanUndo): clears the close, reloads the session's counter and lists
  // the reopened session's day.
  void Undo();
  bool HasViewTransaction() const { return bool(FServices.ShowTransaction); }
  // With the right: the transactions of the selected session from its opening to its close.
  void ViewTransaction();
  void PrintBatchReport();
  void PrintCounterReport();

  // Editing the counted amounts of a closed session. BeginEdit needs the right and a closed
  // session; false when refused.
  bool BeginEdit();
  bool Editing() const { return FEditing; }
  bool HasPendingEdits() const;
  // Asks "Save changes to payment summary?"; No keeps editing and returns false. Yes writes every
  // changed row in one transaction (an error rolls back and shows "Error applying updates: ..."),
  // re-reads the payment and cash summaries and leaves editing.
  bool SaveEdit();
  // With changes, asks "Discard changes?" (No keeps editing, false); otherwise or on Yes drops
  // them and leaves editing.
  bool CancelEdit();

  // "Cash In" for CI, "Cash Out" for CO (blanks and letter case ignored), any other text as is.
  static std::string CashFlowTypeText(const std::string& type);
  // A payment summary row's actual less expected amount.
  static Currency Difference(const TRecord& payment);
  // Whether the differences of the payment summary add up to less than 0 (the footers of the
  // actual amount and the difference then show in the negative colour).
  bool NegativeDifference() const;

private:
  void BuildList();
  void ClearDetails();
  void LoadPayments();
  void BuildCashSummary();
  void LeaveEditing();
  TDateTime CloseTime() const;

  std::unique_ptr<ICounterObserver> FObserver;
  TCtrMgmtServices FServices;
  TDate FDay{};
  int FSelectedRow = -1;
  std::int64_t FCounterID = 0;
  std::string FCounterNo;
  TDateTime FStartDate{};
  TDateTime FEndDate{};
  TCounterDetails FDetails;
  TCounterStatus FStatus = TCounterStatus::None;
  bool FEditing = false;

  TMemDataSet FSessions, FSales, FPayments, FDeductions, FCashSummary, FCashFlow, FHoldBills, FVoidBills;
  std::unique_ptr<TDbQuery> FQuerySales, FQueryLiveSales, FQueryPMSum, FQueryDdSum, FQueryCashFlow, FQueryHoldBill,
      FQueryVoidBill;
  std::unique_ptr<TDataSetChangeLog> FPaymentChanges;
};
