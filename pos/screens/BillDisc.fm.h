#pragma once

#include "BillDisc.Controller.h"

#include <BaseForm.h>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Bill Disc": edits the bill discount and shows the bill-level promotion an empty discount keeps.
// Enter applies, except in the discount box, where it recomputes the new total; Esc cancels.
class TfrmBillDisc : public TBaseForm {
public:
  TfrmBillDisc(Currency ATotalBeforeDisc, const std::string& ADisc, const TPromotion& APromotion, Currency APromoDiscAmt,
               QWidget* AOwner = nullptr);
  ~TfrmBillDisc() override;

  // True with the discount text as typed (not trimmed); false with an empty text.
  static bool Execute(Currency ATotalBeforeDisc, const std::string& ADisc, const TPromotion& APromotion,
                      Currency APromoDiscAmt, std::string& ANewDisc, QWidget* AOwner = nullptr);

  QLineEdit* edDiscount = nullptr;
  QPushButton* btnClear = nullptr;
  QLabel* lblHint = nullptr;
  QLabel* lblTotalAmount = nullptr;
  QLabel* lblDiscountedTotalAmount = nullptr;
  QWidget* pnlPromotion = nullptr;
  QLabel* lblPromoDisc = nullptr;
  QLabel* lblPromoDiscAmt = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

  // Shows the new total for the box's text; a text the rules cannot read shows its error.
  void Recompute();
  void Apply();

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  TBillDiscController FController;
};
