#pragma once

#include "Sys.PriceChecker.Controller.h"

#include <BaseForm.h>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Price Checker": the price of a scanned barcode's unit, or of every unit of a typed item code,
// from the checkout's item caches; the cart is not touched. Esc closes.
class TfrmPriceChecker : public TBaseForm {
public:
  explicit TfrmPriceChecker(TPriceCheckerLookups ALookups, QWidget* AOwner = nullptr);

  static void Execute(TPriceCheckerLookups ALookups, QWidget* AOwner = nullptr);

  // Enter in the input: looks the text up, shows the cards and clears the input.
  void Lookup();

  QLineEdit* btnSearchEdit = nullptr;
  QLabel* lblItemCode = nullptr;
  QLabel* lblItemName = nullptr;
  QScrollArea* sbUOMList = nullptr;
  QWidget* pnlUOMList = nullptr;
  std::vector<QWidget*> Cards;
  QPushButton* btnClose = nullptr;

private:
  TPriceCheckerController FController;
  QVBoxLayout* FColumn = nullptr;
};
