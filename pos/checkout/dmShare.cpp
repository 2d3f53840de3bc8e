/*
 * Stores sales with their lines and payments, numbers them, and reads the short lists of
 * promoters, customers and price tags. Numbering rests on one counter row per period:
 * GetDocNoSettings first makes sure today's row exists, then returns its key and pattern, which
 * the caller passes to InsertSalesWithNextDocNo. That call takes a number from the row, inserts
 * the sale and moves past numbers already in use, all inside the caller's transaction. The sale
 * goes in before its lines and payments, since these carry the key it returns. Methods without a
 * connection parameter use the shared connection.
 */
#include "dmShare.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbError.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// Bounds the rounds of taking a number and trying to insert the sale under it. Rounds that meet a
// used number also jump over the whole used stretch, so a long run of stored numbers costs one
// round rather than one round per number.
constexpr int MaxAllocationAttempts = 100;
// Counted separately for each call of RunTake, so waiting for other terminals does not use up the
// allocation attempts above.
constexpr int MaxTakeAttempts = 100;
constexpr std::int64_t EngineDeadlock = 335544336;  // the engine's code for lock conflicts

// Both bounds are inclusive, and they are either both present or both absent.
struct TPeriod {
  std::optional<TDate> From;  // none for a series that never resets
  std::optional<TDate> To;
};

// The numbering period of AFrequency that holds ADay; throws for an unknown frequency.
TPeriod PeriodOf(int frequency, TDate day) {
  using namespace std::chrono;
  // For 10 February 2024 the monthly case gives 1 to 29 February 2024, because "last" resolves to
  // the real month end, and the yearly case gives 1 January to 31 December 2024.
  switch (TFrequencyState(frequency)) {
    case TFrequencyState::NeverReset: return {};
    case TFrequencyState::ResetMonthly:
      return {day.year() / day.month() / 1d, TDate{day.year() / day.month() / last}};
    case TFrequencyState::ResetYearly: return {day.year() / January / 1d, day.year() / December / 31d};
  }
  // Reached for a number that is none of the three states. The settings code calls this before its
  // first statement, so an unknown frequency leaves the tables untouched.
  throw std::runtime_error("Unsupported DocNo frequency: " + std::to_string(frequency));
}

// A NULL bound stands for an open side of the period; the look-up in GetDocNoSettings replaces it
// with today, so it matches on any day.
void SetDateOrNull(TDbParam& param, const std::optional<TDate>& day) {
  if (day) param.SetDate(*day);
  else param.Clear();
}

// Checks come first and writes second: the period and the terminal code must both pass before the
// settings row is touched. The day is a parameter so that the caller can create and then select a
// period with the same date.
void CheckAndInsertDocNoSettings(int frequency, TDate today) {
  const TPeriod period = PeriodOf(frequency, today);
  CheckDocNoTerminalCode(TAppSession::TerminalCode);
  // The terminal code becomes part of the pattern itself, which is why it is checked for pattern
  // characters just before.
  const std::string pattern = TAppSession::TerminalCode + "-" + TAppSession::BuildDocNoFormat();

  auto q = NewQuery();
  // One statement covers both the missing and the existing row, and RETURNING yields the key
  // either way. An existing row gets its FORMAT overwritten on each call, so a changed terminal
  // code or format setting takes effect without touching the counters.
  q->SetSQL("UPDATE OR INSERT INTO " + TDBTable::POS_DOCNO + " (FREQUENCYSTATE, FORMAT) VALUES (:FREQUENCYSTATE, :FORMAT) "
            "MATCHING (FREQUENCYSTATE) RETURNING AUTOKEY");
  q->ParamByName("FREQUENCYSTATE").SetInt64(frequency);
  q->ParamByName("FORMAT").SetString(pattern);
  q->ExecSQL();
  // The key is copied out now because the same query object is given new SQL next.
  const std::int64_t parentKey = q->FieldByName("AUTOKEY").AsInt64();

  // A series that never resets has no start date, and in SQL "DATEFROM = NULL" is never true, so
  // it needs its own condition. That text has no DATEFROM parameter, hence the matching test
  // before the parameter is set.
  q->SetSQL("SELECT FIRST 1 AUTOKEY FROM " + TDBTable::POS_DOCNO_DTL + " WHERE PARENTKEY = :PARENTKEY AND " +
            (period.From ? "DATEFROM = :DATEFROM" : "DATEFROM IS NULL"));
  q->ParamByName("PARENTKEY").SetInt64(parentKey);
  if (period.From) q->ParamByName("DATEFROM").SetDate(*period.From);
  q->Open();
  // An existing period keeps its counter. Only a new period starts at 1: the first call in March
  // adds a March row and leaves February's row and its number as they were.
  if (!q->Eof()) return;

  q->SetSQL("INSERT INTO " + TDBTable::POS_DOCNO_DTL + " (PARENTKEY, DATEFROM, DATETO, NEXTNUMBER, ROWVER) "
            "VALUES (:PARENTKEY, :DATEFROM, :DATETO, 1, 0)");
  q->ParamByName("PARENTKEY").SetInt64(parentKey);
  SetDateOrNull(q->ParamByName("DATEFROM"), period.From);
  SetDateOrNull(q->ParamByName("DATETO"), period.To);
  q->ExecSQL();
}

// Built on first use and then shared by InsertSales and InsertSalesWithNextDocNo, so both write
// the same columns. RunInsertSales must set each parameter named here.
const std::string& InsertSalesSql() {
  static const std::string sql =
      "INSERT INTO " + TDBTable::SALES +
      " (DOCNO, DOCDATETIME, \"TYPE\", RECORDBYID, CUSTID, CTRLOGID, PROMOTER, PRICETAG, AMOUNT, DISC, DISCAMT, "
      "TAXAMT, ROUNDING, TENDER, REMARK, REASON, REFDOC) VALUES (:DOCNO, :DOCDATETIME, :STYPE, :RECORDBYID, :CUSTID, "
      ":CTRLOGID, :PROMOTER, :PRICETAG, :AMOUNT, :DISC, :DISCAMT, :TAXAMT, :ROUNDING, :TENDER, :REMARK, :REASON, "
      ":REFDOC) RETURNING AUTOKEY";
  return sql;
}

// Expects a query that already holds InsertSalesSql. It sets all parameters on each run, so the
// allocation loop can use one query again and again with only DocNo changed in the record.
std::int64_t RunInsertSales(TDbQuery& q, const TSales& s) {
  q.ParamByName("DOCNO").SetString(s.DocNo);
  q.ParamByName("DOCDATETIME").SetDateTimeOffset(TAppSession::Current);
  q.ParamByName("STYPE").SetString(s.SType);
  q.ParamByName("RECORDBYID").SetInt64(s.RecordById);
  q.ParamByName("CUSTID").SetString(s.CustId);
  q.ParamByName("CTRLOGID").SetInt64(s.CtrLogId);
  q.ParamByName("PROMOTER").SetString(s.Promoter);
  SetParamStringOrNull(s.PriceTag, q.ParamByName("PRICETAG"));
  q.ParamByName("AMOUNT").SetCurrency(s.Amount);
  SetParamStringOrNull(s.Disc, q.ParamByName("DISC"));
  q.ParamByName("DISCAMT").SetCurrency(s.DiscAmt);
  q.ParamByName("TAXAMT").SetCurrency(s.TaxAmt);
  q.ParamByName("ROUNDING").SetCurrency(s.Rounding);
  q.ParamByName("TENDER").SetCurrency(s.Tender);
  SetParamStringOrNull(s.Remark, q.ParamByName("REMARK"));
  SetParamStringOrNull(s.Reason, q.ParamByName("REASON"));
  SetParamStringOrNull(s.RefDoc, q.ParamByName("REFDOC"));
  q.ExecSQL();
  return q.FieldByName("AUTOKEY").AsInt64();
}

// Compares the constraint name, so a violation of another unique or foreign key is not mistaken
// for a used number and ends the allocation.
bool IsDuplicateDocNo(const EDatabaseError& e) { return e.ConstraintName() == "UQ_SALES_DOCNO"; }

// Another terminal's transaction changed the period row while ours waited for it, and has committed.
bool IsUpdateConflict(const EDatabaseError& e) {
  // The code alone covers lock conflicts in general, so the message text narrows it to the one
  // case where running the statement again helps. The comparison is case-sensitive and depends on
  // the engine's wording.
  return e.EngineCode() == EngineDeadlock &&
         std::string_view(e.what()).find("update conflicts with concurrent update") != std::string_view::npos;
}

// Runs the take statement. While another terminal holds the period row, the engine waits for its
// transaction; once that one commits, this read-committed transaction gets an update conflict
// instead of the new value. Running the statement again then reads the committed counter, so the
// sale goes on instead of failing.
void RunTake(TDbQuery& take) {
  // The loop has no end condition: it leaves by the return after a success or by the rethrow
  // below.
  for (int attempt = 1;; ++attempt) {
    try {
      take.ExecSQL();
      return;
    } catch (const EDatabaseError& e) {
      // Other errors leave at once; an update conflict leaves only on the 100th try, still as the
      // original exception.
      if (!IsUpdateConflict(e) || attempt == MaxTakeAttempts) throw;
    }
  }
}

}  // namespace

// Rows whose ISACTIVE is NULL are left out too, since the comparison with TRUE does not hold for
// them.
std::vector<TPromoter> TdmShare::GetPromoter() {
  auto q = NewQuery();
  q->SetSQL("SELECT CODE, DESCRIPTION FROM " + TDBTable::AGENT + " WHERE ISACTIVE = TRUE ORDER BY CODE");
  q->Open();
  std::vector<TPromoter> result;
  for (; !q->Eof(); q->Next())
    result.push_back({q->FieldByName("CODE").AsString(), q->FieldByName("DESCRIPTION").AsString()});
  return result;
}

std::vector<TCustomer> TdmShare::GetCustomer() {
  auto q = NewQuery();
  q->SetSQL("SELECT CODE, COMPANYNAME, PRICETAG FROM " + TDBTable::AR_CUSTOMER + " ORDER BY COMPANYNAME");
  q->Open();
  std::vector<TCustomer> result;
  for (; !q->Eof(); q->Next()) {
    TCustomer c;
    c.Code = q->FieldByName("CODE").AsString();
    c.CompanyName = q->FieldByName("COMPANYNAME").AsString();
    c.PriceTag = q->FieldByName("PRICETAG").AsString();
    result.push_back(std::move(c));
  }
  return result;
}

std::vector<TPricetag> TdmShare::GetPriceTag() {
  auto q = NewQuery();
  q->SetSQL("SELECT CODE, DESCRIPTION FROM " + TDBTable::ST_PRICETAG + " ORDER BY CODE");
  q->Open();
  std::vector<TPricetag> result;
  for (; !q->Eof(); q->Next())
    result.push_back({q->FieldByName("CODE").AsString(), q->FieldByName("DESCRIPTION").AsString()});
  return result;
}

void TdmShare::CheckAndInsertSystemDocNoSettings(int AFrequency) {
  CheckAndInsertDocNoSettings(AFrequency, DateOf(LocalClock()));
}

TDocNoSettings TdmShare::GetDocNoSettings(int AFrequency) {
  // One reading of the clock both creates and selects the period, so a call at midnight cannot
  // create one day's period and then look for the next day's.
  const TDate today = DateOf(LocalClock());
  CheckAndInsertDocNoSettings(AFrequency, today);

  auto q = NewQuery();
  // A missing bound is replaced by today, which makes its side of BETWEEN true. On 15 March a row
  // from 1 to 31 March matches, February's does not, and a row without dates does. If several rows
  // match, the one with the lowest key is used.
  q->SetSQL("SELECT D.FORMAT, T.AUTOKEY AS DOCNODTLAUTOKEY, T.NEXTNUMBER FROM " + TDBTable::POS_DOCNO + " D JOIN " +
            TDBTable::POS_DOCNO_DTL + " T ON T.PARENTKEY = D.AUTOKEY "
            "WHERE D.FREQUENCYSTATE = :FREQUENCYSTATE AND D.FORMAT IS NOT NULL "
            "AND CAST(:TODAY AS DATE) BETWEEN COALESCE(T.DATEFROM, CAST(:TODAY AS DATE)) "
            "AND COALESCE(T.DATETO, CAST(:TODAY AS DATE)) ORDER BY T.AUTOKEY");
  q->ParamByName("FREQUENCYSTATE").SetInt64(AFrequency);
  q->ParamByName("TODAY").SetDate(today);
  q->Open();
  TDocNoSettings result;
  if (q->Eof()) return result;
  result.Format = q->FieldByName("FORMAT").AsString();
  result.DocNoDtlAutoKey = q->FieldByName("DOCNODTLAUTOKEY").AsInt64();
  // This is a reading, not a reservation: another terminal may take the number right after. The
  // number a sale really gets is taken from the row by InsertSalesWithNextDocNo.
  result.NextNumber = q->FieldByName("NEXTNUMBER").AsInt64();
  return result;
}

std::int64_t TdmShare::GetNextAvailableDocNo(const std::string& AFormat, std::int64_t AStartNum) {
  // The clock is read once here, so all candidates of the search are formatted for the same
  // moment.
  return GetNextAvailableDocNo(GetConnection(), AFormat, AStartNum, LocalClock());
}

std::int64_t TdmShare::GetNextAvailableDocNo(TDbConnection& AConnection, const std::string& AFormat,
                                             std::int64_t AStartNum, TDateTime AMoment) {
  // Without a pattern there is no document number to look up, so the database is not asked.
  if (AFormat.empty()) return AStartNum;
  // Each candidate is one look-up in the unique index: cheap however many numbers are stored.
  TDbQuery q(AConnection);
  q.SetSQL("SELECT 1 FROM " + TDBTable::SALES + " WHERE DOCNO = :DOCNO");
  // With 7 and 8 in use and a start of 7, the loop tries 7, 8 and 9 and returns 9. The pattern has
  // to show the running number, because the search ends only when a candidate's text is unused.
  // Nothing is reserved by the result.
  for (std::int64_t n = AStartNum;; ++n) {
    q.ParamByName("DOCNO").SetString(FormatDocNo(AFormat, AMoment, n));
    q.Open();
    if (q.Eof()) return n;
  }
}

// Sets the value outright, so it can also lower the counter, unlike the skip statement in
// InsertSalesWithNextDocNo. A key without a row changes nothing and raises no error.
void TdmShare::UpdateNextDocNo(std::int64_t ADocNoDtlAutokey, std::int64_t ANextNum) {
  auto q = NewQuery();
  q->SetSQL("UPDATE " + TDBTable::POS_DOCNO_DTL + " SET NEXTNUMBER = :NEXTNUMBER WHERE AUTOKEY = :AUTOKEY");
  q->ParamByName("NEXTNUMBER").SetInt64(ANextNum);
  q->ParamByName("AUTOKEY").SetInt64(ADocNoDtlAutokey);
  q->ExecSQL();
}

std::int64_t TdmShare::InsertSalesWithNextDocNo(TSales& ASales, std::int64_t ADocNoDtlAutoKey,
                                                const std::string& AFormat, std::int64_t& ANextNumber) {
  return InsertSalesWithNextDocNo(GetConnection(), ASales, ADocNoDtlAutoKey, AFormat, ANextNumber);
}

std::int64_t TdmShare::InsertSalesWithNextDocNo(TDbConnection& AConnection, TSales& ASales,
                                                std::int64_t ADocNoDtlAutoKey, const std::string& AFormat,
                                                std::int64_t& ANextNumber) {
  // The counter step and the sale must stand or fall together: a rollback then gives the number
  // back. The transaction also keeps the period row locked after the take, so other terminals wait
  // their turn until the caller commits or rolls back.
  if (!AConnection.InTransaction())
    throw std::runtime_error("Document numbers must be allocated inside a transaction.");
  // Every number of this call, retries included, carries this one moment, so a retry just after
  // midnight still probes the numbers of the date it formats.
  const TDateTime moment = LocalClock();

  // Changing and reading the counter in one statement leaves no gap in which another terminal
  // could read the same value. OLD gives the value before the step: a row at 41 becomes 42 and
  // returns 41.
  TDbQuery take(AConnection);
  take.SetSQL("UPDATE " + TDBTable::POS_DOCNO_DTL +
              " SET NEXTNUMBER = NEXTNUMBER + 1, ROWVER = COALESCE(ROWVER, 0) + 1 WHERE AUTOKEY = :AUTOKEY "
              "RETURNING OLD.NEXTNUMBER");
  take.ParamByName("AUTOKEY").SetInt64(ADocNoDtlAutoKey);
  // MAXVALUE lets the counter move only forward. If 41 was taken and the row stands at 42, a next
  // free number of 43 raises it to 43, while a result of 41 leaves it at 42.
  TDbQuery skip(AConnection);
  skip.SetSQL("UPDATE " + TDBTable::POS_DOCNO_DTL +
              " SET NEXTNUMBER = MAXVALUE(NEXTNUMBER, :NEXTNUMBER), ROWVER = COALESCE(ROWVER, 0) + 1 "
              "WHERE AUTOKEY = :AUTOKEY");
  skip.ParamByName("AUTOKEY").SetInt64(ADocNoDtlAutoKey);
  TDbQuery insert(AConnection);
  insert.SetSQL(InsertSalesSql());

  // Suppose 41 and 42 are in use and the row stands at 41. The first round takes 41, the insert is
  // refused, the search finds 43 and the row is set to 43; the second round takes 43, stores the
  // sale and leaves the row at 44.
  for (int attempt = 1; attempt <= MaxAllocationAttempts; ++attempt) {
    RunTake(take);
    // An UPDATE ... RETURNING that matches no row still hands back one row, of NULLs.
    const TDbField& taken = take.FieldByName("NEXTNUMBER");
    if (take.RowsAffected() == 0 || taken.IsNull())
      throw std::runtime_error("Document-number settings were not found.");
    // The caller's number and the sale's DocNo are set before the insert, so after an exception
    // they may hold a number that was not stored.
    ANextNumber = taken.AsInt64();
    ASales.DocNo = FormatDocNo(AFormat, moment, ANextNumber);
    try {
      return RunInsertSales(insert, ASales);
    } catch (const EDatabaseError& e) {
      // Only a used number leads to another round. Firebird undoes just the failed statement, so
      // the transaction and the lock on the period row remain in force.
      if (!IsDuplicateDocNo(e)) throw;
    }
    // The search begins at the refused number itself and uses the moment of this call, so it
    // compares exactly the texts that the next rounds will produce.
    ANextNumber = GetNextAvailableDocNo(AConnection, AFormat, ANextNumber, moment);
    skip.ParamByName("NEXTNUMBER").SetInt64(ANextNumber);
    skip.ExecSQL();
  }
  throw std::runtime_error("Could not allocate a unique document number after " +
                           std::to_string(MaxAllocationAttempts) + " attempts.");
}

std::int64_t TdmShare::InsertSales(const TSales& ASales) { return InsertSales(GetConnection(), ASales); }

// Stores the DocNo already in the record and leaves the counters alone; a number in use therefore
// surfaces as a database error instead of a retry.
std::int64_t TdmShare::InsertSales(TDbConnection& AConnection, const TSales& ASales) {
  TDbQuery q(AConnection);
  q.SetSQL(InsertSalesSql());
  return RunInsertSales(q, ASales);
}

void TdmShare::InsertSalesItems(const std::vector<TSalesItems>& ASalesItems) {
  InsertSalesItems(GetConnection(), ASalesItems);
}

// The lines must already carry the key returned for their sale. If one fails, the earlier ones are
// not undone here; that is left to the caller's transaction.
void TdmShare::InsertSalesItems(TDbConnection& AConnection, const std::vector<TSalesItems>& ASalesItems) {
  if (ASalesItems.empty()) return;
  TDbQuery q(AConnection);
  // GROUP is a reserved word, so the column is quoted and its parameter is called GRP.
  q.SetSQL("INSERT INTO " + TDBTable::SALES_ITEMS +
           " (SALESID, ITEMCODE, UOM, UOMRATE, UNITPRICE, ORIGINALPRICE, BATCHNO, SERIALNUMBER, SEQ, ITEMDESC, "
           "\"GROUP\", REMARK2, QTY, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, DISC, DISCAMT, TAXID, TARIFF, "
           "TAXEXEMPTIONREASON, IRBM_CLASSIFICATION, TAXRATE, TAXAMT, EXEMPTED_TAXRATE, EXEMPTED_TAXAMT, "
           "TAXINCLUSIVE, DISCOUNTEDPRICE, FINALPRICE) VALUES (:SALESID, :ITEMCODE, :UOM, :UOMRATE, :UNITPRICE, "
           ":ORIGINALPRICE, :BATCHNO, :SERIALNUMBER, :SEQ, :ITEMDESC, :GRP, :REMARK2, :QTY, :ISCUSTOMPRICE, "
           ":ISWEIGHTBARCODE, :ISTEMPLATE, :DISC, :DISCAMT, :TAXID, :TARIFF, :TAXEXEMPTIONREASON, "
           ":IRBM_CLASSIFICATION, :TAXRATE, :TAXAMT, :EXEMPTED_TAXRATE, :EXEMPTED_TAXAMT, :TAXINCLUSIVE, "
           ":DISCOUNTEDPRICE, :FINALPRICE)");
  for (const TSalesItems& i : ASalesItems) {
    q.ParamByName("SALESID").SetInt64(i.SalesId);
    q.ParamByName("ITEMCODE").SetString(i.ItemCode);
    q.ParamByName("UOM").SetString(i.Uom);
    q.ParamByName("UOMRATE").SetCurrency(i.UomRate);
    q.ParamByName("UNITPRICE").SetCurrency(i.UnitPrice);
    q.ParamByName("ORIGINALPRICE").SetCurrency(i.OriginalPrice);
    SetParamStringOrNull(i.BatchNo, q.ParamByName("BATCHNO"));
    SetParamStringOrNull(i.SerialNumber, q.ParamByName("SERIALNUMBER"));
    q.ParamByName("SEQ").SetInt64(i.Seq);
    SetParamStringOrNull(i.ItemDesc, q.ParamByName("ITEMDESC"));
    SetParamStringOrNull(i.Group, q.ParamByName("GRP"));
    SetParamStringOrNull(i.Remark2, q.ParamByName("REMARK2"));
    q.ParamByName("QTY").SetCurrency(i.Qty);
    q.ParamByName("ISCUSTOMPRICE").SetBool(i.IsCustomPrice);
    q.ParamByName("ISWEIGHTBARCODE").SetBool(i.IsWeightBarcode);
    q.ParamByName("ISTEMPLATE").SetBool(i.IsTemplate);
    SetParamStringOrNull(i.Disc, q.ParamByName("DISC"));
    q.ParamByName("DISCAMT").SetCurrency(i.DiscAmt);
    SetParamStringOrNull(i.TaxId, q.ParamByName("TAXID"));
    SetParamStringOrNull(i.Tariff, q.ParamByName("TARIFF"));
    SetParamStringOrNull(i.TaxExemptionReason, q.ParamByName("TAXEXEMPTIONREASON"));
    SetParamStringOrNull(i.IRBM_Classification, q.ParamByName("IRBM_CLASSIFICATION"));
    // The two tax rates are kept as text, unlike the tax amounts beside them, which are stored as
    // currency values.
    SetParamStringOrNull(i.TaxRate, q.ParamByName("TAXRATE"));
    q.ParamByName("TAXAMT").SetCurrency(i.TaxAmt);
    SetParamStringOrNull(i.Exempted_TaxRate, q.ParamByName("EXEMPTED_TAXRATE"));
    q.ParamByName("EXEMPTED_TAXAMT").SetCurrency(i.Exempted_TaxAmt);
    q.ParamByName("TAXINCLUSIVE").SetBool(i.TaxInclusive);
    q.ParamByName("DISCOUNTEDPRICE").SetCurrency(i.DiscountedPrice);
    q.ParamByName("FINALPRICE").SetCurrency(i.FinalPrice);
    q.ExecSQL();
  }
}

void TdmShare::InsertSalesPayments(const std::vector<TSalesPayment>& ASalesPayment) {
  InsertSalesPayments(GetConnection(), ASalesPayment);
}

// Both the number and the key of the sale are stored with each payment, so the caller has to fill
// them in after the sale has been inserted.
void TdmShare::InsertSalesPayments(TDbConnection& AConnection, const std::vector<TSalesPayment>& ASalesPayment) {
  if (ASalesPayment.empty()) return;
  TDbQuery q(AConnection);
  q.SetSQL("INSERT INTO " + TDBTable::SALES_PAYMENT +
           " (DOCNO, PMCODE, PROVIDER, SALESID, AMOUNT, RECEIVEDAMOUNT, KNOCKOFF, RATE, REFNO, \"DATETIME\") "
           "VALUES (:DOCNO, :PMCODE, :PROVIDER, :SALESID, :AMOUNT, :RECEIVEDAMOUNT, :KNOCKOFF, :RATE, :REFNO, "
           ":PAIDAT)");
  for (const TSalesPayment& p : ASalesPayment) {
    q.ParamByName("DOCNO").SetString(p.DocNo);
    q.ParamByName("PMCODE").SetString(p.PmCode);
    SetParamStringOrNull(p.Provider, q.ParamByName("PROVIDER"));
    q.ParamByName("SALESID").SetInt64(p.SalesId);
    q.ParamByName("AMOUNT").SetCurrency(p.Amount);
    q.ParamByName("RECEIVEDAMOUNT").SetCurrency(p.ReceivedAmount);
    q.ParamByName("KNOCKOFF").SetCurrency(p.KnockOff);
    q.ParamByName("RATE").SetCurrency(p.Rate);
    SetParamStringOrNull(p.RefNo, q.ParamByName("REFNO"));
    q.ParamByName("PAIDAT").SetDateTimeOffset(TAppSession::Current);
    q.ExecSQL();
  }
}

// The sale and its lines stay stored; only the three void columns change. A key without a row has
// no effect and raises no error.
void TdmShare::UpdateVoidSales(std::int64_t AAutokey, std::int64_t AVoidByID, const std::string& ARemark) {
  auto q = NewQuery();
  q->SetSQL("UPDATE " + TDBTable::SALES +
            " SET VOIDAT = :VOIDAT, VOIDBYID = :VOIDBYID, VOIDDESC = :VOIDDESC WHERE AUTOKEY = :AUTOKEY");
  q->ParamByName("VOIDAT").SetDateTimeOffset(TAppSession::Current);
  q->ParamByName("VOIDBYID").SetInt64(AVoidByID);
  if (ARemark.empty()) q->ParamByName("VOIDDESC").Clear();
  else q->ParamByName("VOIDDESC").SetString(ARemark);
  q->ParamByName("AUTOKEY").SetInt64(AAutokey);
  q->ExecSQL();
}

bool TdmShare::CheckUserIsExist(std::int64_t AAutokey, const std::string& ALoginID) {
  auto q = NewQuery();
  // Key and code must belong to the same row, so a user whose code has since changed is reported
  // as not existing. The constant 1 is selected because only the presence of a row counts.
  q->SetSQL("SELECT FIRST 1 1 FROM " + TDBTable::SY_USER + " WHERE AUTOKEY = :AUTOKEY AND CODE = :CODE");
  q->ParamByName("AUTOKEY").SetInt64(AAutokey);
  q->ParamByName("CODE").SetString(ALoginID);
  q->Open();
  return !q->Eof();
}
