#pragma once

#include <POSModels.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The item caches the price checker looks in: the checkout window's, never the database.
struct TPriceCheckerLookups {
  std::function<std::optional<TItem>(const std::string& ABarcode)> FindItemByBarcode;
  std::function<std::optional<TItem>(const std::string& ACode)> FindItemByCode;
  std::function<std::vector<TItem>(const std::string& AItemCode)> GetUOMList;
};

// The lookups over the checkout state's caches, with the checkout window's rules: a barcode is
// trimmed and upper-cased, a code matches the base unit's trimmed code in any letter case.
TPriceCheckerLookups CheckoutStateLookups();

// One lookup of the price checker: a barcode shows its own unit, an item code every unit of the
// item; anything else "Item not found".
class TPriceCheckerController {
public:
  struct TUnitCard {
    std::string Uom;
    std::string RateText;   // "Rate: 1"
    std::string PriceText;  // "RM 12.5"
  };

  explicit TPriceCheckerController(TPriceCheckerLookups ALookups) : FLookups(std::move(ALookups)) {}

  void Lookup(const std::string& AText);

  const std::string& ItemCodeText() const { return FCode; }
  const std::string& ItemNameText() const { return FName; }
  const std::vector<TUnitCard>& Cards() const { return FCards; }

private:
  static TUnitCard Card(const TItem& AUnit);

  TPriceCheckerLookups FLookups;
  std::string FCode = "-";
  std::string FName = "-";
  std::vector<TUnitCard> FCards;
};
