#pragma once

#include "Item.ChangePriceUOM.Controller.h"

#include <BaseForm.h>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Change Item Price & UOM": one button per unit (three to a row) and the price box with its
// reset image. In the unit-choice form ("Select UOM") the price part and Cancel are hidden.
// Enter applies, Esc cancels.
class TfrmChangePriceUOM : public TBaseForm {
public:
  TfrmChangePriceUOM(const std::vector<TItem>& AUnits, const std::string& ADefaultUom, Currency APrice,
                     bool AChangePrice, QWidget* AOwner = nullptr);

  // True with the chosen unit, the price (four decimals) and whether the reset image set it last;
  // false with all empty.
  static bool Execute(const std::vector<TItem>& AUnits, const std::string& ADefaultUom, Currency APrice,
                      bool AChangePrice, std::string& AUom, Currency& ANewPrice, bool& AIsReset,
                      QWidget* AOwner = nullptr);

  TChangePriceUOMController& Controller() { return FController; }

  QWidget* pnlUOMType = nullptr;
  std::vector<QPushButton*> FUOMButtons;
  QWidget* pnlChangePrice = nullptr;
  QLineEdit* edPrice = nullptr;
  QPushButton* btnReset = nullptr;
  QLabel* lblRefPriceAmount = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void ShowSelection();
  void ShowPrice();
  void Apply();

  TChangePriceUOMController FController;
  bool FFocusPrice;
};
