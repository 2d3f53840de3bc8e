#pragma once

#include "Item.AdjustDisc.Controller.h"

#include <BaseForm.h>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// "Apply Discount": edits one line's discount text and reason, showing the line's subtotal before
// and after. Enter applies, except in the discount box, where it recomputes; Esc cancels.
class TfrmAdjustDisc : public TBaseForm {
public:
  explicit TfrmAdjustDisc(const TSalesItems& AItem, QWidget* AOwner = nullptr);

  // True with the discount text and the trimmed reason; false with both empty.
  static bool Execute(const TSalesItems& AItem, std::string& ADisc, std::string& AReason, QWidget* AOwner = nullptr);

  QLineEdit* edDiscount = nullptr;
  QLineEdit* edReason = nullptr;
  QLabel* lblSubTotalAmount = nullptr;
  QLabel* lblDiscountedSubTotalAmount = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

  void Recompute();
  void Apply();

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  TAdjustDiscController FController;
};
