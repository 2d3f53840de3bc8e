// The checkout's named actions and the handlers that act on the bill as a whole or on the counter.

#include "BaseCheckoutScreen.Controller.h"

#include <AppSession.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>
#include <dmCheckout.ReferenceData.h>

// Ties each action name to a handler, so a button needs to carry only the name and a value. The
// registry is emptied first, so a second call starts afresh. The handlers capture this and must
// not be run after the controller is gone.
void TBaseCheckoutScreenController::RegPOSBtnAction() {
  namespace A = CheckoutAction;
  FActions.ClearRegistry();
  const auto add = [this](const char* name, TPosAction action) { FActions.AddButtonAction(name, std::move(action)); };
  add(A::HoldBillList, [this](const TPosButton&) { ShowHoldBillList(); });
  add(A::SearchBill, [this](const TPosButton&) { SearchBill(); });
  add(A::PrintLastReceipt, [this](const TPosButton&) { PrintLastReceipt(); });
  add(A::PriceChecker, [this](const TPosButton&) { ShowPriceChecker(); });
  add(A::OpenDrawer, [this](const TPosButton&) { OpenDrawer(); });
  add(A::CashInOut, [this](const TPosButton&) {
    // CashInOut does not check the right itself, so it is checked here; handlers such as
    // OpenDrawer do it inside.
    if (CheckAccessRight(RightId::CashInCashOut)) CashInOut();
  });
  add(A::LockCounter, [this](const TPosButton&) { LockCounter(); });
  add(A::PlusQuantity, [this](const TPosButton& button) { ChangeQtyBy(button.BValue); });
  // The button holds a positive step and the sign is turned here, so a value of 2 takes two off
  // the quantity.
  add(A::MinusQuantity, [this](const TPosButton& button) { ChangeQtyBy(-button.BValue); });
  add(A::ChangeQuantity, [this](const TPosButton&) { ChangeQuantity(); });
  add(A::FixedPercentDiscount, [this](const TPosButton& button) { FixedPercentDiscount(button.BValue); });
  add(A::ApplyItemDiscount, [this](const TPosButton&) { ApplyItemDiscount(); });
  add(A::ChangeItemPriceUom, [this](const TPosButton&) { ChangeItemPriceUOM(); });
  add(A::ChooseBatchNumber, [this](const TPosButton&) { ChooseBatchNumber(true); });
  add(A::ChooseSerialNumber, [this](const TPosButton&) { ChooseSerialNumber(); });
  add(A::SelectItemTemplate, [this](const TPosButton&) { SelectItemTemplate(); });
  add(A::ClearBill, [this](const TPosButton&) { ClearBill(); });
  add(A::HoldBill, [this](const TPosButton&) { HoldBill(); });
}

void TBaseCheckoutScreenController::LoadPosButtons(const std::vector<TPosButton>& ADefaultSet) {
  FActions.LoadPosButtons(ADefaultSet, TdmCheckout::GetCustomButtons());
}

void TBaseCheckoutScreenController::ItemLookUp() {
  if (!CheckAccessRight(RightId::SearchItem)) return;
  try {
    if (FServices.ItemLookUp) FServices.ItemLookUp([this](const TItem& item) { AddItemFromList(item); });
  } catch (...) {
    // The focus goes back to the search box after a failure as well, so the next scan lands there,
    // and the error is then passed on.
    if (FView.HasSearchBox()) FView.FocusSearchBox();
    throw;
  }
  if (FView.HasSearchBox()) FView.FocusSearchBox();
}

void TBaseCheckoutScreenController::SelectPromoter() {
  if (!FServices.PromoterPicker) return;
  const TPromoter& current = FState.CurrentPromoter();
  const std::optional<TTagChoice> choice = FServices.PromoterPicker(current.Code, current.Description);
  // No choice means the dialog was cancelled and nothing changes. The reset uses the code "----",
  // which SM_SetPromoter looks up in the promoter list; if the list lacks it, the current
  // promoter's code is used.
  if (choice) SM_SetPromoter(choice->ResetToDefault ? std::string("----") : choice->Code);
}

void TBaseCheckoutScreenController::ClearPromoter() { SM_SetPromoter("----"); }

void TBaseCheckoutScreenController::SelectPriceTag() {
  if (!FServices.PriceTagPicker) return;
  const TPricetag& current = FState.CurrentPriceTag();
  const std::optional<TTagChoice> choice = FServices.PriceTagPicker(current.Code, current.Description);
  // SM_SetPriceTag prices the lines again and recalculates, so nothing more is needed here.
  if (choice) SM_SetPriceTag(choice->ResetToDefault ? TAppSession::DefaultPriceTag : choice->Code);
}

void TBaseCheckoutScreenController::ClearPriceTag() { SM_SetPriceTag(TAppSession::DefaultPriceTag); }

void TBaseCheckoutScreenController::BillDiscClick() {
  // The total is tested first, so a bill with nothing to discount returns before the right is
  // checked. FTotalBeforeBillDisc comes from the last RecalculateCart.
  if (FTotalBeforeBillDisc.IsZero() || !CheckAccessRight(RightId::AllowTotalBillDiscount)) return;
  if (!FServices.BillDiscount) return;
  const std::optional<std::string> disc = FServices.BillDiscount(FTotalBeforeBillDisc, FState.BillDisc(),
                                                                 FState.BillDiscPromotion(), FState.BillDiscAmtPromotion());
  if (!disc) return;
  // An empty answer differs from a cancelled one: it removes the manual discount, and
  // RecalculateCart can then apply an order promotion in its place.
  FState.SetBillDisc(*disc);
  RecalculateCart();
}

void TBaseCheckoutScreenController::ClearBill() {
  if (Cart().IsEmpty()) return;
  if (PosMessageDlg("Are you sure you want to delete this record?", mtConfirmation, mbYes | mbNo) != mrYes) return;
  if (!CheckAccessRight(RightId::ClearBill)) return;
  // The id is read before DoClearBill, which sets it to 0.
  const std::int64_t holdId = FState.CurrentHoldID();
  // Saying no here, or lacking the right, only keeps the stored hold bill; the cart is cleared in
  // both cases. Because DoClearBill resets the hold id before it recalculates, RecalculateCart
  // does not ask the same question again for the empty cart.
  if (holdId != 0 && PosMessageDlg("Do you want to delete this hold bill?", mtConfirmation, mbYes | mbNo) == mrYes &&
      CheckAccessRight(RightId::DeleteHoldBill) && FServices.DeleteHoldBill)
    FServices.DeleteHoldBill(holdId);
  DoClearBill(false);
}

void TBaseCheckoutScreenController::ShowHoldBillList() {
  if (!CheckAccessRight(RightId::ViewHoldBillListings) || !FServices.HoldBillList) return;
  const std::optional<std::int64_t> holdId = FServices.HoldBillList();
  if (holdId) RecallHoldBill(*holdId);
}

void TBaseCheckoutScreenController::SearchBill() {
  if (!FServices.SearchBill) return;
  // The search screen gets a callback and calls it with the chosen sale, along with how to price
  // the copy and which customer, price tag and promoter to use.
  FServices.SearchBill([this](std::int64_t salesId, TCopyPriceMode mode, const std::string& custId,
                              const std::string& priceTag, const std::string& promoter) {
    CopySale(salesId, mode, custId, priceTag, promoter);
  });
}

void TBaseCheckoutScreenController::PrintLastReceipt() {
  // A copy is taken so that both steps work on the same document even if LastDocNo changes between
  // them.
  const std::string docNo = TAppSession::LastDocNo;
  // This has to come before the preview, which is to show the sale in its processed state.
  if (FServices.EnsureProcessed) FServices.EnsureProcessed(docNo);
  if (FServices.PreviewReceipt) FServices.PreviewReceipt(docNo);
}

void TBaseCheckoutScreenController::ShowPriceChecker() {
  if (FServices.PriceChecker) FServices.PriceChecker();
}

void TBaseCheckoutScreenController::OpenDrawer() {
  if (!CheckAccessRight(RightId::DirectOpenCashDrawer) || !FServices.KickCashDrawer) return;
  // When no default printer can be asked for, the drawer is kicked with an empty printer name.
  FServices.KickCashDrawer(FServices.GetDefaultPrinter ? FServices.GetDefaultPrinter() : std::string());
}

void TBaseCheckoutScreenController::CashInOut() {
  if (FServices.CashInOut) FServices.CashInOut(TAppSession::CounterID);
}

void TBaseCheckoutScreenController::LockCounter() {
  if (FServices.LockCounter) FServices.LockCounter();
}
