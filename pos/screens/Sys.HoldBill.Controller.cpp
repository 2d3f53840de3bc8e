/*
 * Keeps the cards of the held-bill list and decides which are visible and which may be deleted.
 * The cards are built once from the bills and never removed from the vector; deletion only marks
 * them, so a card's index stays valid for the window that uses it.
 */
#include "Sys.HoldBill.Controller.h"

#include "CardFilter.h"

#include <StringFormatter.h>
#include <TimeHelpers.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <PosDialogs.h>

THoldBillListController::THoldBillListController(const std::vector<THoldBillData>& ABills,
                                                 std::function<void(std::int64_t AHoldId)> ADelete)
    : FDelete(std::move(ADelete)) {
  for (const THoldBillData& bill : ABills)
    FCards.push_back({bill.Id, bill.SalesNo, AmountText(bill), DateLine(bill), bill.Remark});
}

std::string THoldBillListController::AmountText(const THoldBillData& ABill) {
  // Tax is added and discount taken off: 10.00 + 0.60 - 1.00 shows 9.60.
  return FormatCurrencyValue(ABill.Amount + ABill.TaxAmt - ABill.DiscAmt, "RM");
}

std::string THoldBillListController::DateLine(const THoldBillData& ABill) {
  const TDateTime local = ABill.Date.Local();
  return FormatDateTime(ShortDateFormat(), local) + "   \u2022   " + FormatDateTime(LongTimeFormat(), local) +
         "   \u2022   " + ABill.Name;
}

void THoldBillListController::Filter(const std::string& AText) {
  // The deleted mark comes first, so no search text can bring a deleted card back.
  for (TCard& card : FCards) card.Visible = !card.Deleted && CardMatches({card.DocNo}, AText);
}

bool THoldBillListController::Delete(int ACard) {
  TCard& card = FCards[std::size_t(ACard)];
  if (card.Deleted) return false;
  if (PosMessageDlg("Delete this hold bill? [" + card.DocNo + "]", mtConfirmation, mbYes | mbNo) != mrYes) return false;
  if (!CheckAccessRight(RightId::DeleteHoldBill)) return false;
  // Runs after both the confirmation and the access right, and before the marks: if it throws, the
  // card stays listed as it was.
  FDelete(card.HoldId);
  card.Deleted = true;
  card.Visible = false;
  return true;
}
