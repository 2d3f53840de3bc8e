/*
 * Keeps a small in-memory table of denominations and derives its amounts through data set
 * callbacks. SetQuantity posts a quantity, BeforePost fills the row's subtotal during that post,
 * and RowChanged then adds up the total. Step and Clear both go through SetQuantity, so they share
 * its check and its callbacks.
 */
#include "CashCount.Controller.h"

#include <PosDialogs.h>
#include <StringFormatter.h>

#include <charconv>

TCashCountController::TCashCountController() {
  FCashRows.AddFieldDef("VALUE", TFieldType::Currency);
  FCashRows.AddFieldDef("QTY", TFieldType::Integer);
  FCashRows.AddFieldDef("SUBTOTAL", TFieldType::Currency);
  FCashRows.CreateDataSet();
  for (const char* value : {"100", "50", "20", "10", "5", "1", "0.50", "0.20", "0.10", "0.05"})
    FCashRows.AppendRecord({Currency::Parse(value), std::int64_t(0), Currency()});
  FCashRows.First();
  // Attached after the rows are filled, so the initial appends cause no callbacks; quantities,
  // subtotals and total all start at zero.
  FCashRows.AddObserver(this);
}

TCashCountController::~TCashCountController() { FCashRows.RemoveObserver(this); }

std::string TCashCountController::TotalText() const { return "RM " + FormatCurrencyValue(FTotalAmount); }

// The whole text must parse: "12" passes, while "12a" stops before the end, "+5" and "" find no
// number, and a value too big for 64 bits reports an error.
bool TCashCountController::ValidQuantity(const std::string& text) {
  std::int64_t qty = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, qty);
  return error == std::errc() && at == end && qty >= 0;
}

bool TCashCountController::SetQuantity(int recNo, std::int64_t qty) {
  if (qty < 0) {
    PosMessageDlg(QuantityError, mtError, mbOK);
    return false;
  }
  FCashRows.SetRecNo(recNo);
  FCashRows.Edit();
  FCashRows.FieldByName("QTY").SetAsLargeInt(qty);
  FCashRows.Post();
  return true;
}

bool TCashCountController::Step(int recNo, int delta) {
  FCashRows.SetRecNo(recNo);
  // At quantity 0 a delta of -1 asks for -1, which SetQuantity refuses with its message.
  return SetQuantity(recNo, FCashRows.FieldByName("QTY").AsLargeInt() + delta);
}

void TCashCountController::Clear() {
  FClearing = true;
  for (int row = 1; row <= FCashRows.RecordCount(); ++row) SetQuantity(row, 0);
  FClearing = false;
  RecomputeTotal();
  FCashRows.First();
}

void TCashCountController::BeforePost() {
  // The subtotal follows the quantity in the same store, so the row is never seen half done.
  FCashRows.FieldByName("SUBTOTAL")
      .SetAsCurrency(FCashRows.FieldByName("VALUE").AsCurrency() * Currency::FromInt64(FCashRows.FieldByName("QTY").AsLargeInt()));
}

void TCashCountController::RowChanged(int) {
  if (!FClearing) RecomputeTotal();
}

void TCashCountController::Reset() {
  if (!FClearing) RecomputeTotal();
}

void TCashCountController::RecomputeTotal() {
  Currency total;
  // Row counts from 0 here, unlike SetRecNo, which counts from 1.
  for (int i = 0; i < FCashRows.RecordCount(); ++i) total += FCashRows.Row(i).AsCurrency("SUBTOTAL");
  FTotalAmount = total;
}
