#pragma once

// A checkout database with a small catalogue, loaded into the checkout state, for the screens'
// tests. Plain C++ (the database layer's errors pass out).

#include <CheckoutFixture.h>

#include <memory>
#include <string>

// Items (all tax "SV" 6 % unless said):
//   A100 "Apple"  PCS base 2.50 (barcode 9551000000011), BOX 28.00 (barcode 9551000000028);
//                 customer C10: 2.00 from 1, 1.50 from 10; price tag VIP: 2.20 from 1
//   B200 "Bread"  PCS base 4.00 (barcode 9552000000010), cost 3.00, minimum 3.50
//   P01  "Pen"    PCS base 1.00 (barcode 9553000000019)
//   S1   "Phone"  PCS base 500.00, serial numbers (SN-1 and SN-2 at the terminal's location)
//   W1   "Beef"   KG base 30.00, weight-label item code 2012345 (no barcode of its own)
//   Z0   "Gift"   PCS base 0.00, tax "EX" (exempt)
//   CUST "Custom" PCS base 0.00
//   N1   "Voucher" PCS base 20.00, no tax
//   D1   "Dup"    PCS base 3.00; the text "D1" is also the barcode of P01 PCS
// Customers CASH (default), C10, CV (price tag VIP); price tag VIP; promoters "----" and PR1;
// payment method CASH with the shortcut F5.
// Weight labels: prefix "20", item 3..7, scale 8..12, three decimals, EAN-13 check digit on.
class TScreensTestCatalogue {
public:
  TScreensTestCatalogue();
  ~TScreensTestCatalogue();
  TScreensTestCatalogue(const TScreensTestCatalogue&) = delete;
  TScreensTestCatalogue& operator=(const TScreensTestCatalogue&) = delete;

  // The session settings every test starts from: merging off, zero prices allowed, no prompts, three
  // quantity decimals, default customer CASH, no default price tag, unknown texts ignored.
  static void ResetSession();
  // Empties the cart, the quantity totals and the bill (customer, promoter, price tag, bill
  // discount, recalled hold bill, promotions) of the checkout state.
  static void ResetBill();

  std::string DatabasePath() const { return FDb->DatabasePath(); }

private:
  std::unique_ptr<TCheckoutFixture> FDb;
};
