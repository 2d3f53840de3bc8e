/*
 * Keeps the accepted name and price apart from the text being typed: UserEdit changes only the
 * price text, and Apply turns that text into the price.
 */
#include "Item.SetCustomItem.Controller.h"

#include "ImplicitDecimalPrice.h"

#include <AppSession.h>
#include <GeneralHelpers.h>

#include <PosDialogs.h>

TSetCustomItemController::TSetCustomItemController(const std::string& AName, Currency APrice)
    : FName(AName), FPrice(APrice), FPriceText(APrice.ToString(2)) {}

const std::string& TSetCustomItemController::UserEdit(const std::string& AEdited) {
  std::string shown;
  if (!ImplicitDecimalText(AEdited, TAppSession::ImplicitCurrencyDecimal, shown))
    PosMessageDlg("Number is out of range", mtWarning, mbOK);
  else
    FPriceText = shown;
  return FPriceText;
}

TSetCustomItemController::TApplyResult TSetCustomItemController::Apply(const std::string& AName) {
  const std::string name = TrimText(AName);
  if (name.empty()) {
    PosMessageDlg("Name cannot be empty.", mtWarning, mbOK);
    return TApplyResult::NameRefused;
  }
  Currency price;
  // Text that does not parse counts as zero and so meets the zero-price rule below.
  if (!Currency::TryParse(FPriceText, price)) price = Currency();
  // Tested at cents, so 0.004 would count as zero, while FPrice takes the parsed value unrounded.
  if (TAppSession::IsZeroPriceDisallowed(RoundToCents(price))) {
    PosMessageDlg("Zero price is not allowed. Set a valid selling price before continuing.", mtWarning, mbOK);
    return TApplyResult::PriceRefused;
  }
  // Reached only when both checks pass, so a refusal changes neither field.
  FName = name;
  FPrice = price;
  return TApplyResult::Ok;
}
