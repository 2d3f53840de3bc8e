#pragma once

#include <POSModels.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The held-bill list: one card per held bill, newest first, filtered by document number; a card
// is deleted with the "Delete Hold Bill" right after the cashier confirms, and picking one answers
// its hold id. Each card keeps its hold id and document number as separate values.
class THoldBillListController {
public:
  struct TCard {
    std::int64_t HoldId = 0;
    std::string DocNo;
    std::string Amount;  // "+RM 9.60"
    std::string DateLine;
    std::string Remark;
    bool Visible = true;
    bool Deleted = false;
  };

  // ADelete removes a held bill with its sale (TdmCheckout::DeleteHoldBills by default).
  THoldBillListController(const std::vector<THoldBillData>& ABills,
                          std::function<void(std::int64_t AHoldId)> ADelete);

  static std::string AmountText(const THoldBillData& ABill);
  // Short date, "   •   ", long time, "   •   ", customer name.
  static std::string DateLine(const THoldBillData& ABill);

  const std::vector<TCard>& Cards() const { return FCards; }
  // Shows exactly the cards whose document number contains the text (all for an empty text).
  void Filter(const std::string& AText);
  // Asks "Delete this hold bill? [HB-00001]" and the right; true when the bill was deleted (its
  // card is then hidden and marked deleted). Errors of the deletion pass to the caller.
  bool Delete(int ACard);

private:
  std::vector<TCard> FCards;
  std::function<void(std::int64_t)> FDelete;
};
