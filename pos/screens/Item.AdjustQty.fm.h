#pragma once

#include "Item.AdjustQty.Controller.h"

#include <BaseForm.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// "Adjust Quantity": one line's quantity, typed or read live from the weighing scale. Enter
// applies, Esc cancels; the scale gets its handlers back however the window ends.
class TfrmAdjustQty : public TBaseForm {
public:
  // AScale may be null: the scale button is then hidden.
  TfrmAdjustQty(Currency AQuantity, IAdjustQtyScale* AScale, QWidget* AOwner = nullptr);

  // The new quantity, or none when cancelled.
  static std::optional<Currency> Execute(Currency AQuantity, IAdjustQtyScale* AScale, QWidget* AOwner = nullptr);

  TAdjustQtyController& Controller() { return FController; }

  QLabel* lblQuantity = nullptr;
  QPushButton* btnWeightScale = nullptr;
  QLineEdit* edQuantity = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void Show();
  void Apply();
  void Cancel();

  TAdjustQtyController FController;
};
