/*
 * Stores, lists, recalls and deletes held bills and runs the bill search. HOLD_BILL maps a hold
 * number to the key of a SALES row, and the calls take one or the other, so the two must not be
 * mixed up. A new hold takes its number from GetNextHoldBillID and passes it to InsertHoldBill
 * with the sale's key. For an existing hold, GetHoldSalesID leads from the number to the key that
 * UpdateHoldSales and DeleteSalesItems expect. DeleteHoldBills alone opens a transaction.
 */
#include "dmCheckout.HoldBill.h"

#include "dmCheckout.ReferenceData.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <stdexcept>

namespace {

// A LIKE pattern matching any text that contains AText literally ("\" is the escape character).
std::string ContainsPattern(const std::string& text) {
  // The outer % signs match any text before and after. Each %, _ and backslash in the text gets a
  // backslash in front, so 5%_ becomes %5\%\_%. An empty text becomes %%, which matches every
  // DOCNO that is not NULL.
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace

namespace TdmCheckout {

std::vector<THoldBillData> GetHoldBills() {
  auto q = NewQuery();
  // The inner join leaves out HOLD_BILL rows whose sale is gone, though GetHoldBillCount still
  // counts them. The customer join is a left one, so a bill without a matching customer is kept
  // with an empty Name.
  q->SetSQL("SELECT H.AUTOKEY, H.SALESID, S.DOCNO, S.DOCDATETIME, C.COMPANYNAME, S.AMOUNT, S.DISCAMT, S.TAXAMT, "
            "S.REMARK FROM " + TDBTable::HOLD_BILL + " H JOIN " + TDBTable::SALES + " S ON S.AUTOKEY = H.SALESID LEFT JOIN " +
            TDBTable::AR_CUSTOMER + " C ON C.CODE = S.CUSTID ORDER BY S.DOCDATETIME DESC, H.AUTOKEY DESC");
  std::vector<THoldBillData> result;
  for (q->Open(); !q->Eof(); q->Next()) {
    THoldBillData bill;
    bill.Id = q->FieldByName("AUTOKEY").AsInt64();
    bill.SalesId = q->FieldByName("SALESID").AsInt64();
    bill.SalesNo = q->FieldByName("DOCNO").AsString();
    if (!q->FieldByName("DOCDATETIME").IsNull()) bill.Date = q->FieldByName("DOCDATETIME").AsDateTimeOffset();
    bill.Name = q->FieldByName("COMPANYNAME").AsString();
    bill.Amount = q->FieldByName("AMOUNT").AsCurrency();
    bill.DiscAmt = q->FieldByName("DISCAMT").AsCurrency();
    bill.TaxAmt = q->FieldByName("TAXAMT").AsCurrency();
    bill.Remark = q->FieldByName("REMARK").AsString();
    result.push_back(std::move(bill));
  }
  return result;
}

THoldBillData GetHoldBillItem(std::int64_t AHoldBillID) {
  auto q = NewQuery();
  q->SetSQL("SELECT S.AUTOKEY, S.CUSTID, S.PROMOTER, S.PRICETAG, S.DISC FROM " + TDBTable::HOLD_BILL + " H JOIN " +
            TDBTable::SALES + " S ON S.AUTOKEY = H.SALESID WHERE H.AUTOKEY = :AUTOKEY");
  q->ParamByName("AUTOKEY").SetInt64(AHoldBillID);
  q->Open();
  THoldBillData bill;
  // bill stays untouched until the lines are known, so both early returns give the plain empty
  // record.
  if (q->Eof()) return bill;
  std::vector<TSalesItems> items = GetSalesItems(q->FieldByName("AUTOKEY").AsInt64());
  // A held sale without lines is no bill to recall.
  if (items.empty()) return bill;
  bill.CustCode = q->FieldByName("CUSTID").AsString();
  bill.Promoter = q->FieldByName("PROMOTER").AsString();
  bill.PriceTag = q->FieldByName("PRICETAG").AsString();
  bill.Disc = q->FieldByName("DISC").AsString();
  bill.Items = std::move(items);
  return bill;
}

int GetHoldBillCount() {
  auto q = NewQuery();
  q->SetSQL("SELECT COUNT(*) FROM " + TDBTable::HOLD_BILL);
  q->Open();
  return q->Fields(0).AsInteger();
}

std::int64_t GetNextHoldBillID() {
  auto q = NewQuery();
  // Holds 3 and 7 give 8, as gaps are not filled; once 7 is deleted the next number is 4. Nothing
  // is reserved until InsertHoldBill stores the number.
  q->SetSQL("SELECT COALESCE(MAX(AUTOKEY), 0) + 1 FROM " + TDBTable::HOLD_BILL);
  q->Open();
  return q->Fields(0).AsInt64();
}

std::int64_t GetHoldSalesID(std::int64_t AAutokey) {
  auto q = NewQuery();
  q->SetSQL("SELECT SALESID FROM " + TDBTable::HOLD_BILL + " WHERE AUTOKEY = :AUTOKEY");
  q->ParamByName("AUTOKEY").SetInt64(AAutokey);
  q->Open();
  return q->Eof() ? 0 : q->FieldByName("SALESID").AsInt64();
}

void InsertHoldBill(std::int64_t AHoldID, std::int64_t ASalesID) {
  auto q = NewQuery();
  q->SetSQL("INSERT INTO " + TDBTable::HOLD_BILL + " (AUTOKEY, SALESID) VALUES (:AUTOKEY, :SALESID)");
  q->ParamByName("AUTOKEY").SetInt64(AHoldID);
  q->ParamByName("SALESID").SetInt64(ASalesID);
  q->ExecSQL();
}

// AAutokey is the key of the SALES row here, as GetHoldSalesID returns it, not the hold number; an
// unknown key changes no row and raises no error.
void UpdateHoldSales(std::int64_t AAutokey, const TSales& ASales) {
  auto q = NewQuery();
  q->SetSQL("UPDATE " + TDBTable::SALES +
            " SET DOCDATETIME = :DOCDATETIME, RECORDBYID = :RECORDBYID, CUSTID = :CUSTID, CTRLOGID = :CTRLOGID, "
            "PROMOTER = :PROMOTER, AMOUNT = :AMOUNT, DISCAMT = :DISCAMT, TAXAMT = :TAXAMT, PRICETAG = :PRICETAG, "
            "DISC = :DISC WHERE AUTOKEY = :AUTOKEY");
  q->ParamByName("DOCDATETIME").SetDateTimeOffset(TAppSession::Current);
  q->ParamByName("RECORDBYID").SetInt64(ASales.RecordById);
  q->ParamByName("CUSTID").SetString(ASales.CustId);
  q->ParamByName("CTRLOGID").SetInt64(ASales.CtrLogId);
  q->ParamByName("PROMOTER").SetString(ASales.Promoter);
  q->ParamByName("AMOUNT").SetCurrency(ASales.Amount);
  q->ParamByName("DISCAMT").SetCurrency(ASales.DiscAmt);
  q->ParamByName("TAXAMT").SetCurrency(ASales.TaxAmt);
  SetParamStringOrNull(ASales.PriceTag, q->ParamByName("PRICETAG"));
  SetParamStringOrNull(ASales.Disc, q->ParamByName("DISC"));
  q->ParamByName("AUTOKEY").SetInt64(AAutokey);
  q->ExecSQL();
}

void DeleteSalesItems(std::int64_t ASalesID) {
  auto q = NewQuery();
  q->SetSQL("DELETE FROM " + TDBTable::SALES_ITEMS + " WHERE SALESID = :SALESID");
  q->ParamByName("SALESID").SetInt64(ASalesID);
  q->ExecSQL();
}

void DeleteHoldBills(std::int64_t AAutokey) {
  TDbConnection& connection = GetConnection();
  // Tells a StartTransaction that failed from a later error: only a transaction begun here is
  // rolled back.
  bool started = false;
  try {
    connection.StartTransaction();
    started = true;
    // Select first, then delete: a DELETE ... RETURNING of several rows needs a newer engine.
    const std::string which = AAutokey == -1 ? std::string() : " WHERE AUTOKEY = :AUTOKEY";
    TDbQuery q(connection);
    // The sale keys must be collected while the HOLD_BILL rows still exist, as the SALESID link
    // goes with them. For -1 the condition is empty and the statement has no parameter, so none is
    // set.
    q.SetSQL("SELECT SALESID FROM " + TDBTable::HOLD_BILL + which + " ORDER BY AUTOKEY");
    if (AAutokey != -1) q.ParamByName("AUTOKEY").SetInt64(AAutokey);
    std::vector<std::int64_t> salesIds;
    for (q.Open(); !q.Eof(); q.Next()) salesIds.push_back(q.Fields(0).AsInt64());

    q.SetSQL("DELETE FROM " + TDBTable::HOLD_BILL + which);
    if (AAutokey != -1) q.ParamByName("AUTOKEY").SetInt64(AAutokey);
    q.ExecSQL();

    TDbQuery sale(connection), lines(connection);
    sale.SetSQL("DELETE FROM " + TDBTable::SALES + " WHERE AUTOKEY = :AUTOKEY");
    lines.SetSQL("DELETE FROM " + TDBTable::SALES_ITEMS + " WHERE SALESID = :SALESID");
    for (std::int64_t id : salesIds) {
      sale.ParamByName("AUTOKEY").SetInt64(id);
      sale.ExecSQL();
      lines.ParamByName("SALESID").SetInt64(id);
      lines.ExecSQL();
    }
    connection.Commit();
  } catch (const std::exception& e) {
    if (started) connection.Rollback();
    throw std::runtime_error(std::string("Failed to delete hold bill: ") + e.what());
  }
}

std::unique_ptr<TDbQuery> GetSearchSales(const std::string& ASearchText) {
  auto q = NewQuery();
  // An amount of 100 with discount 10, tax 5.40 and NULL rounding gives 95.40; without COALESCE
  // the one NULL would make the sum NULL. The cast gives the pattern parameter a type of its own
  // inside UPPER. A row whose TYPE is NULL also fails the <> test.
  q->SetSQL("SELECT S.AUTOKEY, S.DOCNO, S.DOCDATETIME, S.REASON, "
            "COALESCE(S.AMOUNT, 0) - COALESCE(S.DISCAMT, 0) + COALESCE(S.TAXAMT, 0) + COALESCE(S.ROUNDING, 0) AS FINALAMT, "
            "S.\"TYPE\" AS SALE_TYPE, S.CTRLOGID, S.VOIDAT, S.POSTEDAT, S.PROMOTER, S.PRICETAG, S.CUSTID, C.COMPANYNAME "
            "FROM " + TDBTable::SALES + " S LEFT JOIN " + TDBTable::AR_CUSTOMER + " C ON C.CODE = S.CUSTID "
            "WHERE S.\"TYPE\" <> 'HB' AND UPPER(S.DOCNO) LIKE UPPER(CAST(:PATTERN AS VARCHAR(1000))) ESCAPE '\\' "
            "ORDER BY S.DOCDATETIME DESC, S.AUTOKEY DESC");
  q->ParamByName("PATTERN").SetString(ContainsPattern(ASearchText));
  q->Open();
  return q;
}

}  // namespace TdmCheckout
