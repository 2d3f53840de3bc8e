#pragma once

#include <Currency.h>

#include <string>

// The custom-item window's rules: the price box reads the implied decimals like every price box
// of the checkout, and Apply needs a name and, where zero prices are refused, a price that is not
// zero at two decimals.
class TSetCustomItemController {
public:
  TSetCustomItemController(const std::string& AName, Currency APrice);

  const std::string& PriceText() const { return FPriceText; }
  // A user edit of the price box; "Number is out of range" keeps the text from before the edit.
  // Answers the text the box shows now.
  const std::string& UserEdit(const std::string& AEdited);

  enum class TApplyResult { Ok, NameRefused, PriceRefused };
  // On Ok, Name() and Price() hold the trimmed name and the box's price.
  TApplyResult Apply(const std::string& AName);

  const std::string& Name() const { return FName; }
  Currency Price() const { return FPrice; }

private:
  std::string FName;
  Currency FPrice;
  std::string FPriceText;
};
