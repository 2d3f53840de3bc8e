#pragma once

#include "Item.SerialNoItemList.Controller.h"

#include <BaseForm.h>

#include <string>
#include <vector>

class QLineEdit;
class QScrollArea;
class TClickCard;
class TClickLabel;

// "Choose Item": the items that carry a scanned serial number, as cards with a search; the cart
// image of a card picks its item unless another cart line of the serial uses it. Esc cancels.
class TfrmSerialNoItemList : public TBaseForm {
public:
  TfrmSerialNoItemList(const std::vector<TItem>& AItems, const std::vector<std::string>& AUsedKeys,
                       QWidget* AOwner = nullptr);

  // True with the chosen item-unit key; false with an empty key.
  static bool Execute(const std::vector<TItem>& AItems, const std::vector<std::string>& AUsedKeys, std::string& AItemKey,
                      QWidget* AOwner = nullptr);

  QLineEdit* edtSearch = nullptr;
  QScrollArea* sbItemList = nullptr;
  std::vector<TClickCard*> Cards;
  std::vector<TClickLabel*> AddImages;

private:
  void SearchChange();

  TSerialNoItemListController FController;
};
