/*
 * Runs the checkout window around the sale: its opening and showing, its keys, the reordering of
 * cart lines, and the feeding of the scale, document number and displays. Keys reach FormKeyDown
 * or SearchBoxKeyDown, which act on the shared cart or pass on to payment, item look-up or search
 * resolution. The cart's cursor is the selection, so moving a line also has to place the cursor
 * and the view's focus. Service callbacks are tested before each call, and a missing one is
 * skipped or replaced by a default.
 */
#include "BaseCheckoutScreen.Controller.h"

#include <AppSession.h>
#include <DocNoPattern.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <ShortCut.h>
#include <StringFormatter.h>

#include <Qt>

#include <vector>

TBaseCheckoutScreenController::TBaseCheckoutScreenController(IBaseCheckoutView& AView, TCheckoutServices AServices,
                                                             TChooseBestFunc AChooseBest)
    : FView(AView),
      FServices(std::move(AServices)),
      FState(TCheckoutState::Instance()),
      FPromotionCartAdapter(AChooseBest ? TPromotionCartAdapter(std::move(AChooseBest)) : TPromotionCartAdapter()) {}

TBaseCheckoutScreenController::~TBaseCheckoutScreenController() = default;

void TBaseCheckoutScreenController::FormCreate() {
  FState.LoadAllData();
  // Later layout windows join the bill as it stands.
  if (!FState.SessionInitialized()) {
    SM_SetCustomer(TAppSession::DefaultCustomerCode);
    SM_SetPromoter("----");
    // The flag lives in the shared state, so a second window skips the defaults and keeps the
    // customer and promoter already chosen.
    FState.SetSessionInitialized(true);
  }
}

void TBaseCheckoutScreenController::FormShow() {
  UpdateScaleService();
  // Must precede UI_UpdateDocNo, which formats the number from this setting.
  FState.LoadDocNoSetting();
  UI_UpdateDocNo();
  FView.ShowPromoter(FState.CurrentPromoter().Code);
  FView.ShowPriceTag(FState.CurrentPriceTag().Code);
  RecalculateCart();
  if (FView.HasSearchBox()) FView.FocusSearchBox();
  if (FServices.LendCartToCustomerDisplay) FServices.LendCartToCustomerDisplay(true);
}

void TBaseCheckoutScreenController::FormHide() {
  if (FServices.LendCartToCustomerDisplay) FServices.LendCartToCustomerDisplay(false);
}

bool TBaseCheckoutScreenController::FormKeyDown(int AKey, TKeyModifiers AModifiers) {
  const std::uint64_t ticks = FServices.Ticks ? FServices.Ticks() : 0;
  if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
    // With a first Enter at 1000, one at 1349 opens payment; one at 1350 doesn't and becomes the
    // first of a new pair. The reset keeps a third quick Enter from pairing with the second.
    if (FLastEnterTime && ticks - *FLastEnterTime < DoubleEnterMs) {
      FLastEnterTime.reset();
      ProceedToPayment(nullptr);
      return true;
    }
    // A single Enter isn't consumed here; it goes on to the payment shortcuts below.
    FLastEnterTime = ticks;
  } else if (AKey == Qt::Key_Escape) {
    if (FView.HasSearchBox()) FView.FocusSearchBox();
    return false;
  } else if (AKey == Qt::Key_Insert) {
    ItemLookUp();
    return true;
  }

  // Consumed even when the line can't move, so these keys never reach the payment shortcuts.
  if (AModifiers.Ctrl && (AKey == Qt::Key_Up || AKey == Qt::Key_Down)) {
    MoveSelection(AKey == Qt::Key_Up ? -1 : 1);
    return true;
  }

  if (Cart().IsEmpty()) return false;
  const TShortCut pressed{AKey, AModifiers.Shift, AModifiers.Ctrl, AModifiers.Alt};
  for (const TPayment& method : FState.PaymentList()) {
    if (!method.ShortcutActive || method.ShortcutKey.empty()) continue;
    if (!(TextToShortCut(method.ShortcutKey) == pressed)) continue;
    // The first active method with this shortcut wins, and the key is consumed even in a layout
    // without a total label.
    if (FView.HasTotalLabel()) ProceedToPayment(&method);
    return true;
  }
  return false;
}

bool TBaseCheckoutScreenController::SearchBoxKeyDown(int AKey) {
  if (AKey == Qt::Key_Down) {
    if (Cart().IsEmpty()) return false;
    FView.FocusCartGrid();
    return true;
  }
  if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
    ResolveSearchText(FView.SearchText());
    return true;
  }
  return false;
}

int TBaseCheckoutScreenController::CurrentLineNo() const { return Cart().IsEmpty() ? -1 : Cart().RecNo(); }

Currency TBaseCheckoutScreenController::CurrentLineQty() const {
  return Cart().IsEmpty() ? Currency() : Cart().FieldByName("QTY").AsCurrency();
}

// ARecNo counts from 1 and must be an existing row, while Row counts from 0, so Row(start - 2) is
// the row above start. With groups null, A, A, B, row 3 gives 2.
int TBaseCheckoutScreenController::BlockStart(int ARecNo) const {
  const TMemDataSet& cart = Cart();
  const TFieldValue& group = cart.Row(ARecNo - 1).Value("PROMOTION_GROUP_ID");
  if (IsNullValue(group)) return ARecNo;
  int start = ARecNo;
  while (start > 1 && cart.Row(start - 2).Value("PROMOTION_GROUP_ID") == group) --start;
  return start;
}

int TBaseCheckoutScreenController::BlockEnd(int ARecNo) const {
  const TMemDataSet& cart = Cart();
  const TFieldValue& group = cart.Row(ARecNo - 1).Value("PROMOTION_GROUP_ID");
  // A row without a group is a block of its own, even beside other such rows.
  if (IsNullValue(group)) return ARecNo;
  int end = ARecNo;
  while (end < cart.RecordCount() && cart.Row(end).Value("PROMOTION_GROUP_ID") == group) ++end;
  return end;
}

// Swaps the current block with its whole neighbour by rewriting field values in place. Moving
// block 2..3 down past row 4 gives the order 4, 2, 3 written from row 2, and the cursor goes to 2
// + (4 - 3) = 3, the moved block's first row. At either end of the cart nothing happens.
void TBaseCheckoutScreenController::MoveSelection(int ADirection) {
  TMemDataSet& cart = Cart();
  if ((ADirection != -1 && ADirection != 1) || cart.IsEmpty()) return;
  const int start = BlockStart(cart.RecNo());
  const int end = BlockEnd(cart.RecNo());
  std::vector<int> order;
  int firstWrite = 0;
  int newCurrent = 0;
  if (ADirection == 1) {
    if (end == cart.RecordCount()) return;
    const int nextEnd = BlockEnd(end + 1);
    for (int r = end + 1; r <= nextEnd; ++r) order.push_back(r);
    for (int r = start; r <= end; ++r) order.push_back(r);
    firstWrite = start;
    newCurrent = start + (nextEnd - end);
  } else {
    if (start == 1) return;
    const int previousStart = BlockStart(start - 1);
    for (int r = start; r <= end; ++r) order.push_back(r);
    for (int r = previousStart; r < start; ++r) order.push_back(r);
    firstWrite = previousStart;
    newCurrent = previousStart;
  }
  // All values are copied before the first write, since the writes overwrite rows still to be
  // read.
  std::vector<std::vector<TFieldValue>> values;
  for (int r : order) {
    const TRecord row = cart.Row(r - 1);
    std::vector<TFieldValue>& copy = values.emplace_back();
    for (int f = 0; f < cart.FieldCount(); ++f) copy.push_back(row.Value(f));
  }
  cart.BeginUpdate();
  try {
    for (std::size_t k = 0; k < values.size(); ++k) {
      cart.SetRecNo(firstWrite + int(k));
      cart.Edit();
      for (int f = 0; f < cart.FieldCount(); ++f) cart.Fields(f).SetValue(values[k][std::size_t(f)]);
      cart.Post();
    }
  } catch (...) {
    // Keeps BeginUpdate and EndUpdate paired when a write throws.
    cart.EndUpdate();
    throw;
  }
  cart.EndUpdate();
  // The write loop leaves the cursor on the last row written, so it has to be set again.
  cart.SetRecNo(newCurrent);
  FView.FocusRow(newCurrent);
}

void TBaseCheckoutScreenController::UI_UpdateDocNo() {
  const TDocNoSettings& setting = FState.DocNoSetting();
  FSalesNo = FormatDocNo(setting.Format, FServices.LocalNow ? FServices.LocalNow() : LocalNow(), setting.NextNumber);
  FView.ShowDocNo(FSalesNo);
}

void TBaseCheckoutScreenController::UpdateScaleService() {
  const std::string port = TrimText(FState.WeightScalePort());
  if (!FState.WeightSettings().Enable || port.empty()) {
    FScale.reset();
    return;
  }
  if (FScale && FScale->IsMatchPort(port)) return;
  // Released before the new scale is opened, so the two don't exist at once; with no OpenScale,
  // Scale() then returns null.
  FScale.reset();
  if (FServices.OpenScale) FScale = FServices.OpenScale(port);
}

void TBaseCheckoutScreenController::UpdateCustomerDisplay() {
  if (!FServices.CustomerDisplayVisible || !FServices.CustomerDisplayVisible()) return;
  if (FServices.LendCartToCustomerDisplay) FServices.LendCartToCustomerDisplay(true);
  if (FServices.ShowCustomerDisplayTotals) FServices.ShowCustomerDisplayTotals(FTotals);
}

void TBaseCheckoutScreenController::UpdatePoleDisplay() {
  const TMemDataSet& cart = Cart();
  if (!cart.Active()) return;
  if (cart.IsEmpty()) {
    // After a completed payment the emptied cart leaves the pole text alone; the next call with a
    // line in the cart clears the flag.
    if (!FVFDPaymentCompleted && FServices.PoleShowWelcome) FServices.PoleShowWelcome();
    return;
  }
  FVFDPaymentCompleted = false;
  // A promotion header, or a cursor past the last row, shows the bill total instead of an item.
  if (!cart.Eof() && !cart.FieldByName("IS_PROMOTION_HEADER").AsBoolean()) {
    if (FServices.PoleShowItem)
      FServices.PoleShowItem(cart.FieldByName("DESCRIPTION").AsString(), cart.FieldByName("UOM").AsString(),
                             TAppSession::CurrencyCode, cart.FieldByName("REF_PRICE").AsCurrency());
  } else if (FView.HasTotalLabel() && FServices.PoleShowTotal) {
    FServices.PoleShowTotal(TAppSession::CurrencyCode, ParseCurrency(FTotals.Total));
  }
}

void TBaseCheckoutScreenController::FocusSearchBoxIfShown() {
  if (FView.IsShownAndFocusable() && FView.HasSearchBox()) FView.FocusSearchBox();
}

void TBaseCheckoutScreenController::ClearSearchBox() {
  if (FView.HasSearchBox()) FView.SetSearchText("");
}
