#pragma once

#include <Currency.h>

#include <optional>
#include <string>
#include <vector>

// One line of the bill as the refund window works on it.
struct TRefundLine {
  std::string ItemCode, ItemDesc, Uom;
  std::optional<std::string> BatchNo, SerialNumber;
  Currency UomRate, UnitPrice, Qty, FinalPrice;
  std::optional<Currency> DiscAmt;
  int Seq = 0;
  // What may still be refunded: the bought quantity less what earlier refunds returned.
  int MaxRefundQty = 0;
  bool Selected = false;
  int RefundQty = 0;
  std::optional<Currency> ItemTotalRefund;  // empty for a line not refunded
};

// A payment method the money can go back to (methods in the local currency).
struct TRefundMethod {
  std::string Code, Description, CurrencyCode;
  bool Rounding = false;                 // the local total is rounded to 0.05
  std::optional<Currency> SellingRate;   // 1 when empty
};

struct TRefundTotals {
  int ItemsSelected = 0;
  Currency Subtotal, DiscountShare, Rounding, LocalTotal, ConvertedTotal;
};

// The refund window's rules: which lines and quantities are refunded, the totals with their
// roundings, the refund amount the cashier may lower, and the checks before a refund is written.
// All amounts of a refund are 0 or negative.
class TProcessRefundController {
public:
  static const std::vector<std::string>& Reasons();  // the list's items; the last is "Other"

  // `billAmount` and `billDiscount`: AMOUNT and DISCAMT of the bill, which share the bill discount
  // among the refunded lines. The first method is chosen.
  TProcessRefundController(Currency billAmount, Currency billDiscount, std::vector<TRefundLine> lines,
                           std::vector<TRefundMethod> methods);

  const std::vector<TRefundLine>& Lines() const { return FLines; }
  const std::vector<TRefundMethod>& Methods() const { return FMethods; }
  const TRefundTotals& Totals() const { return FTotals; }

  // Ticking a line with quantity 0 refunds 1; unticking keeps the quantity but refunds nothing.
  void SetSelected(std::size_t line, bool selected);
  // Clipped to 0 .. what the line may still refund; above 0 ticks the line, 0 unticks it.
  void SetRefundQty(std::size_t line, int qty);

  // -1 for none; the totals follow the method's rounding and rate.
  void ChooseMethod(int index);
  const TRefundMethod* Method() const;
  // "MYR @ 1.0000" for the chosen method; "" for none.
  std::string RateText() const;

  // The amount refunded, the converted total until the cashier types another.
  Currency RefundAmount() const { return FRefundAmount; }
  // Takes a typed amount; "" when accepted, else the refusal, and the amount goes back to the
  // converted total. Refused: a positive amount, and one larger in size than the total.
  std::string SetRefundAmount(Currency amount);

  // The reason stored with the refund; `reason` is an index of Reasons() or -1. "" when none fits.
  static std::string ReasonText(int reason, const std::string& otherText);
  // The refusal of a refund press ("" when it may go on): no line ticked, no reason, or an empty
  // text for "Other".
  std::string CheckRefund(int reason, const std::string& otherText) const;

private:
  void Recalculate();

  Currency FBillAmount, FBillDiscount;
  std::vector<TRefundLine> FLines;
  std::vector<TRefundMethod> FMethods;
  int FMethod = -1;
  TRefundTotals FTotals;
  Currency FRefundAmount;
};
