/*
 * Carries a cart through three stages: AddRow posts the inputs, Recalculate has the service price
 * each row and stores the amounts in that same row, and CartTotal adds up NET_PRICE. CartTotal
 * reads only what is stored, so rows added or changed after a Recalculate need another one before
 * the total reflects them.
 */
#pragma once

// Building cart rows and recalculating them as the checkout does after every change; shared by the
// promotion adapter tests and the benchmarks.

#include "CartDataset.h"
#include "CheckoutInterface.h"

#include <MemDataSet.h>

#include <string>
#include <utility>

namespace carttest {

struct TRow {
  TRow(std::string code, std::string qty, std::string price, std::string uom = "PCS", std::string discount = "",
       bool isTemplate = false, std::string serialNo = "")
      : Code(std::move(code)), Qty(std::move(qty)), Price(std::move(price)), Uom(std::move(uom)),
        Discount(std::move(discount)), IsTemplate(isTemplate), SerialNo(std::move(serialNo)) {}

  std::string Code;
  std::string Qty;
  std::string Price;
  std::string Uom;
  std::string Discount;  // empty: none
  bool IsTemplate;
  std::string SerialNo;
};

inline void AddRow(TMemDataSet& cart, const TRow& row) {
  cart.Append();
  cart.FieldByName("CODE").SetAsString(row.Code);
  cart.FieldByName("DESCRIPTION").SetAsString(row.Code + " item");
  cart.FieldByName("UOM").SetAsString(row.Uom);
  cart.FieldByName("QTY").SetAsCurrency(Currency::Parse(row.Qty));
  cart.FieldByName("REF_PRICE").SetAsCurrency(Currency::Parse(row.Price));
  // An empty discount leaves the field as Append created it instead of storing an empty string;
  // SERIAL_NO below is treated the same way.
  if (!row.Discount.empty()) cart.FieldByName("DISCOUNT").SetAsString(row.Discount);
  cart.FieldByName("IS_TEMPLATE").SetAsBoolean(row.IsTemplate);
  if (!row.SerialNo.empty()) cart.FieldByName("SERIAL_NO").SetAsString(row.SerialNo);
  cart.FieldByName("TAX").SetAsString("0");
  cart.Post();
}

// Every row priced by the pricing rules, as the checkout's recalculation writes them back.
inline void Recalculate(TMemDataSet& cart, const ICheckoutService& service) {
  for (cart.First(); !cart.Eof(); cart.Next()) {
    const TSalesItems line = service.CalculateItemDetails(cart);
    // The service reads the cart at its current row, so the amounts are computed before Edit and
    // posted before Next moves to another row.
    cart.Edit();
    cart.FieldByName("DISC_VALUE").SetAsCurrency(line.DiscAmt);
    cart.FieldByName("NET_PRICE_EX_TAX").SetAsCurrency(line.DiscountedPrice);
    cart.FieldByName("TAX_AMT").SetAsCurrency(line.TaxAmt);
    cart.FieldByName("EXEMPTED_TAXAMT").SetAsCurrency(line.Exempted_TaxAmt);
    cart.FieldByName("NET_PRICE").SetAsCurrency(line.FinalPrice);
    cart.Post();
  }
}

// Reads by row index and not through the cursor, so a const cart can be totalled without moving
// its current record.
inline Currency CartTotal(const TMemDataSet& cart) {
  Currency total;
  for (int i = 0; i < cart.RecordCount(); ++i) total += cart.Row(i).AsCurrency("NET_PRICE");
  return total;
}

}  // namespace carttest
