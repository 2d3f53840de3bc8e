/*
 * Writes a refund as a sales document of type RF with its payment, lines and stock movements.
 * SaveRefund takes the figures from the controller, inserts the document first because the payment
 * and lines need its key, and at the end has CopyBill add the original bill when the caller asks
 * for it. Nothing here opens or ends a transaction: the caller does, and a throw halfway leaves
 * rows that it has to roll back.
 */
#include "ProcessRefund.Save.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <GeneralHelpers.h>
#include <dmFirebird.h>
#include <dmShare.h>

#include <stdexcept>

namespace {

// Text made of blanks alone is stored as NULL; other text goes in as given, untrimmed.
void SetTextOrNull(TDbParam& param, const std::string& text) {
  if (TrimText(text).empty())
    param.Clear();
  else
    param.SetString(text);
}

// Unlike the overload above, this one stores an empty text as such; only a missing one becomes
// NULL.
void SetTextOrNull(TDbParam& param, const std::optional<std::string>& text) {
  if (text)
    param.SetString(*text);
  else
    param.Clear();
}

void SetMoneyOrNull(TDbParam& param, std::optional<Currency> value) {
  if (value)
    param.SetCurrency(*value);
  else
    param.Clear();
}

// The part of a line amount that falls on the refunded pieces: 9.00 for 3 pieces with 2 refunded
// gives 6.00. Rounding to cents is left to the callers, and quantity 0 gives 0 instead of a
// division by zero.
Currency Ratio(Currency value, Currency qty, int refundQty) {
  if (qty.IsZero()) return Currency();
  return Currency::FromDouble(value.ToDouble() / qty.ToDouble() * refundQty);
}

std::unique_ptr<TDbQuery> LineInsert() {
  std::unique_ptr<TDbQuery> query = NewQuery();
  query->SetSQL("INSERT INTO " + TDBTable::SALES_ITEMS +
                " (SALESID, ITEMCODE, UOM, UOMRATE, UNITPRICE, BATCHNO, SERIALNUMBER, SEQ, ITEMDESC, QTY, "
                "ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, DISC, DISCAMT, TAXINCLUSIVE, DISCOUNTEDPRICE, FINALPRICE) "
                "VALUES (:SALESID, :ITEMCODE, :UOM, :UOMRATE, :UNITPRICE, :BATCHNO, :SERIALNUMBER, :SEQ, :ITEMDESC, "
                ":QTY, FALSE, FALSE, FALSE, :DISC, :DISCAMT, TRUE, :DISCOUNTEDPRICE, :FINALPRICE)");
  return query;
}

// Sets every parameter on each call and clears the empty ones, because the query is reused from
// line to line and a batch number or discount must not carry over. The discount goes in twice, as
// text with two decimals in DISC and as an amount in DISCAMT.
void InsertLine(TDbQuery& insert, std::int64_t salesId, const TRefundLine& line, int seq, Currency qty,
                std::optional<Currency> discAmt, std::optional<Currency> discountedPrice, Currency finalPrice) {
  insert.ParamByName("SALESID").SetInt64(salesId);
  insert.ParamByName("ITEMCODE").SetString(line.ItemCode);
  insert.ParamByName("UOM").SetString(line.Uom);
  insert.ParamByName("UOMRATE").SetCurrency(line.UomRate);
  insert.ParamByName("UNITPRICE").SetCurrency(line.UnitPrice);
  SetTextOrNull(insert.ParamByName("BATCHNO"), line.BatchNo);
  SetTextOrNull(insert.ParamByName("SERIALNUMBER"), line.SerialNumber);
  insert.ParamByName("SEQ").SetInt64(seq);
  insert.ParamByName("ITEMDESC").SetString(line.ItemDesc);
  insert.ParamByName("QTY").SetCurrency(qty);
  if (discAmt)
    insert.ParamByName("DISC").SetString(discAmt->ToString(2));
  else
    insert.ParamByName("DISC").Clear();
  SetMoneyOrNull(insert.ParamByName("DISCAMT"), discAmt);
  SetMoneyOrNull(insert.ParamByName("DISCOUNTEDPRICE"), discountedPrice);
  insert.ParamByName("FINALPRICE").SetCurrency(finalPrice);
  insert.ExecSQL();
}

// Stock of the item goes up by `change` in its base unit (down when negative).
void MoveStock(const std::string& itemCode, Currency change) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  // NULL plus a number stays NULL in SQL, so COALESCE counts a missing balance as 0. An unknown
  // item code updates no row and raises no error.
  query->SetSQL("UPDATE " + TDBTable::ST_ITEM + " SET BALSQTY = COALESCE(BALSQTY, 0) + :CHANGE WHERE CODE = :CODE");
  query->ParamByName("CHANGE").SetCurrency(change);
  query->ParamByName("CODE").SetString(itemCode);
  query->ExecSQL();
}

// AMOUNT and RECEIVEDAMOUNT get the same figure. knockOff is passed for the refund's own payment
// and stays NULL for the payments of a copied bill.
void InsertPayment(const std::string& docNo, const std::string& pmCode, std::int64_t salesId, Currency amount,
                   Currency rate, const std::string& referNo, TDateTimeOffset at, std::optional<Currency> knockOff) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  query->SetSQL("INSERT INTO " + TDBTable::SALES_PAYMENT +
                " (DOCNO, PMCODE, SALESID, AMOUNT, RECEIVEDAMOUNT, RATE, REFNO, \"DATETIME\", KNOCKOFF) VALUES "
                "(:DOCNO, :PMCODE, :SALESID, :AMOUNT, :RECEIVED, :RATE, :REFNO, :AT, :KNOCKOFF)");
  query->ParamByName("DOCNO").SetString(docNo);
  query->ParamByName("PMCODE").SetString(pmCode);
  query->ParamByName("SALESID").SetInt64(salesId);
  query->ParamByName("AMOUNT").SetCurrency(amount);
  query->ParamByName("RECEIVED").SetCurrency(amount);
  query->ParamByName("RATE").SetCurrency(rate);
  SetTextOrNull(query->ParamByName("REFNO"), referNo);
  query->ParamByName("AT").SetDateTimeOffset(at);
  SetMoneyOrNull(query->ParamByName("KNOCKOFF"), knockOff);
  query->ExecSQL();
}

// Key 0 means that no period row was found: it is created and read again, and a second miss or an
// empty format throws. SaveRefund calls this before its first insert.
TDocNoSettings RefundNumbering() {
  const int frequency = int(TAppSession::DocNoReset);
  TDocNoSettings settings = TdmShare::GetDocNoSettings(frequency);
  if (settings.DocNoDtlAutoKey == 0) {
    // Also for the never-reset numbering, whose period row the checkout may not have made yet.
    TdmShare::CheckAndInsertSystemDocNoSettings(frequency);
    settings = TdmShare::GetDocNoSettings(frequency);
  }
  if (settings.DocNoDtlAutoKey == 0 || settings.Format.empty())
    throw std::runtime_error("Document-number settings were not found.");
  return settings;
}

// Gives 0 for a code that no user has.
std::int64_t UserKey(const std::string& code) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  query->SetSQL("SELECT FIRST 1 AUTOKEY FROM " + TDBTable::SY_USER + " WHERE CODE = :CODE");
  query->ParamByName("CODE").SetString(code);
  query->Open();
  return query->Eof() ? 0 : query->FieldByName("AUTOKEY").AsInt64();
}

// Recreates the bill under its original number, so that BillIsStoredLocally finds it at the next
// refund and it is not copied twice.
void CopyBill(const TRefundBill& bill, const TProcessRefundController& refund, const TRefundEntry& entry,
              const std::vector<TRefundSourcePayment>& sourcePayments) {
  const TDateTimeOffset billTime = TDateTimeOffset::FromLocal(bill.DocDateTime);
  TSales sale;
  sale.DocNo = bill.DocNo;
  sale.SType = "SL";
  sale.RecordById = UserKey(bill.CashierName);
  sale.CustId = bill.CustId;
  sale.PriceTag = bill.PriceTag;
  sale.Amount = bill.Amount;
  sale.DiscAmt = bill.DiscAmt;
  sale.TaxAmt = bill.TaxAmt;
  sale.Rounding = bill.Rounding;
  sale.Tender = bill.Tender;
  const std::int64_t salesId = TdmShare::InsertSales(sale);
  // The sale record above is not given the bill's time, so an update of its own sets it.
  const std::unique_ptr<TDbQuery> dated = NewQuery();
  dated->SetSQL("UPDATE " + TDBTable::SALES + " SET DOCDATETIME = :AT WHERE AUTOKEY = :K");
  dated->ParamByName("AT").SetDateTimeOffset(billTime);
  dated->ParamByName("K").SetInt64(salesId);
  dated->ExecSQL();

  int n = 0;
  for (const TRefundSourcePayment& payment : sourcePayments) {
    // The rate stays 1 for a payment whose method is not among the refund methods or has no rate.
    Currency rate(1);
    for (const TRefundMethod& method : refund.Methods())
      if (method.Code == payment.PmCode && method.SellingRate) rate = *method.SellingRate;
    // Payments are numbered from 1 behind the bill number: bill A12 gets A12-1, then A12-2.
    InsertPayment(bill.DocNo + "-" + std::to_string(++n), payment.PmCode, salesId, payment.Amount, rate, entry.ReferNo,
                  billTime, std::nullopt);
  }

  const std::unique_ptr<TDbQuery> insert = LineInsert();
  int seq = 0;
  for (const TRefundLine& line : refund.Lines()) {
    // Copied lines are numbered 1000, 2000, 3000 in the order the controller holds them.
    seq += 1000;
    std::optional<Currency> discountedPrice;
    if (line.DiscAmt && !line.DiscAmt->IsZero())
      discountedPrice = RoundToCentsHalfEven(line.UnitPrice * line.Qty -
                                             RoundToCentsHalfEven(Ratio(*line.DiscAmt, line.Qty, line.RefundQty)));
    InsertLine(*insert, salesId, line, seq, line.Qty, line.DiscAmt, discountedPrice, line.FinalPrice);
    // The copied sale takes out its full quantity and the refund puts its part back: at a UomRate
    // of 12, 3 sold and 1 refunded give -36 and +12, so -24 in all.
    MoveStock(line.ItemCode, -(line.Qty * line.UomRate));
  }
}

}  // namespace

bool BillIsStoredLocally(const std::string& docNo) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  query->SetSQL("SELECT FIRST 1 AUTOKEY FROM " + TDBTable::SALES + " WHERE DOCNO = :DOCNO");
  query->ParamByName("DOCNO").SetString(docNo);
  query->Open();
  return !query->Eof();
}

std::string SaveRefund(const TRefundBill& bill, const TProcessRefundController& refund, const TRefundEntry& entry,
                       bool copyBill, const std::vector<TRefundSourcePayment>& sourcePayments) {
  const TRefundMethod* method = refund.Method();
  if (!method) throw std::runtime_error("Select a refund payment method.");
  const TRefundTotals& totals = refund.Totals();
  const TDocNoSettings numbering = RefundNumbering();

  TSales document;
  document.SType = "RF";
  document.RecordById = TAppSession::UserID;
  document.CustId = bill.CustId;
  document.PriceTag = bill.PriceTag;
  document.CtrLogId = TAppSession::CounterID;
  document.Amount = totals.Subtotal;
  // The share is positive in the totals and turns negative here like the subtotal: -50.00 with a
  // share of 2.50 is stored as AMOUNT -50.00 and DISCAMT -2.50.
  document.DiscAmt = -totals.DiscountShare;
  document.Rounding = totals.Rounding;
  document.Tender = totals.LocalTotal;
  document.Remark = TrimText(entry.Remark).empty() ? "" : entry.Remark;
  document.Reason = entry.Reason;
  document.RefDoc = bill.DocNo;
  std::int64_t number = 0;
  // The payment below and the return value read document.DocNo, which is set by this insert, so it
  // has to come first.
  const std::int64_t refundId =
      TdmShare::InsertSalesWithNextDocNo(document, numbering.DocNoDtlAutoKey, numbering.Format, number);

  // The two amounts differ when the cashier lowered the refund: a total of -47.50 paid back as
  // -40.00 stores AMOUNT -40.00 and KNOCKOFF -47.50.
  InsertPayment(document.DocNo, method->Code, refundId, refund.RefundAmount(), method->SellingRate.value_or(Currency(1)),
                entry.ReferNo, TAppSession::Current, totals.LocalTotal);

  const std::unique_ptr<TDbQuery> insert = LineInsert();
  int seq = 0;
  for (const TRefundLine& line : refund.Lines()) {
    if (!line.Selected) continue;
    // With DISCAMT 3.00 on 3 pieces at 10.00 and 2 refunded, d is 2.00 and the discounted price
    // 20.00 - 2.00 = 18.00. A d that rounds to 0 is stored as NULL.
    const Currency d = RoundToCentsHalfEven(Ratio(line.DiscAmt.value_or(Currency()), line.Qty, line.RefundQty));
    std::optional<Currency> discountedPrice;
    if (line.DiscAmt && !line.DiscAmt->IsZero())
      discountedPrice = RoundToCentsHalfEven(line.UnitPrice * Currency(line.RefundQty) - d);
    InsertLine(*insert, refundId, line, ++seq, -Currency(line.RefundQty), d.IsZero() ? std::nullopt : std::optional(d),
               discountedPrice, -RoundToCentsHalfEven(Ratio(line.FinalPrice, line.Qty, line.RefundQty)));
    MoveStock(line.ItemCode, Currency(line.RefundQty) * line.UomRate);
  }

  // The refund refers to the bill by number and not by key, so the bill can be added after it.
  if (copyBill) CopyBill(bill, refund, entry, sourcePayments);
  return document.DocNo;
}
