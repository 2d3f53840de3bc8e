#pragma once

#include <POSModels.h>

#include <string>
#include <vector>

// The item picker for a serial number that belongs to several items: one card per candidate,
// each keeping its item-unit key, code, name and unit apart.
class TSerialNoItemListController {
public:
  struct TCard {
    std::string Key;  // MakeItemUomKey of code and unit
    std::string Code;
    std::string Name;
    std::string Uom;
  };

  TSerialNoItemListController(const std::vector<TItem>& AItems, std::vector<std::string> AUsedKeys);

  const std::vector<TCard>& Cards() const { return FCards; }
  // A card is visible when its code or name contains the text (ignoring case).
  bool Visible(int ACard, const std::string& ASearch) const;
  // The cashier chose a card: false with a warning when another cart line of the same serial
  // uses its key.
  bool Choose(int ACard);
  const std::string& SelectedKey() const { return FSelected; }

private:
  std::vector<TCard> FCards;
  std::vector<std::string> FUsedKeys;
  std::string FSelected;
};
