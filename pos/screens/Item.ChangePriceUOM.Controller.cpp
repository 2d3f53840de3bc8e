/*
 * Keeps the state behind the price-and-unit dialog and decides whether it may close. The price
 * lives as the text of the box, and Price() parses that text again whenever a value is needed.
 * Choosing a unit, resetting and an accepted edit each replace the text, and FIsReset tells
 * whether a reset did so last. Apply then tests the price against the selected unit and shows the
 * refusal or override dialogs itself.
 */
#include "Item.ChangePriceUOM.Controller.h"

#include "ImplicitDecimalPrice.h"

#include <AppSession.h>
#include <StringFormatter.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <AsciiText.h>

#include <PosDialogs.h>

#include <cstdio>

namespace {

constexpr int UomButtonHeight = 68;
constexpr int UomRowHeight = 76;

std::string PriceBoxText(Currency APrice) {
  const int d = TAppSession::ImplicitCurrencyDecimal;
  return APrice.ToString(d < 1 ? 2 : (d > 4 ? 4 : d));
}

// Needs both the Yes and the authorization; after a No the authorization is not requested.
bool AskOverride(const char* AFormat, Currency AFloor, const char* ARight) {
  char text[200];
  std::snprintf(text, sizeof text, AFormat, FormatCurrencyValue(AFloor).c_str());
  return PosMessageDlg(text, mtConfirmation, mbYes | mbNo) == mrYes && RequestAuthorization(ARight);
}

}  // namespace

TChangePriceUOMController::TChangePriceUOMController(std::vector<TItem> AUnits, const std::string& ADefaultUom,
                                                     Currency APrice, bool APriceVisible)
    : FUnits(std::move(AUnits)), FCurrentPrice(APrice), FPriceVisible(APriceVisible) {
  // SelectedUnit() indexes without a check, so the list must hold at least one unit.
  if (FUnits.empty()) {
    TItem unit;
    unit.UOM = "UNIT";
    FUnits.push_back(unit);
  }
  for (std::size_t i = 0; i < FUnits.size(); ++i)
    if (SameTextAscii(FUnits[i].UOM, ADefaultUom)) {
      FSelected = int(i);
      break;
    }
  // Taken from the list and not from ADefaultUom, so the exact comparisons in SelectUnit and
  // UserEdit hold even when the caller's spelling differs in case.
  FCurrentUOM = SelectedUnit().UOM;
  FPriceText = PriceBoxText(APrice);
  FChangePriceAuthorized = TAccessRight::HasRight(RightId::ChangeSellingPrice);
}

// A panel 440 wide gives buttons 141 wide; index 4 lands in the second column of the second row,
// at left 149 and top 76.
TUomButtonRect TChangePriceUOMController::ButtonRect(int AIndex, int APanelWidth) {
  const int width = (APanelWidth - 16) / 3;
  return {(AIndex % 3) * (width + 8), (AIndex / 3) * UomRowHeight, width, UomButtonHeight};
}

// Rounds up to whole rows and drops the gap below the last: 4 units make 2 rows, 2 * 76 - 8 = 144.
int TChangePriceUOMController::PanelHeight(int AUnitCount) { return ((AUnitCount + 2) / 3) * UomRowHeight - 8; }

Currency TChangePriceUOMController::Price() const {
  Currency value;
  std::string text = FPriceText;
  std::erase(text, ',');
  return Currency::TryParse(text, value) ? value : Currency();
}

void TChangePriceUOMController::SetPrice(Currency APrice) {
  FPriceText = PriceBoxText(APrice);
  FIsReset = false;
}

void TChangePriceUOMController::SelectUnit(int AIndex) {
  if (AIndex < 0 || AIndex >= int(FUnits.size())) return;
  FSelected = AIndex;
  const TItem& unit = SelectedUnit();
  // With the line's unit at 9.50 against a reference price of 10.00, another unit shows its own
  // reference price and coming back shows 9.50. A price typed in between is lost.
  if (unit.UOM != FCurrentUOM || FCurrentPrice == unit.RefPrice)
    SetPrice(unit.RefPrice);
  else
    SetPrice(FCurrentPrice);
}

void TChangePriceUOMController::Reset() {
  SetPrice(SelectedUnit().RefPrice);
  // Must follow SetPrice, which clears the flag.
  FIsReset = true;
}

const std::string& TChangePriceUOMController::UserEdit(const std::string& AEdited) {
  if (!FChangePriceAuthorized) {
    if (!CheckAccessRight(RightId::ChangeSellingPrice)) {
      SetPrice(SelectedUnit().UOM != FCurrentUOM ? SelectedUnit().RefPrice : FCurrentPrice);
      return FPriceText;
    }
    // Remembered for the life of the dialog, so later edits do not ask again.
    FChangePriceAuthorized = true;
  }
  std::string shown;
  if (!ImplicitDecimalText(AEdited, TAppSession::ImplicitCurrencyDecimal, shown)) {
    PosMessageDlg("Number is out of range", mtWarning, mbOK);
    return FPriceText;
  }
  FPriceText = shown;
  FIsReset = false;
  return FPriceText;
}

bool TChangePriceUOMController::Apply() {
  const Currency price = Price();
  const TItem& unit = SelectedUnit();
  // Checked only while the price box is shown, where the user can correct the price.
  if (FPriceVisible && TAppSession::IsZeroPriceDisallowed(price)) {
    PosMessageDlg("Zero price is not allowed. Set a valid selling price before continuing.", mtWarning, mbOK);
    return false;
  }
  if (price < Currency()) {
    PosMessageDlg("Negative selling price are not allowed.", mtWarning, mbOK);
    return false;
  }
  if (unit.RefCost > price && !TAccessRight::HasRight(RightId::AllowSellBelowCost))
    return AskOverride("Price Below Reference Cost. Reference cost RM %s. Override?", unit.RefCost,
                       RightId::AllowSellBelowCost);
  if (unit.HasMinPrice && price < unit.MinPrice && !TAccessRight::HasRight(RightId::AllowSellBelowMinimumPrice))
    return AskOverride("Price Below Minimum Price. Minimum price RM %s. Override?", unit.MinPrice,
                       RightId::AllowSellBelowMinimumPrice);
  return true;
}
