/*
 * Fills one in-memory dataset per report section by running Firebird statements and copying their
 * results. A section is selected by document number, by session key or by a time range; the last
 * two share SQL fragments that take a condition such as "= :CTRLOGID" or "IN (...)" as text. A
 * build method assembles the statement, binds its parameters and passes it to Fill, and none of
 * them reads the result of another, so their order is free. The receipt test data is the
 * exception: it defines its columns and rows in code.
 */
#include "ReportQueryBuilder.h"

#include "ReportDataCopy.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <TimeHelpers.h>

#include <initializer_list>

namespace {

// Statement text with each "%s" replaced by the next table name.
std::string Sql(std::string text, std::initializer_list<std::string> tables) {
  // Each pass searches from the start, so names fill the markers from left to right and their
  // number must match. With one name too many, find returns npos and replace throws
  // std::out_of_range; with one too few, a "%s" stays in the statement. Fragments pasted in before
  // the call must therefore have no marker left, or the names after them shift.
  for (const std::string& table : tables) text.replace(text.find("%s"), 2, table);
  return text;
}

// The statements of all sections go through here, so moments are treated alike in every one of
// them.
void Fill(TMemDataSet& target, TDbQuery& query) { CopyQueryToDataSet(query, target, TMomentValues::Local); }

// The query comes back unopened, because parameters still have to be bound once the text is set.
std::unique_ptr<TDbQuery> Query(const std::string& sql) {
  auto query = NewQuery();
  query->SetSQL(sql);
  return query;
}

// The range arrives in local time and is compared as an instant, so it is converted to UTC first.
TDateTimeOffset Instant(TDateTime local) { return TDateTimeOffset::FromUtc(LocalToUTCByTimeZone(local)); }

// By-date statements repeat :OPENAT and :CLOSEAT wherever the session condition is pasted in. Each
// name is bound once here and has to serve all its occurrences.
void BindRange(TDbQuery& query, TDateTime openAt, TDateTime closeAt) {
  query.ParamByName("OPENAT").SetDateTimeOffset(Instant(openAt));
  query.ParamByName("CLOSEAT").SetDateTimeOffset(Instant(closeAt));
}

// The sessions of a by-date report: closed, opened and closed inside the range.
std::string CountersInRange() {
  // The text is returned with its table name already filled in, so it can be pasted into a larger
  // statement. For a range from 08:00 to 22:00, a session from 09:00 to 21:00 counts, while one
  // from 07:50 to 12:00 does not, nor does one that is still open.
  return Sql("SELECT r.AUTOKEY FROM %s r WHERE r.OPENAT >= :OPENAT AND r.CLOSEAT <= :CLOSEAT AND r.CLOSEAT IS NOT NULL",
             {TDBTable::CTR_LOG});
}

// Payments per method, currency and rate of the chosen sessions' sales that are not voided
// (tendered side) joined in full with the counted amounts of the session (counted side).
// `counters` is a condition on a session key column; `summed` groups the counted rows of several
// sessions.
std::string CtrPaymentSql(const std::string& counters, bool summed) {
  // The two CASE conditions affect only the count: a sale paid with two cash rows counts once, and
  // documents other than "SL" add to the amount but not to the count. Each payment is rounded
  // before summing, so two payments of 1.00 at rate 1.126 give 1.13 + 1.13 = 2.26, not 2.25.
  const std::string tendered = Sql(
      "SELECT sp.PMCODE AS PMCODE, COALESCE(NULLIF(pm.DESCRIPTION, ''), sp.PMCODE) AS PAYMENTMETHOD,\n"
      "  COALESCE(pm.CURRENCYCODE, '') AS CURRENCYCODE, COALESCE(sp.RATE, 1) AS RATE,\n"
      "  COUNT(DISTINCT CASE WHEN s.\"TYPE\" = 'SL' AND sp.AMOUNT > 0 THEN s.AUTOKEY END) AS TRANSACTIONCOUNT,\n"
      "  CAST(COALESCE(SUM(ROUND(sp.AMOUNT * sp.RATE, 2)), 0) AS NUMERIC(18, 2)) AS TRANSACTIONAMT\n"
      "FROM %s s JOIN %s sp ON sp.SALESID = s.AUTOKEY LEFT JOIN %s pm ON pm.CODE = sp.PMCODE\n"
      "WHERE s.CTRLOGID " + counters + " AND s.VOIDAT IS NULL\n"
      "GROUP BY sp.PMCODE, pm.DESCRIPTION, pm.CURRENCYCODE, sp.RATE",
      {TDBTable::SALES, TDBTable::SALES_PAYMENT, TDBTable::POS_PMMETHOD});
  // Without `summed`, counted rows are taken as they stand, which expects one row per method,
  // currency and rate: a second one would match the same tendered row and repeat its amounts.
  // Several sessions bring such rows as a matter of course, so there they are grouped first.
  const std::string counted =
      summed ? Sql("SELECT cp.PMMETHODCODE AS PMCODE, COALESCE(NULLIF(pm.DESCRIPTION, ''), cp.PMMETHODCODE) AS PAYMENTMETHOD,\n"
                   "  COALESCE(cp.CURRENCYCODE, '') AS CURRENCYCODE, COALESCE(cp.RATE, 1) AS RATE,\n"
                   "  CAST(COALESCE(SUM(cp.EXPECTEDAMT), 0) AS NUMERIC(18, 2)) AS EXPECTEDAMT,\n"
                   "  CAST(COALESCE(SUM(cp.ACTUALAMT), 0) AS NUMERIC(18, 2)) AS ACTUALAMT\n"
                   "FROM %s cp LEFT JOIN %s pm ON pm.CODE = cp.PMMETHODCODE\n"
                   "WHERE cp.CTRLOGID " + counters + "\n"
                   "GROUP BY cp.PMMETHODCODE, pm.DESCRIPTION, cp.CURRENCYCODE, cp.RATE",
                   {TDBTable::CTR_LOG_PAYMENT, TDBTable::POS_PMMETHOD})
             : Sql("SELECT cp.PMMETHODCODE AS PMCODE, COALESCE(NULLIF(pm.DESCRIPTION, ''), cp.PMMETHODCODE) AS PAYMENTMETHOD,\n"
                   "  COALESCE(cp.CURRENCYCODE, '') AS CURRENCYCODE, COALESCE(cp.RATE, 1) AS RATE,\n"
                   "  COALESCE(cp.EXPECTEDAMT, 0) AS EXPECTEDAMT, COALESCE(cp.ACTUALAMT, 0) AS ACTUALAMT\n"
                   "FROM %s cp LEFT JOIN %s pm ON pm.CODE = cp.PMMETHODCODE\n"
                   "WHERE cp.CTRLOGID " + counters,
                   {TDBTable::CTR_LOG_PAYMENT, TDBTable::POS_PMMETHOD});
  // The full join keeps a method that was tendered but not counted, and one counted but not
  // tendered, with 0 for the missing side. Both sides replace a null currency or rate beforehand,
  // since null equals nothing in a join and the two halves would end up on separate rows. The
  // ORDER BY uses column positions: 9 is IsDefaultCash, so cash comes first, then description,
  // currency and rate. Adding or moving a column means renumbering them.
  return "SELECT COALESCE(t.PMCODE, c.PMCODE) AS PMCODE,\n"
         "  COALESCE(t.PAYMENTMETHOD, c.PAYMENTMETHOD) AS \"PaymentMethod\",\n"
         "  COALESCE(t.CURRENCYCODE, c.CURRENCYCODE, '') AS \"CurrencyCode\",\n"
         "  COALESCE(t.RATE, c.RATE, 1) AS \"Rate\",\n"
         "  COALESCE(t.TRANSACTIONCOUNT, 0) AS \"TransactionCount\",\n"
         "  COALESCE(t.TRANSACTIONAMT, 0) AS \"TransactionAmt\",\n"
         "  COALESCE(c.EXPECTEDAMT, 0) AS \"ExpectedAmt\",\n"
         "  COALESCE(c.ACTUALAMT, 0) AS \"ActualAmt\",\n"
         "  CASE WHEN COALESCE(t.PMCODE, c.PMCODE) = :CASHCODE THEN 1 ELSE 0 END AS \"IsDefaultCash\"\n"
         "FROM (" + tendered + ") t\n"
         "FULL JOIN (" + counted + ") c\n"
         "  ON c.PMCODE = t.PMCODE AND c.CURRENCYCODE = t.CURRENCYCODE AND c.RATE = t.RATE\n"
         "ORDER BY 9 DESC, 2, 3, 4";
}

// A piece for the middle of a select list: the caller puts a column and a comma before it and a
// FROM after it. The condition "= cl.AUTOKEY" refers to the caller's row, so that form needs an
// outer table with the alias cl. Payments and cash movements are summed in separate sub-selects
// because one join would pair them: 2 payments and 3 movements would give 6 rows and inflated
// sums.
std::string CashDetailSums(const std::string& counters) {
  return Sql("  COALESCE((SELECT SUM(sp.KNOCKOFF) FROM %s s JOIN %s sp ON sp.SALESID = s.AUTOKEY\n"
             "    WHERE s.CTRLOGID " + counters + " AND s.VOIDAT IS NULL AND sp.PMCODE = :PMCODE), 0) AS \"CashSales\",\n"
             "  COALESCE((SELECT SUM(cf.AMOUNT) FROM %s cf WHERE cf.CTRLOGID " + counters + " AND cf.\"TYPE\" = 'CI'), 0) AS \"CashIn\",\n"
             "  COALESCE((SELECT SUM(cf.AMOUNT) FROM %s cf WHERE cf.CTRLOGID " + counters + " AND cf.\"TYPE\" = 'CO'), 0) AS \"CashOut\"\n",
             {TDBTable::SALES, TDBTable::SALES_PAYMENT, TDBTable::CASH_FLOW, TDBTable::CASH_FLOW});
}

// One row over the documents of type "SL" and "RF" that are not voided of the chosen sessions.
std::string SummarySql(const std::string& counters) {
  // The condition is written once so that all seven figures cover the same documents.
  const std::string docs = "s.CTRLOGID " + counters + " AND s.VOIDAT IS NULL";
  // Each figure has its own sub-select; joining the items to the header sums would count the
  // TAXAMT of a sale with three lines three times. The table names at the end follow the order of
  // the markers, so a new figure needs its tables at the matching place. GainLossAmt takes ABS of
  // the total, not of each payment: differences of 0.30 and -0.10 give 0.20, and the result does
  // not tell a gain from a loss. RDB$DATABASE has exactly one row, so a session without documents
  // still yields a row of zeros.
  return Sql("SELECT\n"
             "  COALESCE((SELECT SUM(si.DISCOUNTEDPRICE) FROM %s s JOIN %s si ON si.SALESID = s.AUTOKEY\n"
             "    WHERE " + docs + " AND s.\"TYPE\" = 'SL'), 0) AS \"GrossSales\",\n"
             "  COALESCE((SELECT SUM(si.DISCOUNTEDPRICE) FROM %s s JOIN %s si ON si.SALESID = s.AUTOKEY\n"
             "    WHERE " + docs + " AND s.\"TYPE\" = 'RF'), 0) AS \"ReturnAmt\",\n"
             "  COALESCE((SELECT SUM(si.DISCAMT) FROM %s s JOIN %s si ON si.SALESID = s.AUTOKEY\n"
             "    WHERE " + docs + " AND s.\"TYPE\" IN ('SL', 'RF')), 0) AS \"ItemDiscAmt\",\n"
             "  COALESCE((SELECT SUM(s.DISCAMT) FROM %s s WHERE " + docs + " AND s.\"TYPE\" IN ('SL', 'RF')), 0) AS \"BillDiscAmt\",\n"
             "  COALESCE((SELECT SUM(s.TAXAMT) FROM %s s WHERE " + docs + " AND s.\"TYPE\" IN ('SL', 'RF')), 0) AS \"TaxAmt\",\n"
             "  COALESCE((SELECT SUM(s.ROUNDING) FROM %s s WHERE " + docs + " AND s.\"TYPE\" IN ('SL', 'RF')), 0) AS \"RoundingAmt\",\n"
             "  COALESCE((SELECT ABS(SUM(ROUND(sp.AMOUNT * sp.RATE, 2) - sp.KNOCKOFF)) FROM %s s\n"
             "    JOIN %s sp ON sp.SALESID = s.AUTOKEY WHERE " + docs + " AND s.\"TYPE\" IN ('SL', 'RF')), 0) AS \"GainLossAmt\"\n"
             "FROM RDB$DATABASE",
             {TDBTable::SALES, TDBTable::SALES_ITEMS, TDBTable::SALES, TDBTable::SALES_ITEMS, TDBTable::SALES,
              TDBTable::SALES_ITEMS, TDBTable::SALES, TDBTable::SALES, TDBTable::SALES, TDBTable::SALES, TDBTable::SALES_PAYMENT});
}

}  // namespace

namespace {
TEIVRequestPortalAddress& PortalAddress() {
  // A function-local static is created on first use, so the source can be set at any point of
  // start-up, even from another static initialiser.
  static TEIVRequestPortalAddress source;
  return source;
}
}  // namespace

// Replaces the earlier source; an empty one turns the request links off.
void SetEIVRequestPortalAddress(TEIVRequestPortalAddress source) { PortalAddress() = std::move(source); }

void TReportQueryBuilder::BuildOption() {
  // Turns a registry name into a one-value column. FIRST 1 is needed because a sub-select that
  // returns two rows is an error here; a missing name gives NULL. Name and column are pasted in as
  // text, so they must be literals from this method.
  auto setting = [](const char* key, const char* column) {
    return Sql("  (SELECT FIRST 1 r.RVALUE FROM %s r WHERE r.RNAME = '", {TDBTable::SY_REGISTRY}) + key + "') AS \"" +
           column + "\"";
  };
  // The outer row comes from the currency with code "----", and without it the dataset has no row
  // at all, whatever the registry holds. A missing MergeSameItemCode compares as unknown and so
  // falls to FALSE.
  auto query = Query(std::string("SELECT c.SYMBOL AS \"LocalCurrencySymbol\", c.DESCRIPTION AS \"LocalCurrencyString\",\n") +
                     setting("DF_AccountingValue", "AccountingValueDisplayFormat") + ",\n" +
                     setting("DF_CurrencyRate", "CurrencyRateDisplayFormat") + ",\n" +
                     setting("DF_StockQuantity", "StockQuantityDisplayFormat") + ",\n" +
                     setting("DF_StockCost", "StockCostDisplayFormat") + ",\n" +
                     setting("DF_StockPrice", "StockPriceDisplayFormat") + ",\n" +
                     setting("AccountingStartPeriod", "AccountingStartPeriod") + ",\n" +
                     setting("SystemConversionDate", "SystemConversionDate") + ",\n" +
                     // Texts compare exactly: "true" is not the stored form of the switch.
                     Sql("  CASE WHEN (SELECT FIRST 1 r.RVALUE FROM %s r WHERE r.RNAME = 'MergeSameItemCode') = 'True'\n"
                         "    THEN TRUE ELSE FALSE END AS \"MergeSameItemCode\"\n"
                         "FROM %s c WHERE c.CODE = '----'",
                         {TDBTable::SY_REGISTRY, TDBTable::CURRENCY}));
  Fill(FqryOption, *query);
}

void TReportQueryBuilder::BuildProfile() {
  auto query = Query(Sql("SELECT * FROM %s", {TDBTable::SY_PROFILE}));
  Fill(FqryProfile, *query);
}

void TReportQueryBuilder::BuildLocation() {
  auto query = Query(Sql("SELECT * FROM %s", {TDBTable::ST_LOCATION}));
  Fill(FqryLocation, *query);
}

void TReportQueryBuilder::BuildMain(const std::string& docNo, bool eivRequestLink) {
  std::optional<std::string> portal;
  // The source is called only when a link is wanted, and it may itself return nothing.
  if (eivRequestLink && PortalAddress()) portal = PortalAddress()();
  // The column exists with the same type in both forms, so a template can name it whether or not
  // links are on. With a portal, address P and identifier U give "P/U", so the address should come
  // without a closing slash; a blank identifier gives NULL. The inner CAST gives the parameter a
  // type, which the concatenation alone would not.
  const std::string link =
      portal ? "CASE WHEN s.EIVREQUEST_UUID IS NULL OR TRIM(s.EIVREQUEST_UUID) = '' THEN CAST(NULL AS VARCHAR(2048))\n"
               "    ELSE CAST(CAST(:PORTAL AS VARCHAR(1000)) || '/' || s.EIVREQUEST_UUID AS VARCHAR(2048)) END"
             : "CAST(NULL AS VARCHAR(2048))";
  // The outer joins keep the document when its cashier, session or voiding user has no row.
  // SY_USER is joined twice, for the cashier and for the user who voided, and is therefore listed
  // twice among the tables.
  auto query = Query(Sql(
      "SELECT s.AUTOKEY, s.DOCNO, s.DOCDATETIME, s.\"TYPE\" AS \"DocType\", u.CODE AS \"Cashier\", s.CUSTID, s.PROMOTER,\n"
      "  cl.COUNTERNO, s.PRICETAG, s.AMOUNT AS \"DocAmt\", s.DISC, s.DISCAMT, s.TAXAMT, s.ROUNDING, s.TENDER, s.VOIDAT,\n"
      "  v.CODE AS \"VoidBy\", s.VOIDDESC, s.REMARK, s.REASON, s.REFDOC,\n  " + link + " AS \"EIVRequestLink\"\n"
      "FROM %s s\n"
      "LEFT JOIN %s u ON u.AUTOKEY = s.RECORDBYID\n"
      "LEFT JOIN %s cl ON cl.AUTOKEY = s.CTRLOGID\n"
      "LEFT JOIN %s v ON v.AUTOKEY = s.VOIDBYID\n"
      "WHERE s.DOCNO = :DOCNO",
      {TDBTable::SALES, TDBTable::SY_USER, TDBTable::CTR_LOG, TDBTable::SY_USER}));
  query->ParamByName("DOCNO").SetString(docNo);
  // :PORTAL is in the statement only when there is an address, so it is bound under the same
  // condition.
  if (portal) query->ParamByName("PORTAL").SetString(*portal);
  Fill(FqryMain, *query);
}

void TReportQueryBuilder::BuildDocumentDetail(const std::string& docNo) {
  // DTLKEY fixes the order of the printed lines. Selecting si.* passes every column of the item
  // table on to the templates.
  auto query = Query(Sql("SELECT si.* FROM %s si JOIN %s s ON s.AUTOKEY = si.SALESID WHERE s.DOCNO = :DOCNO ORDER BY si.DTLKEY",
                         {TDBTable::SALES_ITEMS, TDBTable::SALES}));
  query->ParamByName("DOCNO").SetString(docNo);
  Fill(FqryDocumentDetail, *query);
}

void TReportQueryBuilder::BuildPayment(const std::string& docNo) {
  // The outer join keeps a payment whose method is no longer defined, with an empty PMDESC.
  // AUTOKEY settles the order among payments with the same default flag.
  auto query = Query(Sql("SELECT sp.*, pm.DESCRIPTION AS PMDESC\n"
                         "FROM %s sp JOIN %s s ON s.AUTOKEY = sp.SALESID\n"
                         "LEFT JOIN %s pm ON pm.CODE = sp.PMCODE\n"
                         "WHERE s.DOCNO = :DOCNO\n"
                         "ORDER BY pm.ISDEFAULT DESC, sp.AUTOKEY",
                         {TDBTable::SALES_PAYMENT, TDBTable::SALES, TDBTable::POS_PMMETHOD}));
  query->ParamByName("DOCNO").SetString(docNo);
  Fill(FqryPayment, *query);
}

// Fills Main, Document_Detail and Payment with one sample row each, without reading any document;
// the database is asked only for the time. The void columns are filled as well, so templates that
// print them have something to show.
void TReportQueryBuilder::BuildReceiptTestData() {
  auto clock = Query("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE");
  clock->Open();
  const TDateTime now = clock->Fields(0).AsDateTime();  // the server's own wall-clock time
  auto money = [](const char* text) { return TFieldValue(Currency::Parse(text)); };
  using F = TFieldType;

  // The dataset may still hold the columns of an earlier load, so it is closed and its definitions
  // cleared before new ones are added.
  FqryMain.Close();
  FqryMain.ClearFieldDefs();
  for (auto [name, type] : std::initializer_list<std::pair<const char*, F>>{
           {"DocNo", F::String}, {"DocDateTime", F::DateTime}, {"DocType", F::String}, {"Cashier", F::String},
           {"CustId", F::String}, {"Promoter", F::String}, {"CounterNo", F::String}, {"PriceTag", F::String},
           {"DocAmt", F::Currency}, {"Disc", F::String}, {"DiscAmt", F::Currency}, {"TaxAmt", F::Currency},
           {"Rounding", F::Currency}, {"Tender", F::Currency}, {"VoidAt", F::DateTime}, {"VoidBy", F::String},
           {"VoidDesc", F::String}, {"Remark", F::String}, {"Reason", F::String}, {"RefDoc", F::String},
           {"EIVRequestLink", F::String}})
    FqryMain.AddFieldDef(name, type);
  FqryMain.CreateDataSet();
  // Values are matched to the columns by position: a field added to the list above needs its value
  // at the same place here.
  FqryMain.AppendRecord({"SL-TEST", now, "SL", "CASHIER", "CASH SALES", "PROMOTER", "COUNTER1", "RETAIL", money("8.99"),
                         "2.00", money("2.00"), money("1.00"), money("0.01"), money("8.00"), now, "CASHIER", "WRONG ITEM",
                         "Test Remark", "Test Reason", "123456789",
                         "https://einvoice.example.invalid/invoice/r/TEST-UUID-123"});
  FqryMain.First();

  FqryDocumentDetail.Close();
  FqryDocumentDetail.ClearFieldDefs();
  for (auto [name, type] : std::initializer_list<std::pair<const char*, F>>{
           {"ItemCode", F::String}, {"ItemDesc", F::String}, {"Remark2", F::String}, {"GROUP", F::String},
           {"Qty", F::Currency}, {"UOM", F::String}, {"UOMRate", F::Currency}, {"UnitPrice", F::Currency},
           {"BatchNo", F::String}, {"SerialNumber", F::String}, {"Disc", F::String}, {"DiscAmt", F::Currency},
           {"DiscountedPrice", F::Currency}, {"TaxID", F::String}, {"TaxRate", F::String}, {"TaxInclusive", F::Boolean},
           {"TaxAmt", F::Currency}, {"FinalPrice", F::Currency}})
    FqryDocumentDetail.AddFieldDef(name, type);
  FqryDocumentDetail.CreateDataSet();
  // The line adds up: 9.99 less 1.00 discount is 8.99, and 1.00 tax on top, as TaxInclusive is
  // false, makes 9.99.
  FqryDocumentDetail.AppendRecord({"ITEM001", "Test Item 001", "Remark Line 2", "G01", money("1.00"), "UNIT", money("1.00"),
                                   money("9.99"), "BATCH001", "SN001", "10%", money("1.00"), money("8.99"), "TAX_10%", "10%",
                                   false, money("1.00"), money("9.99")});
  FqryDocumentDetail.First();

  FqryPayment.Close();
  FqryPayment.ClearFieldDefs();
  for (auto [name, type] : std::initializer_list<std::pair<const char*, F>>{
           {"PMCODE", F::String}, {"PMDESC", F::String}, {"AMOUNT", F::Currency}, {"RECEIVEDAMOUNT", F::Currency},
           {"KNOCKOFF", F::Currency}, {"RATE", F::Currency}, {"REFNO", F::String}, {"DATETIME", F::DateTime}})
    FqryPayment.AddFieldDef(name, type);
  FqryPayment.CreateDataSet();
  FqryPayment.AppendRecord({"CASH", "Cash", money("8.00"), money("8.00"), money("8.00"), money("1.00"), "REF001", now});
  FqryPayment.First();
}

void TReportQueryBuilder::BuildCashFlow(std::int64_t counterId) {
  // Newest movement first, with AUTOKEY deciding between equal times. Movements of both directions
  // are included; TYPE tells them apart.
  auto query = Query(Sql("SELECT cf.AUTOKEY, u.CODE, cl.COUNTERNO, cf.DOCDATETIME, cf.\"TYPE\", cf.DESCRIPTION, cf.AMOUNT\n"
                         "FROM %s cf\n"
                         "LEFT JOIN %s u ON u.AUTOKEY = cf.USERID\n"
                         "LEFT JOIN %s cl ON cl.AUTOKEY = cf.CTRLOGID\n"
                         "WHERE cf.CTRLOGID = :CTRLOGID\n"
                         "ORDER BY cf.DOCDATETIME DESC, cf.AUTOKEY DESC",
                         {TDBTable::CASH_FLOW, TDBTable::SY_USER, TDBTable::CTR_LOG}));
  query->ParamByName("CTRLOGID").SetInt64(counterId);
  Fill(FqryCashFlow, *query);
}

void TReportQueryBuilder::BuildCtrLogById(std::int64_t counterId) {
  // A session that is still open is returned too, with CLOSEAT and CloseBy empty, whereas the
  // by-date form leaves it out.
  auto query = Query(Sql(
      "SELECT cl.AUTOKEY, cl.COUNTERNO, cl.DOCDATE, t.CODE AS \"TerminalCode\", o.CODE AS \"OpenBy\", cl.OPENAT, cl.OPENBAL,\n"
      "  cl.NOTE, c.CODE AS \"CloseBy\", cl.CLOSEAT, cl.CASHINOUT, cl.CASHBAL, cl.VOIDAMT, cl.TAXAMT, cl.DISCAMT,\n"
      "  cl.SALESRETURNAMT, cl.COUNTBILL, cl.COUNTVOID, cl.COUNTCN\n"
      "FROM %s cl\n"
      "LEFT JOIN %s t ON t.AUTOKEY = cl.TERMINALID\n"
      "LEFT JOIN %s o ON o.AUTOKEY = cl.OPENBYID\n"
      "LEFT JOIN %s c ON c.AUTOKEY = cl.CLOSEBYID\n"
      "WHERE cl.AUTOKEY = :CTRLOGID",
      {TDBTable::CTR_LOG, TDBTable::POS_TERMINAL, TDBTable::SY_USER, TDBTable::SY_USER}));
  query->ParamByName("CTRLOGID").SetInt64(counterId);
  Fill(FqryCtrLog, *query);
}

void TReportQueryBuilder::BuildCtrPaymentById(std::int64_t counterId) {
  // The condition is pasted into both halves of the join, so the one CTRLOGID value limits
  // tendered and counted amounts alike.
  auto query = Query(CtrPaymentSql("= :CTRLOGID", false));
  query->ParamByName("CTRLOGID").SetInt64(counterId);
  query->ParamByName("CASHCODE").SetString(TAppSession::CashPaymentCode);
  Fill(FqryCtrPayment, *query);
}

void TReportQueryBuilder::BuildCashDetailById(std::int64_t counterId) {
  // The sums refer to the cl row of this statement, so an unknown session gives no row, while the
  // summary for the same key gives zeros.
  auto query = Query("SELECT cl.OPENBAL AS \"InitialCash\",\n" + CashDetailSums("= cl.AUTOKEY") +
                     Sql("FROM %s cl WHERE cl.AUTOKEY = :CTRLOGID", {TDBTable::CTR_LOG}));
  query->ParamByName("CTRLOGID").SetInt64(counterId);
  query->ParamByName("PMCODE").SetString(TAppSession::CashPaymentCode);
  Fill(FqryCashDetail, *query);
}

void TReportQueryBuilder::BuildSummaryById(std::int64_t counterId) {
  auto query = Query(SummarySql("= :CTRLOGID"));
  query->ParamByName("CTRLOGID").SetInt64(counterId);
  Fill(FqrySummary, *query);
}

void TReportQueryBuilder::BuildCtrLogByDate(TDateTime openAt, TDateTime closeAt) {
  // Aggregates without GROUP BY give exactly one row. If no session fits, it still carries the two
  // dates, but the sums are NULL, as there is no COALESCE here. With several terminals, the lowest
  // code stands for all. The WHERE clause repeats the rule of CountersInRange and has to change
  // together with it, or this section would cover other sessions than the rest of the report.
  auto query = Query(Sql(
      "SELECT CAST(:DISPLAY_OPENAT AS DATE) AS OPENAT, CAST(:DISPLAY_CLOSEAT AS DATE) AS CLOSEAT,\n"
      "  MIN(t.CODE) AS \"TerminalCode\", SUM(cl.OPENBAL) AS \"OpenBal\", SUM(cl.CASHINOUT) AS \"CashInOut\",\n"
      "  SUM(cl.CASHBAL) AS \"CashBal\", SUM(cl.VOIDAMT) AS \"VoidAmt\", SUM(cl.TAXAMT) AS \"TaxAmt\",\n"
      "  SUM(cl.DISCAMT) AS \"DiscAmt\", SUM(cl.SALESRETURNAMT) AS \"SalesReturnAmt\", SUM(cl.COUNTBILL) AS \"CountBill\",\n"
      "  SUM(cl.COUNTVOID) AS \"CountVoid\", SUM(cl.COUNTCN) AS \"CountCn\"\n"
      "FROM %s cl LEFT JOIN %s t ON t.AUTOKEY = cl.TERMINALID\n"
      "WHERE cl.OPENAT >= :OPENAT AND cl.CLOSEAT <= :CLOSEAT AND cl.CLOSEAT IS NOT NULL",
      {TDBTable::CTR_LOG, TDBTable::POS_TERMINAL}));
  // The printed dates have parameters of their own because OPENAT and CLOSEAT are bound as UTC:
  // local midnight at UTC+8 is 16:00 of the day before, which would print the wrong day.
  query->ParamByName("DISPLAY_OPENAT").SetDate(DateOf(openAt));
  query->ParamByName("DISPLAY_CLOSEAT").SetDate(DateOf(closeAt));
  BindRange(*query, openAt, closeAt);
  Fill(FqryCtrLog, *query);
}

void TReportQueryBuilder::BuildCtrPaymentByDate(TDateTime openAt, TDateTime closeAt) {
  // Grouping merges the sessions: cash counted as 100.00 in one and 50.00 in another becomes one
  // row of 150.00. Ungrouped, the tendered total, which already spans all sessions, would be
  // repeated beside each of them.
  auto query = Query(CtrPaymentSql("IN (" + CountersInRange() + ")", true));
  BindRange(*query, openAt, closeAt);
  query->ParamByName("CASHCODE").SetString(TAppSession::CashPaymentCode);
  Fill(FqryCtrPayment, *query);
}

void TReportQueryBuilder::BuildCashDetailByDate(TDateTime openAt, TDateTime closeAt) {
  // Only the opening part still has a marker, so only it goes through Sql; the other pieces come
  // with their tables filled in. Opening balances are added up over the sessions, and selecting
  // from RDB$DATABASE keeps it to one row, with zeros when no session fits.
  auto query = Query(Sql("SELECT COALESCE((SELECT SUM(cl.OPENBAL) FROM %s cl WHERE cl.AUTOKEY IN (", {TDBTable::CTR_LOG}) +
                     CountersInRange() + ")), 0) AS \"InitialCash\",\n" + CashDetailSums("IN (" + CountersInRange() + ")") +
                     "FROM RDB$DATABASE");
  BindRange(*query, openAt, closeAt);
  query->ParamByName("PMCODE").SetString(TAppSession::CashPaymentCode);
  Fill(FqryCashDetail, *query);
}

void TReportQueryBuilder::BuildSummaryByDate(TDateTime openAt, TDateTime closeAt) {
  // An empty session list matches no document, so the summary is then a row of zeros.
  auto query = Query(SummarySql("IN (" + CountersInRange() + ")"));
  BindRange(*query, openAt, closeAt);
  Fill(FqrySummary, *query);
}
