#pragma once

#include <MemDataSet.h>
#include <POSModels.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDbQuery;

// What the bill search asks of the outside, filled by the checkout and replaced in tests.
struct TSearchBillServices {
  // The bills whose document number contains the text (TdmCheckout::GetSearchSales).
  std::function<std::unique_ptr<TDbQuery>(const std::string& AText)> SearchSales;
  // The void reason dialog: true with the remark typed, false when cancelled.
  std::function<bool(std::string& ARemark)> ConfirmVoid;
  // Voids the sale at its payment providers and locally, showing its own refusals and errors;
  // true when the sale was voided. AProviderWarned: the cashier chose to go on after a provider
  // failure (no success message follows then).
  std::function<bool(std::int64_t ASalesId, const std::string& ARemark, bool& AProviderWarned)> VoidBill;
  // The transaction list filtered to one bill (none: View only closes the window).
  std::function<void(const std::string& ADocNo, TDateTime AAt)> ViewTransaction;
  std::function<void(const std::string& ADocNo)> EnsureProcessed;
  // One copy of the sale's receipt with the selected template, no preview, no drawer kick.
  std::function<void(const std::string& ADocNo)> PrintReceipt;
  // Fills the checkout's bill with the sale's customer, price tag, promoter and lines.
  std::function<void(std::int64_t ASalesId, TCopyPriceMode AMode, const std::string& ACustId,
                     const std::string& APriceTag, const std::string& APromoter)>
      CopySale;
};

// The bill search: the bills matching the typed text, newest first, and the actions on the
// selected one. Every action does nothing while no bill is selected. A void is refused, in this
// order, for a bill already void, one of another counter session (or with no counter open) and
// one already posted, before the "Void Bill" right is asked.
class TSearchBillController {
public:
  explicit TSearchBillController(TSearchBillServices AServices);

  // A blank text empties the list; any other lists the matching bills (times shown local).
  void Search(const std::string& AText);
  TMemDataSet& Bills() { return FBills; }
  bool HasSelectedRecord() const;

  // The colour of an amount: green from 0 up, red below 0.
  static std::uint32_t AmountColor(Currency AAmount);

  // Each answers whether the window closes.
  bool View();
  void Print();
  bool Copy(TCopyPriceMode AMode);
  void Void();

private:
  TSearchBillServices FServices;
  TMemDataSet FBills;
  std::string FText;
};
