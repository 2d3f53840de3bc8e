/*
 * Reads and updates the posting state of counter sessions. The manual path opens a session query
 * without rows, reopens it for a date range with UpdatePostingQuery and copies the result into a
 * memory table with CreatePostingRowQuery, which adds invoice numbers and their status. The
 * automatic path prepares a query for a single unposted session. The remaining methods serve the
 * posting itself: they group a counter's sales by promoter, sum a batch, and store or read the
 * counter's status and posting time.
 */
#include "dmPosting.h"
#include "PostingService.h"

#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <MemDataSet.h>
#include <TimeHelpers.h>
#include <dmFirebird.h>

#include <chrono>

namespace {

// The sessions, their sales and the opening user; CLOSEAT is stored as UTC, so a range of local
// days becomes the UTC instants of the first day's start and the day after the last one.
std::string SessionsSql(bool manual) {
  // Without COALESCE, a column that is null in all sales of a session would sum to null and turn
  // the whole amount into null.
  const std::string amount =
      "SUM(COALESCE(S.AMOUNT, 0)) - SUM(COALESCE(S.DISCAMT, 0)) + SUM(COALESCE(S.TAXAMT, 0)) + "
      "SUM(COALESCE(S.ROUNDING, 0)) AS AMOUNT";
  // The inner join leaves out sessions without sales, while the left join keeps a session whose
  // opening user no longer exists.
  const std::string from = " FROM " + TDBTable::CTR_LOG + " CL JOIN " + TDBTable::SALES +
                           " S ON S.CTRLOGID = CL.AUTOKEY LEFT JOIN " + TDBTable::SY_USER +
                           " U ON CL.OPENBYID = U.AUTOKEY";
  // The manual form lists posted and unposted sessions alike and shows the state as Yes or No; the
  // other form takes one session by key, and only while it is closed and unposted.
  // CreatePostingRowQuery reads POSTED, so it needs the manual form.
  if (manual)
    return "SELECT CL.OPENAT, CL.CLOSEAT, U.NAME AS CASHIER, CL.COUNTERNO, " + amount +
           ", CASE WHEN CL.POSTEDAT IS NOT NULL THEN 'Yes' ELSE 'No' END AS POSTED" + from +
           " WHERE CL.CLOSEAT IS NOT NULL AND CL.CLOSEAT >= :DATEFROM AND CL.CLOSEAT < :DATETO"
           " AND S.\"TYPE\" = 'SL' AND S.VOIDAT IS NULL AND CL.POSTINGMETHOD = 0"
           " GROUP BY CL.OPENAT, CL.CLOSEAT, U.NAME, CL.COUNTERNO, CL.POSTEDAT ORDER BY CL.CLOSEAT, CL.COUNTERNO";
  return "SELECT CL.OPENAT, CL.CLOSEAT, U.NAME AS CASHIER, CL.COUNTERNO, " + amount + from +
         " WHERE CL.AUTOKEY = :CTRLOGID AND CL.POSTEDAT IS NULL AND CL.CLOSEAT IS NOT NULL AND S.VOIDAT IS NULL"
         " GROUP BY CL.OPENAT, CL.CLOSEAT, U.NAME, CL.COUNTERNO";
}

// The valid sales of a batch or session: sales, not voided, with a document number.
const char* ValidSale = "S.\"TYPE\" = 'SL' AND S.VOIDAT IS NULL AND S.DOCNO IS NOT NULL AND TRIM(S.DOCNO) <> ''";

std::string MomentText(const TDbField& field) {
  if (field.IsNull()) return {};
  return FormatDateTime(TAppSession::GetLocalTimeFormat(), field.AsDateTimeOffset().Local());
}

}  // namespace

// Cleared parameters are null, and a comparison with null is never true, so the query opens with
// its columns but no rows until UpdatePostingQuery supplies dates.
std::unique_ptr<TDbQuery> TdmPosting::CreateManualPostingQuery(TPostMode) {
  auto query = NewQuery();
  query->SetSQL(SessionsSql(true));
  query->ParamByName("DATEFROM").Clear();
  query->ParamByName("DATETO").Clear();
  query->Open();
  return query;
}

// Returned with its parameter set but not opened; the caller opens it.
std::unique_ptr<TDbQuery> TdmPosting::CreateAutoPostingQuery(TPostMode, std::int64_t counterID) {
  auto query = NewQuery();
  query->SetSQL(SessionsSql(false));
  query->ParamByName("CTRLOGID").SetInt64(counterID);
  return query;
}

// Takes a query made by CreateManualPostingQuery and includes both days. For 1 to 3 December the
// bounds are the start of the 1st and the start of the 4th, the latter excluded, so a session
// closed in the last moment of the 3rd still counts.
void TdmPosting::UpdatePostingQuery(TDbQuery& query, TDate from, TDate to) {
  query.Close();
  // Adding the day on the calendar's day count carries over month and year ends: 31 December
  // becomes 1 January.
  const TDate dayAfter{std::chrono::sys_days(to) + std::chrono::days(1)};
  query.ParamByName("DATEFROM").SetDateTimeOffset(TDateTimeOffset::FromLocal(StartOfDay(from)));
  query.ParamByName("DATETO").SetDateTimeOffset(TDateTimeOffset::FromLocal(StartOfDay(dayAfter)));
  query.Open();
}

// Rebuilds the table from nothing, structure included, so earlier rows are lost. The batches of
// each session are looked up through `connection`, one lookup per row.
void TdmPosting::CreatePostingRowQuery(TDbQuery& query, TMemDataSet& table, TDbConnection& connection) {
  table.Close();
  table.ClearFieldDefs();
  table.AddFieldDef("COUNTERNO", TFieldType::String, 50);
  table.AddFieldDef("DOCNO", TFieldType::String, 255);
  table.AddFieldDef("OPENAT", TFieldType::DateTime);
  table.AddFieldDef("CLOSEAT", TFieldType::DateTime);
  table.AddFieldDef("OPENATSTR", TFieldType::String, 100);
  table.AddFieldDef("CLOSEATSTR", TFieldType::String, 100);
  table.AddFieldDef("CASHIER", TFieldType::String, 100);
  table.AddFieldDef("AMOUNT", TFieldType::Currency);
  table.AddFieldDef("POSTED", TFieldType::String, 3);
  table.CreateDataSet();

  for (query.First(); !query.Eof(); query.Next()) {
    const std::string counterNo = query.FieldByName("COUNTERNO").AsString();
    std::string docNos;
    // A counter with two batches, the first posted, reads "C01-1 ✔ , C01-2 ✖". Any status other
    // than success gets the cross. Without batches the text stays empty.
    for (const TInvoiceBatch& batch : TPostingService::GetInvoiceBatchesWithStatus(connection, counterNo)) {
      if (!docNos.empty()) docNos += " , ";
      docNos += batch.InvoiceNo + (batch.Status == TBatchStatus::bsSuccess ? " ✔" : " ✖");
    }
    table.Append();
    table.FieldByName("COUNTERNO").SetAsString(counterNo);
    table.FieldByName("DOCNO").SetAsString(docNos);
    // Each moment is stored twice, as a date value and as formatted text. A null moment leaves the
    // value null and the text empty.
    for (const char* column : {"OPENAT", "CLOSEAT"}) {
      const TDbField& moment = query.FieldByName(column);
      if (!moment.IsNull()) table.FieldByName(column).SetAsDateTime(moment.AsDateTimeOffset().Local());
      table.FieldByName(std::string(column) + "STR").SetAsString(MomentText(moment));
    }
    table.FieldByName("CASHIER").SetAsString(query.FieldByName("CASHIER").AsString());
    table.FieldByName("AMOUNT").SetAsCurrency(query.FieldByName("AMOUNT").AsCurrency());
    table.FieldByName("POSTED").SetAsString(query.FieldByName("POSTED").AsString());
    table.Post();
  }
}

// When the session does not exist both dates keep the values they came with, so the caller should
// set them beforehand.
void TdmPosting::GetCounterDateRange(std::int64_t counterID, TDate& dateFrom, TDate& dateTo) {
  auto query = NewQuery();
  query->SetSQL("SELECT OPENAT, CLOSEAT FROM " + TDBTable::CTR_LOG + " WHERE AUTOKEY = :CTRID");
  query->ParamByName("CTRID").SetInt64(counterID);
  query->Open();
  if (query->Eof()) return;
  dateFrom = DateOf(query->FieldByName("OPENAT").AsDateTimeOffset().Local());
  dateTo = DateOf(query->FieldByName("CLOSEAT").AsDateTimeOffset().Local());
}

// The totals are zeroed first, so a false result leaves zeros and not the values of an earlier
// call. ValidSale names the sales table as S, which fixes the alias used here.
bool TdmPosting::GetBatchSummary(TDbConnection& connection, const std::vector<std::int64_t>& keys,
                                 Currency& totalDiscount, Currency& totalRounding, Currency& totalAmount) {
  totalDiscount = totalRounding = totalAmount = Currency();
  if (keys.empty()) return false;
  TDbQuery query(connection);
  query.SetSQL("SELECT SUM(S.DISCAMT) AS TOTAL_DISC, SUM(S.ROUNDING) AS TOTAL_RND, SUM(S.AMOUNT) AS TOTAL_AMT FROM " +
               TDBTable::SALES + " S WHERE S.AUTOKEY IN (" + BuildINClause(keys) + ") AND " + ValidSale);
  query.Open();
  // A sum without GROUP BY returns a row even when no sale matches; the null in it is what tells
  // that there was nothing to add.
  if (query.Eof() || query.FieldByName("TOTAL_AMT").IsNull()) return false;
  totalDiscount = query.FieldByName("TOTAL_DISC").AsCurrency();
  totalRounding = query.FieldByName("TOTAL_RND").AsCurrency();
  totalAmount = query.FieldByName("TOTAL_AMT").AsCurrency() + totalRounding - totalDiscount;
  return true;
}

// Changes every session row that carries this counter number.
void TdmPosting::UpdateCounterPostStatus(TDbConnection& connection, const std::string& counterNo,
                                         const std::string& status) {
  TDbQuery query(connection);
  query.SetSQL("UPDATE " + TDBTable::CTR_LOG + " SET POSTSTATUS = :STATUS WHERE COUNTERNO = :CTRNO");
  query.ParamByName("STATUS").SetString(status);
  query.ParamByName("CTRNO").SetString(counterNo);
  query.ExecSQL();
}

// Once POSTEDAT is set, the manual list shows the session as posted and the automatic query no
// longer finds it.
void TdmPosting::UpdateCounterPostTime(TDbConnection& connection, const std::string& counterNo) {
  TDbQuery query(connection);
  query.SetSQL("UPDATE " + TDBTable::CTR_LOG + " SET POSTEDAT = :POSTTIME WHERE COUNTERNO = :CTRNO");
  query.ParamByName("POSTTIME").SetDateTimeOffset(TAppSession::Current);
  query.ParamByName("CTRNO").SetString(counterNo);
  query.ExecSQL();
}

// An unknown counter number gives an empty text.
std::string TdmPosting::GetCounterPostStatus(TDbConnection& connection, const std::string& counterNo) {
  TDbQuery query(connection);
  query.SetSQL("SELECT POSTSTATUS FROM " + TDBTable::CTR_LOG + " WHERE COUNTERNO = :CTRNO");
  query.ParamByName("CTRNO").SetString(counterNo);
  query.Open();
  return query.Eof() ? std::string() : query.FieldByName("POSTSTATUS").AsString();
}

// Splits a counter's valid sales into one group per promoter. It compares each row only with the
// one before, so it depends on the sort by PROMOTER; with another order a promoter would appear in
// several groups. Sales of null, A, A and B give three groups.
std::vector<TSalesGroup> TdmPosting::GetSalesGroupKeys(TDbConnection& connection, const std::string& counterNo) {
  TDbQuery query(connection);
  // NULLS FIRST puts sales without a promoter next to those with an empty one, and the second sort
  // key keeps the order within a group stable.
  query.SetSQL("SELECT S.AUTOKEY, S.PROMOTER FROM " + TDBTable::SALES + " S JOIN " + TDBTable::CTR_LOG +
               " CL ON S.CTRLOGID = CL.AUTOKEY WHERE CL.COUNTERNO = :CtrNo AND " + ValidSale +
               " ORDER BY S.PROMOTER NULLS FIRST, S.AUTOKEY");
  query.ParamByName("CtrNo").SetString(counterNo);
  query.Open();
  std::vector<TSalesGroup> groups;
  TSalesGroup current;
  for (; !query.Eof(); query.Next()) {
    const std::string promoter = query.FieldByName("PROMOTER").AsString();
    // The check for keys stops the first row from closing a group that has not been started.
    if (promoter != current.PromoterCode && !current.Keys.empty()) {
      groups.push_back(std::move(current));
      current = {};
    }
    current.PromoterCode = promoter;
    current.Keys.push_back(query.FieldByName("AUTOKEY").AsInt64());
  }
  // The last group has no following row to close it, so it is added here. With no sales at all the
  // result is empty.
  if (!current.Keys.empty()) groups.push_back(std::move(current));
  return groups;
}

// Keys 3 and 7 give "3,7". An empty list gives "0", since IN () is not valid SQL; the callers that
// must not run a query without keys test for that themselves.
std::string TdmPosting::BuildINClause(const std::vector<std::int64_t>& keys) {
  if (keys.empty()) return "0";
  std::string text;
  for (const std::int64_t key : keys) text += (text.empty() ? "" : ",") + std::to_string(key);
  return text;
}
