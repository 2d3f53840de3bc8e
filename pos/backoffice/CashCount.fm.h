#pragma once

#include "CashCount.Controller.h"

#include <BaseForm.h>

class QLabel;
class QPushButton;
class TDataGrid;

// The cash count: the quantity of each note and coin, their subtotals and the total.
class TfrmCashCount : public TBaseForm {
public:
  explicit TfrmCashCount(QWidget* owner);

  TCashCountController& Controller() { return FController; }
  void RefreshTotal();
  void btnClearClick();

  TDataGrid* gvCashCount = nullptr;
  QLabel* lblTotalAmt = nullptr;
  QLabel* lblTotalAmount = nullptr;
  QPushButton* btnComplete = nullptr;
  QPushButton* btnClear = nullptr;

private:
  TCashCountController FController;
};
