/*
 * Lists the counter sessions of one day and keeps the data of the selected one in memory datasets
 * for the screen to show. Control runs from day to list to row: SetDay leads to Refresh, which
 * rebuilds the list and selects row 0, and Select fills the details and datasets by re-running
 * stored queries for that session. Closing, cash movements and undo go through the observer or the
 * data class, after which the list is read again. Editing works on the payment dataset with a
 * change log beside it, and that log is dropped before the dataset is reloaded.
 */
#include "CounterMgmt.Controller.h"

#include "dmCounter.h"

#include <AppSession.h>
#include <DataSetChangeLog.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <PosDialogs.h>
#include <TimeHelpers.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>
#include <dmFirebird.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

struct TFieldSpec {
  const char* Name;
  TFieldType Type;
};

// Fields must be added before CreateDataSet, which builds the dataset from them. The constructor
// runs this once for each dataset, so the field layout stays the same from then on.
void Define(TMemDataSet& dataSet, std::initializer_list<TFieldSpec> fields) {
  for (const TFieldSpec& f : fields) dataSet.AddFieldDef(f.Name, f.Type);
  dataSet.CreateDataSet();
}

// The value of a result column as the dataset field's type; moments come as UTC and are shown
// as local wall-clock times.
TFieldValue ReadAs(const TDbField& field, TFieldType type) {
  // A null column stays null in the dataset. Select relies on this to tell an open session (null
  // CLOSEAT) from a closed one.
  if (field.IsNull()) return {};
  switch (type) {
    case TFieldType::LargeInt:
    case TFieldType::Integer: return field.AsInt64();
    case TFieldType::Currency: return field.AsCurrency();
    case TFieldType::Float: return field.AsDouble();
    case TFieldType::DateTime: return UtcToLocal(field.AsDateTimeOffset().Utc);
    default: return field.AsString();
  }
}

// Re-opens `query` for `counterID` and replaces the rows of `target` with its result. Each field of
// `target` is read from the column of its name, or from `renamed.second` when it is `renamed.first`.
void Reopen(TDbQuery& query, std::int64_t counterID, TMemDataSet& target,
            const std::pair<std::string, std::string>& renamed = {}) {
  // The query is closed first so that opening it again runs it with the new counter_id.
  query.Close();
  query.ParamByName("counter_id").SetInt64(counterID);
  // Opened before the target is touched: if the database refuses, the exception leaves here with
  // the old rows still in place.
  query.Open();
  target.BeginUpdate();
  target.EmptyDataSet();
  for (; !query.Eof(); query.Next()) {
    // AppendRecord takes values by position, so they are collected in the order of the target's
    // own fields, not of the query's columns. With renamed = {"REMARK", "VOIDDESC"}, the REMARK
    // field is read from VOIDDESC and the others from their own names; the default empty pair
    // matches no field.
    std::vector<TFieldValue> values;
    for (const TFieldDef& def : target.FieldDefs())
      values.push_back(ReadAs(query.FieldByName(def.Name == renamed.first ? renamed.second : def.Name), def.DataType));
    target.AppendRecord(values);
  }
  target.EndUpdate();
  target.First();
}

// Null gives an empty text, which OrDash can then turn into "-" for the closing time of an open
// session.
std::string TimeText(const TFieldValue& value) {
  return IsNullValue(value) ? std::string() : FormatDateTime(TAppSession::GetLocalTimeFormat(), ValueAsDateTime(value));
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

// Creates the datasets with their fixed fields, then the detail queries, so that Select has only
// to bind a session and copy rows.
TCtrMgmtController::TCtrMgmtController(std::unique_ptr<ICounterObserver> observer, TCtrMgmtServices services)
    : FObserver(std::move(observer)), FServices(std::move(services)) {
  using F = TFieldType;
  Define(FSessions, {{"AUTOKEY", F::LargeInt}, {"COUNTERNO", F::String}, {"NOTE", F::String}, {"CODE", F::String},
                     {"OPENAT", F::DateTime}, {"CLOSEAT", F::DateTime}, {"OPENBYNAME", F::String},
                     {"CLOSEBYNAME", F::String}});
  Define(FSales, {{"PM_CODE", F::String}, {"Payment Method", F::String}, {"CURRENCY_CODE", F::String},
                  {"CURRENCY_RATE", F::Float}, {"AMOUNT", F::Currency}, {"SALES_COUNT", F::LargeInt}});
  Define(FPayments, {{"PM_CODE", F::String}, {"Payment Method", F::String}, {"CURRENCY_CODE", F::String},
                     {"CURRENCY_RATE", F::Float}, {"ACTUALAMT", F::Currency}, {"EXPECTED", F::Currency}});
  Define(FDeductions, {{"Type", F::String}, {"Amount", F::Currency}});
  // This one has no query behind it: BuildCashSummary adds its rows one by one, in this field
  // order.
  Define(FCashSummary, {{"DESCRIPTION", F::String}, {"TYPE", F::String}, {"AMOUNT", F::Currency}});
  Define(FCashFlow, {{"DOCDATETIME", F::DateTime}, {"NAME", F::String}, {"TYPE", F::String}, {"AMOUNT", F::Currency},
                     {"REASON", F::String}});
  // Both bill lists share one shape, so the screen can set up their grids with the same columns.
  for (TMemDataSet* bills : {&FHoldBills, &FVoidBills})
    Define(*bills, {{"AUTOKEY", F::LargeInt}, {"DOCDATETIME", F::DateTime}, {"NAME", F::String},
                    {"AMOUNT", F::Currency}, {"REMARK", F::String}});

  // The -1 only fills the parameter at creation. Reopen binds the real session key before it opens
  // a query.
  FQuerySales = TdmCounter::GetSalesSummary(-1, TAppSession::CashPaymentCode);
  FQueryLiveSales = TdmCounter::GetLiveSalesSummary(-1);
  FQueryPMSum = TdmCounter::GetPaymentSummary(-1);
  FQueryDdSum = TdmCounter::GetDeductionSummary(-1);
  FQueryCashFlow = TdmCounter::GetCashFlowLog(-1);
  FQueryHoldBill = TdmCounter::GetHoldBills(-1);
  FQueryVoidBill = TdmCounter::GetVoidBills(-1);
}

// Defined here because the header only forward-declares TDbQuery and TDataSetChangeLog, and
// unique_ptr needs the complete types to delete them.
TCtrMgmtController::~TCtrMgmtController() = default;

// CounterDate is asked only while a counter is open, and may still be empty; in both cases without
// a date the list starts at `today`.
void TCtrMgmtController::Start(TDate today) {
  const std::optional<TDate> counterDay = TAppSession::IsCounterOpen ? TAppSession::CounterDate() : std::nullopt;
  SetDay(counterDay.value_or(today));
}

void TCtrMgmtController::SetDay(TDate day) {
  FDay = day;
  Refresh();
}

// Refills FSessions in the order the query returns, which matters because row 0 is taken as the
// newest session by Refresh and CanUndo.
void TCtrMgmtController::BuildList() {
  std::unique_ptr<TDbQuery> list = TdmCounter::GetCounterLogFiltered({FDay, true});
  list->Open();
  FSessions.BeginUpdate();
  FSessions.EmptyDataSet();
  for (; !list->Eof(); list->Next()) {
    std::vector<TFieldValue> values;
    for (const TFieldDef& def : FSessions.FieldDefs()) values.push_back(ReadAs(list->FieldByName(def.Name), def.DataType));
    FSessions.AppendRecord(values);
  }
  FSessions.EndUpdate();
}

// Editing ends before the list changes, since the change log belongs to the payments of the
// session selected until now. Row -1 is out of range for Select and so clears the details of an
// empty day.
void TCtrMgmtController::Refresh() {
  if (FEditing) LeaveEditing();
  BuildList();
  Select(FSessions.IsEmpty() ? -1 : 0);
}

// Puts the state back to "nothing selected": key 0, status None and empty datasets.
// PrintCounterReport, CloseTime and the Is... checks depend on these values.
void TCtrMgmtController::ClearDetails() {
  FSelectedRow = -1;
  FDetails = {};
  FCounterNo.clear();
  FCounterID = 0;
  FStartDate = FEndDate = {};
  FStatus = TCounterStatus::None;
  for (TMemDataSet* d : {&FSales, &FPayments, &FDeductions, &FCashSummary, &FCashFlow, &FHoldBills, &FVoidBills})
    d->EmptyDataSet();
}

void TCtrMgmtController::Select(int row) {
  // The change log watches FPayments, which is about to be emptied or loaded with another
  // session's rows, so it must go first. Callers that want to keep unsaved amounts have to ask
  // through CancelEdit before they come here.
  if (FEditing) LeaveEditing();
  if (row < 0 || row >= FSessions.RecordCount()) {
    ClearDetails();
    return;
  }
  FSelectedRow = row;
  // Record numbers count from 1 and rows from 0, so row 2 is record 3.
  FSessions.SetRecNo(row + 1);
  const TRecord session = FSessions.Row(row);
  FDetails.TerminalID = session.AsString("CODE");
  FDetails.CounterNo = session.AsString("COUNTERNO");
  FDetails.OpenedBy = session.AsString("OPENBYNAME");
  FDetails.ClosedBy = OrDash(session.AsString("CLOSEBYNAME"));
  FDetails.Note = OrDash(session.AsString("NOTE"));
  FDetails.OpeningTime = TimeText(session.Value("OPENAT"));
  FDetails.CloseTime = OrDash(TimeText(session.Value("CLOSEAT")));
  FCounterNo = FDetails.CounterNo;
  FCounterID = session.AsLargeInt("AUTOKEY");
  FStartDate = session.AsDateTime("OPENAT");
  // A null CLOSEAT is the sole mark of an open session; the status and the choice of queries below
  // follow from it.
  const bool closed = !session.IsNull("CLOSEAT");
  FStatus = closed ? TCounterStatus::Closed : TCounterStatus::Open;
  try {
    if (closed) {
      Reopen(*FQuerySales, FCounterID, FSales);
      LoadPayments();
      FEndDate = session.AsDateTime("CLOSEAT");
    } else {
      Reopen(*FQueryLiveSales, FCounterID, FSales);
      // Counted amounts are shown for closed sessions only, so rows left from the session selected
      // before are removed.
      FPayments.EmptyDataSet();
      FEndDate = FStartDate;
    }
    Reopen(*FQueryDdSum, FCounterID, FDeductions);
    Reopen(*FQueryCashFlow, FCounterID, FCashFlow);
    Reopen(*FQueryHoldBill, FCounterID, FHoldBills);
    // The void list shows the reason of the void in the remark column of the held bills' shape.
    Reopen(*FQueryVoidBill, FCounterID, FVoidBills, {"REMARK", "VOIDDESC"});
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // Outside the try block because BuildCashSummary catches and reports its own errors.
  if (closed) BuildCashSummary();
  else FCashSummary.EmptyDataSet();
}

// Lets database errors through; the callers wrap it in their own try block and decide what a
// failure means for them.
void TCtrMgmtController::LoadPayments() { Reopen(*FQueryPMSum, FCounterID, FPayments); }

// Builds the rows in a fixed order, with equal TYPE values next to each other. The grid blanks a
// repeated type by comparing neighbours and picks its bold rows by the texts "Total Expected Cash"
// and "Total Variance", so order and wording must change together with the screen.
void TCtrMgmtController::BuildCashSummary() {
  FCashSummary.EmptyDataSet();
  try {
    // Fetched before the first row is added, so a failure here leaves the summary empty instead of
    // half filled.
    const TCashSummary s = TdmCounter::GetCashSummary(FCounterID, TAppSession::CashPaymentCode);
    const std::string expected = "Expected Cash";
    FCashSummary.AppendRecord({std::string("Cash Sales"), expected, s.CashSales});
    FCashSummary.AppendRecord({std::string("Opening Cash"), expected, s.OpeningCash});
    FCashSummary.AppendRecord({std::string("Cash In"), expected, s.CashIn});
    FCashSummary.AppendRecord({std::string("Cash Out"), expected, s.CashOut});
    FCashSummary.AppendRecord({std::string("Total Expected Cash"), expected, s.ExpectedTotal});
    FCashSummary.AppendRecord({std::string("Actual Cash"), std::string("Actual Cash"), s.ActualCash});
    FCashSummary.AppendRecord({std::string("Total Variance"), std::string("Variance"), s.Variance});
  } catch (const std::exception& e) {
    PosMessageDlg(std::string("Error building cash summary: ") + e.what(), mtError, mbOK);
  }
  FCashSummary.First();
}

void TCtrMgmtController::CloseCounter() {
  if (!IsOpen()) return;
  // Only one of the two checks runs, so the user is not asked twice.
  const bool allowed = TAppSession::CloseCounterWithPassword ? RequestAuthorization(RightId::CloseCounter)
                                                             : CheckAccessRight(RightId::CloseCounter);
  if (!allowed) return;
  try {
    FObserver->CloseCounterWorkflow(FCounterID);
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // Runs after an error too, because the workflow may have changed the session before it failed.
  Refresh();
}

void TCtrMgmtController::CashManagement() {
  if (!IsOpen() || !CheckAccessRight(RightId::CashInCashOut)) return;
  if (FObserver->ShowCashManagement(FCounterID) == mrOk) Refresh();
}

// Gives the zero time when no row is selected or the session is still open, which the observer
// takes as "no close".
TDateTime TCtrMgmtController::CloseTime() const {
  if (FSelectedRow < 0) return {};
  const TRecord session = FSessions.Row(FSelectedRow);
  return session.IsNull("CLOSEAT") ? TDateTime{} : session.AsDateTime("CLOSEAT");
}

bool TCtrMgmtController::CanUndo() {
  // Row 0 is the newest session of the listed day. The cheap checks come first, so the observer is
  // asked only about a closed one.
  if (FSelectedRow != 0 || !IsClosed()) return false;
  try {
    return FObserver->CanUndoClose(FCounterID, CloseTime());
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
    return false;
  }
}

void TCtrMgmtController::Undo() {
  // CanUndo is asked again because the undo window may have run out since the menu was opened.
  if (!CanUndo() || !CheckAccessRight(RightId::UndoCloseCounter)) return;
  try {
    TdmCounter::UpdateUndoCtrLog(FCounterID);
    // Must follow the update: it reloads the session's counter, from which the day for SetDay
    // below is taken.
    TAppSession::LoadCounterSession();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // If no counter is open after the reload, or it has no date, the day already shown is listed
  // again.
  SetDay(TAppSession::IsCounterOpen ? TAppSession::CounterDate().value_or(FDay) : FDay);
}

void TCtrMgmtController::ViewTransaction() {
  // The right is checked last, so the user is not asked for it when there is nothing to show.
  if (FSelectedRow < 0 || !FServices.ShowTransaction || !CheckAccessRight(RightId::ViewTransaction)) return;
  FServices.ShowTransaction(FCounterNo, FStartDate, FEndDate);
}

void TCtrMgmtController::PrintBatchReport() { FObserver->ShowPrintBatchReport(); }

void TCtrMgmtController::PrintCounterReport() {
  // The key is 0 while no session is selected.
  if (FCounterID > 0) FObserver->ShowPrintCounterReport(FCounterID);
}

bool TCtrMgmtController::BeginEdit() {
  if (FEditing || !IsClosed() || !CheckAccessRight(RightId::EditCloseCounterSummary)) return false;
  try {
    // The stored amounts are read afresh before the change log is attached, so the log compares
    // edits with what the database holds now. If the read fails, editing does not start.
    LoadPayments();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
    return false;
  }
  FPaymentChanges = std::make_unique<TDataSetChangeLog>(FPayments);
  FEditing = true;
  return true;
}

// The log exists only while editing, so outside it the answer is false.
bool TCtrMgmtController::HasPendingEdits() const { return FPaymentChanges && FPaymentChanges->HasChanges(); }

void TCtrMgmtController::LeaveEditing() {
  FPaymentChanges.reset();
  FEditing = false;
}

bool TCtrMgmtController::SaveEdit() {
  if (!FEditing) return false;
  // A row still being edited is posted first, so that its amount is in the change log before the
  // updates are applied.
  if (FPayments.State() == TDataSetState::Edit || FPayments.State() == TDataSetState::Insert) FPayments.Post();
  if (PosMessageDlg("Save changes to payment summary?", mtConfirmation, mbYes | mbNo) != mrYes) return false;
  // The change log hands over a row's values by position, so the field positions are looked up
  // once here.
  const int actual = FPayments.FieldIndex("ACTUALAMT");
  const int code = FPayments.FieldIndex("PM_CODE");
  const int currency = FPayments.FieldIndex("CURRENCY_CODE");
  const int rate = FPayments.FieldIndex("CURRENCY_RATE");
  TDbConnection& connection = GetConnection();
  bool saved = false;
  try {
    connection.StartTransaction();
    FPaymentChanges->ApplyUpdates([&](const TDataSetChangeLog::TChange& change) {
      if (change.Kind != TDataSetChangeLog::TKind::Edit) return;  // the grid neither adds nor deletes rows
      const std::vector<TFieldValue>& v = change.Values;
      TdmCounter::UpdatePaymentActual(FCounterID, ValueAsString(v[code]), ValueAsString(v[currency]),
                                      ValueAsFloat(v[rate]), ValueAsCurrency(v[actual]));
    });
    connection.Commit();
    // Set only after the commit has returned; an exception from any earlier step leaves it false.
    saved = true;
  } catch (const std::exception& e) {
    try {
      if (connection.InTransaction()) connection.Rollback();
    } catch (const std::exception&) {
      // A failed attachment takes its transaction with it; nothing was written.
    }
    PosMessageDlg(std::string("Error applying updates: ") + e.what(), mtError, mbOK);
  }
  // Done on success and on failure alike, and before the reload, so the log does not see the fresh
  // rows as edits.
  LeaveEditing();
  // After a failure the grid shows the stored amounts again, not the ones that were not written.
  try {
    LoadPayments();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // True means that editing has ended, not that the amounts were stored; the caller then redraws
  // in both cases.
  if (!saved) return true;
  BuildCashSummary();
  PosMessageDlg("Successfully updated", mtInformation, mbOK);
  return true;
}

bool TCtrMgmtController::CancelEdit() {
  if (!FEditing) return true;
  // Posting first lets HasPendingEdits count a row that is still being typed in; otherwise its
  // amount could be lost without the question.
  if (FPayments.State() == TDataSetState::Edit || FPayments.State() == TDataSetState::Insert) FPayments.Post();
  if (HasPendingEdits() && PosMessageDlg("Discard changes?", mtConfirmation, mbYes | mbNo) != mrYes) return false;
  FPaymentChanges->CancelUpdates();
  LeaveEditing();
  try {
    LoadPayments();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  return true;
}

std::string TCtrMgmtController::CashFlowTypeText(const std::string& type) {
  std::string code = TrimText(type);
  // The cast to unsigned char matters, since toupper is undefined for negative values. " ci "
  // becomes "CI" and gives "Cash In", while an unknown text is returned with its blanks and case
  // unchanged.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  if (code == "CI") return "Cash In";
  if (code == "CO") return "Cash Out";
  return type;
}

// Counted 95.00 against expected 100.00 gives -5.00: negative means cash is short.
Currency TCtrMgmtController::Difference(const TRecord& payment) {
  return payment.AsCurrency("ACTUALAMT") - payment.AsCurrency("EXPECTED");
}

// Works on the total, not on single rows: differences of +2.00 and -5.00 add up to -3.00 and give
// true, while +5.00 and -5.00 give false, as does an empty summary.
bool TCtrMgmtController::NegativeDifference() const {
  Currency sum;
  for (int row = 0; row < FPayments.RecordCount(); ++row) sum += Difference(FPayments.Row(row));
  return sum < Currency();
}
