/*
 * Runs the SQL behind a counter session: opening it, recording cash movements, closing it, undoing
 * the close and reporting on it. A session is one CTR_LOG row whose AUTOKEY is passed around as
 * counterID, and CTR_LOG_PAYMENT holds its expected and counted amounts by method, currency and
 * rate. The figures of a close come from GetClosingSummary and GetCounterLogSummary and are stored
 * by InsertCtrPayment and UpdateCtrLog. The methods that return a TDbQuery hand it over bound but
 * not opened. No method here starts or commits a transaction itself.
 */
#include "dmCounter.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <MemDataSet.h>
#include <dmFirebird.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

// Gives 5 March 2024 as 20240305, with zeros filled in so that the text has a fixed width and
// sorts by date.
std::string DayText(TDate day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", int(day.year()), unsigned(day.month()), unsigned(day.day()));
  return text;
}

// Reads the first column of the first row, or a default Currency when there is no row. The
// statement must contain :counter_id, and it must contain :cash_code exactly when a cash code is
// passed.
Currency ScalarCurrency(const std::string& sql, std::int64_t counterID, const std::string* cashCode = nullptr) {
  auto q = NewQuery();
  q->SetSQL(sql);
  q->ParamByName("counter_id").SetInt64(counterID);
  if (cashCode) q->ParamByName("cash_code").SetString(*cashCode);
  q->Open();
  return q->Eof() ? Currency() : q->Fields(0).AsCurrency();
}

}  // namespace

std::string TdmCounter::CounterNoSuffix(std::int64_t sessionsBefore) {
  std::string letters;
  // Letters count like spreadsheet columns, with no zero digit: 0 gives nothing, 1 gives A, 26
  // gives Z and 27 gives AA.
  for (std::int64_t n = sessionsBefore; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

// The counter number is the terminal code, the local day and a suffix for the sessions that
// terminal already has on that day. With code T1 and two earlier sessions on 5 March 2024 it is
// T1-20240305B; the first session of a day has no letter. The result is never false, so a caller
// learns of a failure only through an exception.
bool TdmCounter::OpenCounter(Currency openBal, const std::string& note) {
  // Taken once, so that the count, the number and DOCDATE agree even when midnight passes during
  // the call.
  const TDate day = DateOf(TAppSession::Current.Local());
  auto q = NewQuery();
  q->SetSQL("SELECT COUNT(*) AS CC FROM " + TDBTable::CTR_LOG + " WHERE TERMINALID = :TERMINALID AND DOCDATE = :DOCDATE");
  q->ParamByName("TERMINALID").SetInt64(TAppSession::TerminalID);
  q->ParamByName("DOCDATE").SetDate(day);
  q->Open();
  // The count has to be read before the same query object is given the INSERT statement.
  const std::int64_t count = q->FieldByName("CC").AsInt64();
  const std::string counterNo = TAppSession::TerminalCode + "-" + DayText(day) + CounterNoSuffix(count);

  q->SetSQL("INSERT INTO " + TDBTable::CTR_LOG +
            " (COUNTERNO, DOCDATE, TERMINALID, POSTINGMETHOD, OPENBYID, OPENAT, OPENBAL, NOTE) VALUES (:COUNTERNO, "
            ":DOCDATE, :TERMINALID, :POSTINGMETHOD, :OPENBYID, :OPENAT, :OPENBAL, :NOTE) RETURNING AUTOKEY, OPENAT");
  q->ParamByName("COUNTERNO").SetString(counterNo);
  q->ParamByName("DOCDATE").SetDate(day);
  q->ParamByName("TERMINALID").SetInt64(TAppSession::TerminalID);
  q->ParamByName("POSTINGMETHOD").SetInt64(int(TAppSession::PostingMethod));
  q->ParamByName("OPENBYID").SetInt64(TAppSession::UserID);
  q->ParamByName("OPENAT").SetDateTimeOffset(TAppSession::Current);
  q->ParamByName("OPENBAL").SetCurrency(openBal);
  q->ParamByName("NOTE").SetString(note.empty() ? "-" : note);
  q->ExecSQL();
  // The session in memory is opened with the key and time returned by the database, and only after
  // the row has been inserted.
  TAppSession::SetCounterOpen(q->FieldByName("AUTOKEY").AsInt64(), q->FieldByName("OPENAT").AsDateTimeOffset());
  return true;
}

// The amount is stored with the sign it comes with. The expected cash is a plain sum over these
// rows, so money taken out must arrive as a negative amount.
void TdmCounter::InsertCashFlowRecord(const TCashFlowEntry& entry) {
  auto q = NewQuery();
  q->SetSQL("INSERT INTO " + TDBTable::CASH_FLOW +
            " (USERID, CTRLOGID, DOCDATETIME, \"TYPE\", DESCRIPTION, AMOUNT) VALUES (:userid, :ctrlogid, :docdatetime, "
            ":type, :description, :amount)");
  q->ParamByName("userid").SetInt64(entry.UserID);
  q->ParamByName("ctrlogid").SetInt64(entry.CounterID);
  q->ParamByName("docdatetime").SetDateTimeOffset(entry.DocDateTime);
  q->ParamByName("type").SetString(entry.TypeCode);
  // A blank description is stored as NULL because GetCashFlowLog shows "-" for NULL only. The
  // trimmed text serves just for this test; other descriptions are stored untrimmed.
  if (TrimText(entry.Description).empty()) q->ParamByName("description").Clear();
  else q->ParamByName("description").SetString(entry.Description);
  q->ParamByName("amount").SetCurrency(entry.Amount);
  q->ExecSQL();
}

// Builds one row per method, currency and rate, so a method used at two rates in the session shows
// twice. PM is the methods with their present rates, CP the counts already stored, SR the unvoided
// sales and refunds, and ADJ the opening balance plus all cash movements, which is added to the
// cash method only. K collects the keys: those of SR and CP, plus active methods found in neither,
// so that a method without sales can still be counted.
std::unique_ptr<TMemDataSet> TdmCounter::GetClosingSummary(const std::string& cashCode, std::int64_t counterID) {
  // Sales are converted per payment line and rounded to cents before they are summed, as the
  // receipts showed them; the knock-off total counts sales only, so a refund-heavy method shows
  // below 0.
  const std::string sql =
      "WITH PM AS (SELECT P.CODE, P.DESCRIPTION, P.ISACTIVE, COALESCE(P.CURRENCYCODE, '') AS CURRENCYCODE, "
      "  COALESCE((SELECT FIRST 1 C.SELLINGRATE FROM " + TDBTable::CURRENCY + " C WHERE C.CODE = P.CURRENCYCODE), 1) "
      "  AS RATE FROM " + TDBTable::POS_PMMETHOD + " P), "
      "CP AS (SELECT PMMETHODCODE AS CODE, COALESCE(CURRENCYCODE, '') AS CURRENCYCODE, RATE, ACTUALAMT FROM " +
      TDBTable::CTR_LOG_PAYMENT + " WHERE CTRLOGID = :counter_id), "
      "SR AS (SELECT SP.PMCODE AS CODE, COALESCE(PM.CURRENCYCODE, '') AS CURRENCYCODE, COALESCE(SP.RATE, 1) AS RATE, "
      "  SUM(ROUND(SP.AMOUNT * COALESCE(SP.RATE, 1), 2)) AS SALESAMT, "
      "  SUM(CASE WHEN S.\"TYPE\" = 'SL' THEN COALESCE(SP.KNOCKOFF, 0) ELSE 0 END) AS KNOCKOFF "
      "  FROM " + TDBTable::SALES + " S JOIN " + TDBTable::SALES_PAYMENT + " SP ON SP.SALESID = S.AUTOKEY "
      "  LEFT JOIN PM ON PM.CODE = SP.PMCODE WHERE S.CTRLOGID = :counter_id AND S.VOIDAT IS NULL GROUP BY 1, 2, 3), "
      "ADJ AS (SELECT COALESCE((SELECT SUM(AMOUNT) FROM " + TDBTable::CASH_FLOW + " WHERE CTRLOGID = :counter_id), 0) + "
      "  COALESCE((SELECT OPENBAL FROM " + TDBTable::CTR_LOG + " WHERE AUTOKEY = :counter_id), 0) AS AMT "
      "  FROM RDB$DATABASE), "
      "K AS (SELECT CODE, CURRENCYCODE, RATE FROM SR UNION SELECT CODE, CURRENCYCODE, RATE FROM CP "
      "  UNION SELECT PM.CODE, PM.CURRENCYCODE, PM.RATE FROM PM WHERE PM.ISACTIVE "
      "  AND NOT EXISTS (SELECT 1 FROM SR WHERE SR.CODE = PM.CODE) AND NOT EXISTS (SELECT 1 FROM CP WHERE CP.CODE = PM.CODE)) "
      "SELECT K.CODE AS PM_CODE, COALESCE(NULLIF(PM.DESCRIPTION, ''), K.CODE) AS PM_NAME, K.CURRENCYCODE, K.RATE, "
      "  CAST(COALESCE(SR.SALESAMT, 0) + CASE WHEN K.CODE = :default_cash THEN ADJ.AMT ELSE 0 END AS DECIMAL(18,2)) "
      "  AS EXPECTED, NULLIF(CP.ACTUALAMT, 0) AS ACTUAL_AMT, CAST(COALESCE(SR.KNOCKOFF, 0) AS DECIMAL(18,2)) AS SALES_AMOUNT "
      "FROM K LEFT JOIN PM ON PM.CODE = K.CODE "
      "LEFT JOIN SR ON SR.CODE = K.CODE AND SR.CURRENCYCODE = K.CURRENCYCODE AND SR.RATE = K.RATE "
      "LEFT JOIN CP ON CP.CODE = K.CODE AND CP.CURRENCYCODE = K.CURRENCYCODE AND CP.RATE = K.RATE "
      "CROSS JOIN ADJ WHERE PM.ISACTIVE OR SR.CODE IS NOT NULL ORDER BY 2, 3, 4";
  // Rounding by line matters: two payments of 10.00 at rate 4.1234 are 41.23 each and give 82.46,
  // while rounding their sum would give 82.47. An inactive method appears only when it has sales
  // in the session; a stored count alone does not bring it in.
  auto q = NewQuery();
  q->SetSQL(sql);
  // SR and CP are joined to K by code, currency and rate. Missing currencies are turned into empty
  // text beforehand, because NULL equals nothing and such rows would lose their amounts.
  q->ParamByName("counter_id").SetInt64(counterID);
  q->ParamByName("default_cash").SetString(cashCode);
  q->Open();

  // The result is copied into memory so that it no longer depends on the query. InsertCtrPayment
  // and UpdateCtrLog look the fields up by these names, and AppendRecord below supplies its values
  // in this order.
  auto summary = std::make_unique<TMemDataSet>();
  summary->AddFieldDef("pm_code", TFieldType::String);
  summary->AddFieldDef("Payment Method", TFieldType::String);
  summary->AddFieldDef("CURRENCY_CODE", TFieldType::String);
  summary->AddFieldDef("CURRENCY_RATE", TFieldType::Float);
  summary->AddFieldDef("Expected", TFieldType::Currency);
  summary->AddFieldDef("ACTUAL_AMT", TFieldType::Currency);
  summary->AddFieldDef("SALES_AMOUNT", TFieldType::Currency);
  summary->CreateDataSet();
  for (; !q->Eof(); q->Next()) {
    // A missing count and a stored count of 0 both come as NULL from the query, and the field is
    // left empty instead of showing 0.
    const TDbField& actual = q->FieldByName("ACTUAL_AMT");
    summary->AppendRecord({q->FieldByName("PM_CODE").AsString(), q->FieldByName("PM_NAME").AsString(),
                           q->FieldByName("CURRENCYCODE").AsString(), q->FieldByName("RATE").AsDouble(),
                           q->FieldByName("EXPECTED").AsCurrency(),
                           actual.IsNull() ? TFieldValue() : TFieldValue(actual.AsCurrency()),
                           q->FieldByName("SALES_AMOUNT").AsCurrency()});
  }
  summary->First();
  return summary;
}

// Takes the rows of GetClosingSummary. The four MATCHING columns are the key, so closing again
// overwrites the earlier expected and counted amounts instead of adding rows; a rate that differs
// makes a new row.
void TdmCounter::InsertCtrPayment(TMemDataSet& closingSummary, std::int64_t counterID) {
  auto q = NewQuery();
  q->SetSQL("UPDATE OR INSERT INTO " + TDBTable::CTR_LOG_PAYMENT +
            " (CTRLOGID, PMMETHODCODE, CURRENCYCODE, RATE, EXPECTEDAMT, ACTUALAMT) VALUES (:ctrlogid, :pmmethodcode, "
            ":currencycode, :rate, :expectedamt, :actualamt) MATCHING (CTRLOGID, PMMETHODCODE, CURRENCYCODE, RATE)");
  // Every row is stored, also those with no amounts. The loop moves the dataset's cursor and
  // leaves it at the end.
  for (closingSummary.First(); !closingSummary.Eof(); closingSummary.Next()) {
    q->ParamByName("ctrlogid").SetInt64(counterID);
    q->ParamByName("pmmethodcode").SetString(closingSummary.FieldByName("pm_code").AsString());
    q->ParamByName("currencycode").SetString(closingSummary.FieldByName("CURRENCY_CODE").AsString());
    q->ParamByName("rate").SetDouble(closingSummary.FieldByName("CURRENCY_RATE").AsFloat());
    q->ParamByName("expectedamt").SetCurrency(closingSummary.FieldByName("Expected").AsCurrency());
    q->ParamByName("actualamt").SetCurrency(closingSummary.FieldByName("ACTUAL_AMT").AsCurrency());
    q->ExecSQL();
  }
}

TCtrLogSummary TdmCounter::GetCounterLogSummary(std::int64_t counterID) {
  // Every figure is per document, so a sale paid in several tenders counts once.
  const std::string& sales = TDBTable::SALES;
  // Each figure is its own subselect over the one-row table RDB$DATABASE, so exactly one row comes
  // back even for a session without sales, and no end-of-data test is needed. COUNTBILL uses
  // EXISTS, so an unvoided sale split over three payment lines adds 1, and one whose lines are all
  // 0 adds nothing.
  auto q = NewQuery();
  q->SetSQL(
      "SELECT (SELECT COALESCE(SUM(AMOUNT), 0) FROM " + TDBTable::CASH_FLOW + " WHERE CTRLOGID = :id) AS CASHINOUT, "
      "(SELECT COALESCE(SUM(AMOUNT), 0) FROM " + sales + " WHERE CTRLOGID = :id AND \"TYPE\" = 'RF') AS SALESRETURNAMT, "
      "(SELECT COALESCE(SUM(DISCAMT), 0) FROM " + sales + " WHERE CTRLOGID = :id AND \"TYPE\" = 'SL') AS DISCAMT, "
      "(SELECT COALESCE(SUM(TAXAMT), 0) FROM " + sales + " WHERE CTRLOGID = :id AND \"TYPE\" = 'SL') AS TAXAMT, "
      "(SELECT COALESCE(SUM(AMOUNT), 0) FROM " + sales + " WHERE CTRLOGID = :id AND \"TYPE\" = 'SL' "
      "  AND VOIDAT IS NOT NULL) AS VOIDAMT, "
      "(SELECT COUNT(*) FROM " + sales + " S WHERE S.CTRLOGID = :id AND S.\"TYPE\" = 'SL' AND S.VOIDAT IS NULL "
      "  AND EXISTS (SELECT 1 FROM " + TDBTable::SALES_PAYMENT + " P WHERE P.SALESID = S.AUTOKEY AND P.AMOUNT <> 0)) "
      "  AS COUNTBILL, "
      "(SELECT COUNT(*) FROM " + sales + " WHERE CTRLOGID = :id AND VOIDAT IS NOT NULL) AS COUNTVOID, "
      "(SELECT COUNT(*) FROM " + sales + " WHERE CTRLOGID = :id AND \"TYPE\" = 'RF') AS COUNTCN FROM RDB$DATABASE");
  q->ParamByName("id").SetInt64(counterID);
  q->Open();
  TCtrLogSummary s;
  s.CounterID = counterID;
  // The user and time of closing are taken from the running session at this call, not from the
  // database. Nothing is saved until UpdateCtrLog writes the summary.
  s.CloseByID = TAppSession::UserID;
  s.CloseAt = TAppSession::Current;
  s.CashInOut = q->FieldByName("CASHINOUT").AsCurrency();
  s.SalesReturnAmt = q->FieldByName("SALESRETURNAMT").AsCurrency();
  s.DiscAmt = q->FieldByName("DISCAMT").AsCurrency();
  s.TaxAmt = q->FieldByName("TAXAMT").AsCurrency();
  s.VoidAmt = q->FieldByName("VOIDAMT").AsCurrency();
  s.CountBill = q->FieldByName("COUNTBILL").AsInt64();
  s.CountVoid = q->FieldByName("COUNTVOID").AsInt64();
  s.CountCN = q->FieldByName("COUNTCN").AsInt64();
  return s;
}

void TdmCounter::UpdateCtrLog(const TCtrLogSummary& summary, TMemDataSet* closingSummary, const std::string& cashCode) {
  // The cash balance is the sum of the counted amounts in the rows of the cash method, with no
  // rate applied. Without a closing summary it keeps its default value.
  Currency cashBal;
  if (closingSummary)
    for (closingSummary->First(); !closingSummary->Eof(); closingSummary->Next())
      if (closingSummary->FieldByName("pm_code").AsString() == cashCode)
        cashBal += closingSummary->FieldByName("ACTUAL_AMT").AsCurrency();
  auto q = NewQuery();
  // POSTEDAT is not set here, so a session just closed still counts as unposted in
  // GetCounterLogPostedAt.
  q->SetSQL("UPDATE " + TDBTable::CTR_LOG +
            " SET CLOSEBYID = :closebyid, CLOSEAT = :closeat, CASHINOUT = :cashinout, CASHBAL = :cashbal, "
            "VOIDAMT = :voidamt, TAXAMT = :taxamt, DISCAMT = :discamt, SALESRETURNAMT = :salesreturnamt, "
            "COUNTBILL = :countbill, COUNTVOID = :countvoid, COUNTCN = :countcn WHERE AUTOKEY = :counter_id");
  q->ParamByName("closebyid").SetInt64(summary.CloseByID);
  q->ParamByName("closeat").SetDateTimeOffset(summary.CloseAt);
  q->ParamByName("cashinout").SetCurrency(summary.CashInOut);
  q->ParamByName("cashbal").SetCurrency(cashBal);
  q->ParamByName("voidamt").SetCurrency(summary.VoidAmt);
  q->ParamByName("taxamt").SetCurrency(summary.TaxAmt);
  q->ParamByName("discamt").SetCurrency(summary.DiscAmt);
  q->ParamByName("salesreturnamt").SetCurrency(summary.SalesReturnAmt);
  q->ParamByName("countbill").SetInt64(summary.CountBill);
  q->ParamByName("countvoid").SetInt64(summary.CountVoid);
  q->ParamByName("countcn").SetInt64(summary.CountCN);
  q->ParamByName("counter_id").SetInt64(summary.CounterID);
  q->ExecSQL();
}

// Clears everything UpdateCtrLog wrote, and the posting time too, while the opening data stays.
// The CTR_LOG_PAYMENT rows are left alone, so the next GetClosingSummary offers the earlier counts
// again.
void TdmCounter::UpdateUndoCtrLog(std::int64_t counterID) {
  auto q = NewQuery();
  q->SetSQL("UPDATE " + TDBTable::CTR_LOG +
            " SET CLOSEAT = NULL, POSTEDAT = NULL, CLOSEBYID = NULL, CASHINOUT = NULL, CASHBAL = NULL, VOIDAMT = NULL, "
            "TAXAMT = NULL, DISCAMT = NULL, SALESRETURNAMT = NULL, COUNTBILL = NULL, COUNTVOID = NULL, COUNTCN = NULL "
            "WHERE AUTOKEY = :counter_id");
  q->ParamByName("counter_id").SetInt64(counterID);
  q->ExecSQL();
}

// Changes the counted amount of one payment row. Its expected amount and the CASHBAL in the
// session's row are not recalculated.
void TdmCounter::UpdatePaymentActual(std::int64_t counterID, const std::string& pmCode,
                                     const std::string& currencyCode, double rate, Currency actual) {
  auto q = NewQuery();
  q->SetSQL("UPDATE " + TDBTable::CTR_LOG_PAYMENT +
            " SET ACTUALAMT = :actual WHERE CTRLOGID = :counter_id AND PMMETHODCODE = :pm_code "
            "AND CURRENCYCODE = :currency_code AND RATE = :rate");
  q->ParamByName("actual").SetCurrency(actual);
  q->ParamByName("counter_id").SetInt64(counterID);
  q->ParamByName("pm_code").SetString(pmCode);
  q->ParamByName("currency_code").SetString(currencyCode);
  // The comparison is exact: a rate rounded to 0.2135 does not find a row stored with 0.21345678,
  // and the call ends in the exception below.
  q->ParamByName("rate").SetDouble(rate);
  // The row is found by its rate as read; a rate changed since would leave the count unsaved.
  if (q->ExecSQL() == 0)
    throw std::runtime_error("The counted amount of " + pmCode + (currencyCode.empty() ? "" : " " + currencyCode) +
                             " was not saved: its payment row has changed. Reload and count again.");
}

// The expected cash is worked out afresh from the sales, the opening balance and the movements;
// only the counted amount comes from the payment rows.
TCashSummary TdmCounter::GetCashSummary(std::int64_t counterID, const std::string& cashCode) {
  TCashSummary s;
  // There is no test on the document type, so the payment lines of refunds enter with their own
  // sign. Voided documents are left out.
  s.CashSales = ScalarCurrency(
      "SELECT CAST(COALESCE(SUM(SP.AMOUNT), 0) AS DECIMAL(18,2)) FROM " + TDBTable::SALES_PAYMENT + " SP JOIN " +
          TDBTable::SALES + " S ON S.AUTOKEY = SP.SALESID JOIN " + TDBTable::POS_PMMETHOD +
          " P ON P.CODE = SP.PMCODE WHERE S.CTRLOGID = :counter_id AND S.VOIDAT IS NULL AND P.CODE = :cash_code",
      counterID, &cashCode);
  s.OpeningCash = ScalarCurrency(
      "SELECT CAST(COALESCE(OPENBAL, 0) AS DECIMAL(18,2)) FROM " + TDBTable::CTR_LOG + " WHERE AUTOKEY = :counter_id",
      counterID);
  // The start of two statements, completed below by the type in quotes. SUM returns a row even
  // when there are no movements, which COALESCE turns into 0.
  const std::string flow = "SELECT CAST(COALESCE(SUM(AMOUNT), 0) AS DECIMAL(18,2)) FROM " + TDBTable::CASH_FLOW +
                           " WHERE CTRLOGID = :counter_id AND \"TYPE\" = ";
  s.CashIn = ScalarCurrency(flow + "'CI'", counterID);
  s.CashOut = ScalarCurrency(flow + "'CO'", counterID);
  // MAX yields one row even when nothing has been stored yet, giving 0; with several cash rows it
  // takes the largest count and does not add them.
  s.ActualCash = ScalarCurrency("SELECT CAST(COALESCE(MAX(ACTUALAMT), 0) AS DECIMAL(18,2)) FROM " +
                                    TDBTable::CTR_LOG_PAYMENT + " WHERE CTRLOGID = :counter_id AND PMMETHODCODE = :cash_code",
                                counterID, &cashCode);
  // The cash taken out is already negative, so it is added. Sales 500.00, opening 100.00, in 50.00
  // and out -30.00 give 620.00; a count of 615.00 then gives a variance of -5.00, so a shortage is
  // negative.
  s.ExpectedTotal = s.CashSales + s.OpeningCash + s.CashIn + s.CashOut;
  s.Variance = s.ActualCash - s.ExpectedTotal;
  return s;
}

std::string TdmCounter::GetCounterNo(std::int64_t counterID) {
  auto q = NewQuery();
  q->SetSQL("SELECT COUNTERNO FROM " + TDBTable::CTR_LOG + " WHERE AUTOKEY = :counter_id");
  q->ParamByName("counter_id").SetInt64(counterID);
  q->Open();
  // An unknown session gives an empty text, not an error.
  return q->Eof() ? std::string() : q->FieldByName("COUNTERNO").AsString();
}

// True means that the session exists and has not been posted. False covers both a posted session
// and an unknown one, so a caller cannot tell these apart.
bool TdmCounter::GetCounterLogPostedAt(std::int64_t counterID) {
  auto q = NewQuery();
  q->SetSQL("SELECT POSTEDAT FROM " + TDBTable::CTR_LOG + " WHERE AUTOKEY = :counter_id");
  q->ParamByName("counter_id").SetInt64(counterID);
  q->Open();
  return !q->Eof() && q->FieldByName("POSTEDAT").IsNull();
}

namespace {

// Binds only counter_id, which the statement must contain. A statement with more parameters needs
// them set by the caller before it is opened, as GetSalesSummary does with cash_code.
std::unique_ptr<TDbQuery> SessionQuery(const std::string& sql, std::int64_t counterID) {
  auto q = NewQuery();
  q->SetSQL(sql);
  q->ParamByName("counter_id").SetInt64(counterID);
  return q;
}

// The method's name, or its code when it has none.
std::string MethodName(const std::string& method, const std::string& code) {
  // NULLIF turns an empty description into NULL so that COALESCE moves on to the code. The
  // arguments are a table alias and an SQL expression that become part of the statement, not
  // values.
  return "COALESCE(NULLIF(" + method + ".DESCRIPTION, ''), " + code + ") AS \"Payment Method\"";
}

// Unvoided sales of the session with a line above 0 of the code and rate (currency not compared).
std::string SalesCount(const std::string& counterID, const std::string& code, const std::string& rate) {
  // The arguments are column expressions of the surrounding query, which makes this a subselect
  // evaluated for each of its rows. DISTINCT counts a sale paid with two lines of the same method
  // once, and a payment line without a rate is compared as rate 1.
  return "(SELECT COUNT(DISTINCT S.AUTOKEY) FROM " + TDBTable::SALES + " S JOIN " + TDBTable::SALES_PAYMENT +
         " SP ON SP.SALESID = S.AUTOKEY WHERE S.CTRLOGID = " + counterID + " AND S.\"TYPE\" = 'SL' AND S.VOIDAT IS NULL "
         "AND SP.PMCODE = " + code + " AND COALESCE(SP.RATE, 1) = " + rate + " AND SP.AMOUNT > 0)";
}

}  // namespace

// The stored rates go out as DOUBLE PRECISION so that an edited row finds its CTR_LOG_PAYMENT row
// again with all eight decimals (the money type keeps four).
std::unique_ptr<TDbQuery> TdmCounter::GetSalesSummary(std::int64_t counterID, const std::string& cashCode) {
  // Works from the stored payment rows and takes out again what GetClosingSummary added to the
  // cash method. An expected 620.00 with an opening balance of 100.00 and cash movements of 20.00
  // shows 500.00 of sales. CASHINOUT is filled by UpdateCtrLog and counts as 0 before that, so the
  // cash figure relies on the session having been closed.
  auto q = SessionQuery(
      "SELECT P.PMMETHODCODE AS PM_CODE, " + MethodName("M", "P.PMMETHODCODE") + ", COALESCE(P.CURRENCYCODE, '') AS "
      "CURRENCY_CODE, CAST(P.RATE AS DOUBLE PRECISION) AS CURRENCY_RATE, "
      "CAST(COALESCE(P.EXPECTEDAMT, 0) - IIF(P.PMMETHODCODE = :cash_code, COALESCE(L.OPENBAL, 0) + "
      "COALESCE(L.CASHINOUT, 0), 0) AS DECIMAL(18,2)) AS AMOUNT, " +
          SalesCount("P.CTRLOGID", "P.PMMETHODCODE", "P.RATE") + " AS SALES_COUNT FROM " + TDBTable::CTR_LOG_PAYMENT +
          " P JOIN " + TDBTable::CTR_LOG + " L ON L.AUTOKEY = P.CTRLOGID LEFT JOIN " + TDBTable::POS_PMMETHOD +
          " M ON M.CODE = P.PMMETHODCODE WHERE P.CTRLOGID = :counter_id ORDER BY 2, 3, 4",
      counterID);
  q->ParamByName("cash_code").SetString(cashCode);
  return q;
}

std::unique_ptr<TDbQuery> TdmCounter::GetLiveSalesSummary(std::int64_t counterID) {
  // Gives the same columns as GetSalesSummary but computes them from the sales themselves, so it
  // needs no stored payment rows and has no opening balance to take out. A refund lowers AMOUNT by
  // its own sign yet adds nothing to SALES_COUNT, because IIF yields NULL for it and COUNT skips
  // NULL.
  return SessionQuery(
      "SELECT SP.PMCODE AS PM_CODE, " + MethodName("M", "SP.PMCODE") + ", COALESCE(M.CURRENCYCODE, '') AS CURRENCY_CODE, "
      "CAST(COALESCE(SP.RATE, 1) AS DOUBLE PRECISION) AS CURRENCY_RATE, "
      "CAST(SUM(ROUND(SP.AMOUNT * COALESCE(SP.RATE, 1), 2)) AS DECIMAL(18,2)) AS AMOUNT, "
      "COUNT(DISTINCT IIF(S.\"TYPE\" = 'SL' AND SP.AMOUNT > 0, S.AUTOKEY, NULL)) AS SALES_COUNT FROM " +
          TDBTable::SALES + " S JOIN " + TDBTable::SALES_PAYMENT + " SP ON SP.SALESID = S.AUTOKEY LEFT JOIN " +
          TDBTable::POS_PMMETHOD + " M ON M.CODE = SP.PMCODE WHERE S.CTRLOGID = :counter_id AND S.VOIDAT IS NULL "
          "GROUP BY 1, 2, 3, 4 ORDER BY 2, 3, 4",
      counterID);
}

std::unique_ptr<TDbQuery> TdmCounter::GetPaymentSummary(std::int64_t counterID) {
  // For the cash method the expected amount still includes the opening balance and the cash
  // movements, unlike in GetSalesSummary. Code, currency and rate together are the key
  // UpdatePaymentActual needs to store a changed count. A count that is missing shows as 0 here.
  return SessionQuery(
      "SELECT P.PMMETHODCODE AS PM_CODE, " + MethodName("M", "P.PMMETHODCODE") + ", COALESCE(P.CURRENCYCODE, '') AS "
      "CURRENCY_CODE, CAST(P.RATE AS DOUBLE PRECISION) AS CURRENCY_RATE, CAST(COALESCE(P.EXPECTEDAMT, 0) AS "
      "DECIMAL(18,2)) AS EXPECTED, CAST(COALESCE(P.ACTUALAMT, 0) AS DECIMAL(18,2)) AS ACTUALAMT FROM " +
          TDBTable::CTR_LOG_PAYMENT + " P LEFT JOIN " + TDBTable::POS_PMMETHOD +
          " M ON M.CODE = P.PMMETHODCODE WHERE P.CTRLOGID = :counter_id ORDER BY 2, 3, 4",
      counterID);
}

// Returns four lines in a fixed order. Each part is a SUM without grouping, so a line with 0
// appears even when the session has no such documents.
std::unique_ptr<TDbQuery> TdmCounter::GetDeductionSummary(std::int64_t counterID) {
  const std::string sales = " FROM " + TDBTable::SALES + " S WHERE S.CTRLOGID = :counter_id AND S.VOIDAT IS NULL AND ";
  // UNION ALL promises no order, so each part carries a number to sort by, which the outer SELECT
  // uses but does not return.
  auto row = [](const char* sortNo, const char* type, const std::string& sum, const std::string& from) {
    return std::string("SELECT ") + sortNo + " AS SORTNO, '" + type + "' AS \"Type\", CAST(COALESCE(SUM(" + sum +
           "), 0) AS NUMERIC(18,2)) AS \"Amount\"" + from;
  };
  // Returns are shown as positive amounts through ABS. The item discount spells out its own FROM
  // clause because the join to the items has to stand before the WHERE that the shared text
  // already contains.
  return SessionQuery(
      "SELECT \"Type\", \"Amount\" FROM (" + row("1", "Return", "ABS(S.AMOUNT)", sales + "S.\"TYPE\" = 'RF'") +
          " UNION ALL " + row("2", "Bill Discount", "S.DISCAMT", sales + "S.\"TYPE\" = 'SL'") + " UNION ALL " +
          row("3", "Item Discount", "I.DISCAMT",
              " FROM " + TDBTable::SALES + " S JOIN " + TDBTable::SALES_ITEMS +
                  " I ON I.SALESID = S.AUTOKEY WHERE S.CTRLOGID = :counter_id AND S.VOIDAT IS NULL AND S.\"TYPE\" = 'SL'") +
          " UNION ALL " + row("4", "Tax Amount", "S.TAXAMT", sales + "S.\"TYPE\" = 'SL'") + ") ORDER BY SORTNO",
      counterID);
}

std::unique_ptr<TDbQuery> TdmCounter::GetCashFlowLog(std::int64_t counterID) {
  // The newest movement comes first, and AUTOKEY settles the order of movements with the same
  // time. The outer join keeps a movement whose user no longer exists, with an empty name.
  return SessionQuery("SELECT F.DOCDATETIME, U.NAME, F.AMOUNT, F.\"TYPE\", COALESCE(F.DESCRIPTION, '-') AS REASON FROM " +
                          TDBTable::CASH_FLOW + " F LEFT JOIN " + TDBTable::SY_USER +
                          " U ON U.AUTOKEY = F.USERID WHERE F.CTRLOGID = :counter_id "
                          "ORDER BY F.DOCDATETIME DESC, F.AUTOKEY DESC",
                      counterID);
}

std::unique_ptr<TDbQuery> TdmCounter::GetHoldBills(std::int64_t counterID) {
  // AUTOKEY is the key of the hold record, not of the sale. The session is known only through the
  // sale, so a hold without its sale does not appear.
  return SessionQuery("SELECT H.AUTOKEY, S.DOCDATETIME, U.NAME, S.AMOUNT, COALESCE(S.REMARK, '-') AS REMARK FROM " +
                          TDBTable::HOLD_BILL + " H JOIN " + TDBTable::SALES + " S ON S.AUTOKEY = H.SALESID LEFT JOIN " +
                          TDBTable::SY_USER + " U ON U.AUTOKEY = S.RECORDBYID WHERE S.CTRLOGID = :counter_id "
                          "ORDER BY S.DOCDATETIME, H.AUTOKEY",
                      counterID);
}

std::unique_ptr<TDbQuery> TdmCounter::GetVoidBills(std::int64_t counterID) {
  // Here AUTOKEY is the key of the sale, and NAME is the user who recorded it, which need not be
  // the one who voided it.
  return SessionQuery("SELECT S.AUTOKEY, S.DOCDATETIME, U.NAME, S.AMOUNT, COALESCE(S.VOIDDESC, '-') AS VOIDDESC FROM " +
                          TDBTable::SALES + " S LEFT JOIN " + TDBTable::SY_USER +
                          " U ON U.AUTOKEY = S.RECORDBYID WHERE S.CTRLOGID = :counter_id AND S.VOIDAT IS NOT NULL "
                          "ORDER BY S.DOCDATETIME, S.AUTOKEY",
                      counterID);
}

std::unique_ptr<TDbQuery> TdmCounter::GetCounterLogFiltered(const TCounterLogFilter& filter) {
  // The moments are stored as UTC, so a local day is the UTC range from its start to the next.
  std::string sql = "SELECT L.AUTOKEY, L.COUNTERNO, L.NOTE, T.CODE, L.OPENAT, L.CLOSEAT, O.NAME AS OPENBYNAME, "
                    "C.NAME AS CLOSEBYNAME FROM " + TDBTable::CTR_LOG + " L LEFT JOIN " + TDBTable::POS_TERMINAL +
                    " T ON T.AUTOKEY = L.TERMINALID LEFT JOIN " + TDBTable::SY_USER + " O ON O.AUTOKEY = L.OPENBYID "
                    "LEFT JOIN " + TDBTable::SY_USER + " C ON C.AUTOKEY = L.CLOSEBYID";
  // A session matches when it was opened or closed on the day. One still open has no CLOSEAT, so
  // it is found by its opening alone, and one opened before the day and closed after it is not
  // listed. The upper bound is exclusive, so a moment exactly at midnight belongs to one day only.
  if (filter.HasDatePick)
    sql += " WHERE (L.OPENAT >= :DAYFROM AND L.OPENAT < :DAYTO) OR (L.CLOSEAT >= :DAYFROM AND L.CLOSEAT < :DAYTO)";
  sql += " ORDER BY L.AUTOKEY DESC";
  auto q = NewQuery();
  q->SetSQL(sql);
  // The two parameters exist in the statement only when the condition was added, so they are bound
  // under the same test.
  if (filter.HasDatePick) {
    // Going through sys_days carries the step over month and year ends: 29 February 2024 becomes 1
    // March. The next midnight is then converted from local time by itself, since adding 24 hours
    // to the first would miss it on a day when the clocks change.
    const TDate next{std::chrono::sys_days(filter.DatePick) + std::chrono::days(1)};
    q->ParamByName("DAYFROM").SetDateTimeOffset(TDateTimeOffset::FromLocal(StartOfDay(filter.DatePick)));
    q->ParamByName("DAYTO").SetDateTimeOffset(TDateTimeOffset::FromLocal(StartOfDay(next)));
  }
  return q;
}
