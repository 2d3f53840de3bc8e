/*
 * Reads what a refund may cover and works out how many pieces of each bill line are still open.
 * LoadRefundLines loads the bill's lines, has ReturnedByRefunds sum the earlier refunds per key
 * and passes both to ApplyEarlierRefunds, which sets the limits. Lines and sums meet only through
 * the key built by Key, so both sides must go on using it. RefundRefusal is a separate check on
 * the document itself.
 */
#include "ProcessRefund.Data.h"

#include <DBTable.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <GeneralHelpers.h>
#include <dmFirebird.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Keeps NULL apart from an empty text, so that a line can be written back later with the same
// distinction.
std::optional<std::string> OptionalText(const TDbField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsString();
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

// Item and unit match in any letter case, while batch and serial numbers keep theirs: item "ab1"
// equals "AB1", but batch "b7" differs from "B7". A missing batch or serial number counts as
// empty.
TRefundLineKey Key(const std::string& item, const std::string& uom, const std::optional<std::string>& batch,
                   const std::optional<std::string>& serial) {
  return {Upper(TrimText(item)), Upper(TrimText(uom)), TrimText(batch.value_or("")), TrimText(serial.value_or(""))};
}

}  // namespace

TRefundLineKey RefundLineKey(const TRefundLine& line) {
  return Key(line.ItemCode, line.Uom, line.BatchNo, line.SerialNumber);
}

// Takes the map by value because it is used up on the way. With two lines of the same key,
// quantities 2 and 3, and 4 returned, the first takes 2 and has 0 left, the second takes the other
// 2 and may still refund 1.
void ApplyEarlierRefunds(std::vector<TRefundLine>& lines, std::map<TRefundLineKey, Currency> returned) {
  // Sorting pointers leaves the caller's line order as it was.
  std::vector<TRefundLine*> bySeq;
  for (TRefundLine& line : lines) bySeq.push_back(&line);
  std::stable_sort(bySeq.begin(), bySeq.end(), [](const TRefundLine* a, const TRefundLine* b) { return a->Seq < b->Seq; });
  for (TRefundLine* line : bySeq) {
    // A remainder of 1.5 allows 1 piece; the tiny addition before floor keeps a whole number that
    // double holds slightly too low from losing a piece.
    Currency left = line->Qty;
    const auto found = returned.find(RefundLineKey(*line));
    if (found != returned.end()) {
      // A line with a negative quantity takes nothing; without the inner limit it would add to the
      // quantity still to be spread.
      const Currency taken = std::min(found->second, std::max(left, Currency()));
      left -= taken;
      found->second -= taken;
    }
    // The quantity box takes whole numbers.
    line->MaxRefundQty = left > Currency() ? int(std::floor(left.ToDouble() + 1e-9)) : 0;
  }
}

std::map<TRefundLineKey, Currency> ReturnedByRefunds(const std::string& docNo) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  // Voided refunds are left out, which makes their quantities refundable again.
  query->SetSQL("SELECT I.ITEMCODE, I.UOM, I.BATCHNO, I.SERIALNUMBER, I.QTY FROM " + TDBTable::SALES_ITEMS + " I JOIN " +
                TDBTable::SALES + " R ON R.AUTOKEY = I.SALESID WHERE R.\"TYPE\" = 'RF' AND R.VOIDAT IS NULL "
                "AND UPPER(TRIM(R.REFDOC)) = UPPER(TRIM(:DOCNO))");
  query->ParamByName("DOCNO").SetString(docNo);
  query->Open();
  std::map<TRefundLineKey, Currency> returned;
  for (; !query->Eof(); query->Next()) {
    const TRefundLineKey key = Key(query->FieldByName("ITEMCODE").AsString(), query->FieldByName("UOM").AsString(),
                                   OptionalText(query->FieldByName("BATCHNO")),
                                   OptionalText(query->FieldByName("SERIALNUMBER")));
    returned[key] += Abs(query->FieldByName("QTY").AsCurrency());  // refund lines hold negative quantities
  }
  return returned;
}

std::vector<TRefundLine> LoadRefundLines(std::int64_t salesId, const std::string& docNo) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  query->SetSQL("SELECT ITEMCODE, ITEMDESC, UOM, UOMRATE, UNITPRICE, SEQ, QTY, BATCHNO, SERIALNUMBER, FINALPRICE, "
                "DISCAMT FROM " + TDBTable::SALES_ITEMS + " WHERE SALESID = :SALESID ORDER BY SEQ");
  query->ParamByName("SALESID").SetInt64(salesId);
  query->Open();
  std::vector<TRefundLine> lines;
  for (; !query->Eof(); query->Next()) {
    TRefundLine line;
    line.ItemCode = query->FieldByName("ITEMCODE").AsString();
    line.ItemDesc = query->FieldByName("ITEMDESC").AsString();
    line.Uom = query->FieldByName("UOM").AsString();
    line.UomRate = query->FieldByName("UOMRATE").AsCurrency();
    line.UnitPrice = query->FieldByName("UNITPRICE").AsCurrency();
    line.Seq = query->FieldByName("SEQ").AsInteger();
    line.Qty = query->FieldByName("QTY").AsCurrency();
    line.BatchNo = OptionalText(query->FieldByName("BATCHNO"));
    line.SerialNumber = OptionalText(query->FieldByName("SERIALNUMBER"));
    line.FinalPrice = query->FieldByName("FINALPRICE").AsCurrency();
    if (!query->FieldByName("DISCAMT").IsNull()) line.DiscAmt = query->FieldByName("DISCAMT").AsCurrency();
    lines.push_back(std::move(line));
  }
  // salesId and docNo must name the same bill: its lines are found by key, its refunds by number.
  ApplyEarlierRefunds(lines, ReturnedByRefunds(docNo));
  return lines;
}

std::vector<TRefundMethod> LoadRefundMethods() {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  // The inner join drops a method whose currency has no row of its own. The sorting matters
  // because the controller starts with the first method.
  query->SetSQL("SELECT M.CODE, COALESCE(M.DESCRIPTION, M.CODE) AS DESCRIPTION, M.ROUNDING, M.CURRENCYCODE, "
                "C.SELLINGRATE FROM " + TDBTable::POS_PMMETHOD + " M JOIN " + TDBTable::CURRENCY +
                " C ON C.CODE = M.CURRENCYCODE WHERE C.SELLINGRATE = 1 ORDER BY M.ISDEFAULT DESC NULLS LAST");
  query->Open();
  std::vector<TRefundMethod> methods;
  for (; !query->Eof(); query->Next()) {
    TRefundMethod method;
    method.Code = query->FieldByName("CODE").AsString();
    method.Description = query->FieldByName("DESCRIPTION").AsString();
    method.CurrencyCode = query->FieldByName("CURRENCYCODE").AsString();
    method.Rounding = !query->FieldByName("ROUNDING").IsNull() && query->FieldByName("ROUNDING").AsInteger() != 0;
    if (!query->FieldByName("SELLINGRATE").IsNull()) method.SellingRate = query->FieldByName("SELLINGRATE").AsCurrency();
    methods.push_back(std::move(method));
  }
  return methods;
}

std::string RefundRefusal(const std::string& docNo) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  query->SetSQL("SELECT FIRST 1 \"TYPE\", VOIDAT FROM " + TDBTable::SALES + " WHERE DOCNO = :DOCNO");
  query->ParamByName("DOCNO").SetString(docNo);
  query->Open();
  if (query->Eof()) return {};
  // The type is tested first, so a voided refund document gets this message.
  if (TrimText(query->FieldByName("TYPE").AsString()) == "RF") return "A refund document cannot be refunded.";
  if (!query->FieldByName("VOIDAT").IsNull()) return "A voided bill cannot be refunded.";
  return {};
}
