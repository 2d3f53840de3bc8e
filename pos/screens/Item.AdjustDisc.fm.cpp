/*
 * Builds the discount window and passes its text to the controller, which prices the line and
 * keeps the discount. Enter in the discount box refreshes the new subtotal, while Apply prices the
 * text once more before closing with OK. Execute runs the window modally, then takes the discount
 * from the controller's line and the reason straight from its box.
 */
#include "Item.AdjustDisc.fm.h"

#include "CheckoutDialogWidgets.h"

#include <GeneralHelpers.h>
#include <StringFormatter.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TfrmAdjustDisc::TfrmAdjustDisc(const TSalesItems& AItem, QWidget* AOwner) : TBaseForm(AOwner), FController(AItem) {
  setWindowTitle("Apply Discount");
  if (ImageExists("APPLY_DISCOUNT")) LoadFormIconResource(this, "APPLY_DISCOUNT");
  setMinimumWidth(440);
  edDiscount = new QLineEdit(QString::fromStdString(AItem.Disc), this);
  edDiscount->setPlaceholderText("0.00");
  edReason = new QLineEdit(QString::fromStdString(AItem.Remark2), this);
  edReason->setPlaceholderText("Enter reason");
  lblSubTotalAmount = new QLabel(this);
  lblDiscountedSubTotalAmount = new QLabel(this);
  for (QLabel* amount : {lblSubTotalAmount, lblDiscountedSubTotalAmount})
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);

  auto* asterisk = new QLabel("*", this);
  asterisk->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::AlertRed)));
  auto* discount = new QHBoxLayout;
  discount->addWidget(new QLabel("Discount", this));
  discount->addWidget(asterisk);
  discount->addStretch();
  auto* totals = new QGridLayout;
  totals->addWidget(new QLabel("Subtotal ", this), 0, 0);
  totals->addWidget(lblSubTotalAmount, 0, 1);
  totals->addWidget(new QLabel("New Subtotal ", this), 1, 0);
  totals->addWidget(lblDiscountedSubTotalAmount, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addLayout(discount);
  layout->addWidget(edDiscount);
  layout->addWidget(new QLabel("Reason", this));
  layout->addWidget(edReason);
  layout->addLayout(totals);
  layout->addLayout(buttons);

  // Returning true swallows the key. Enter must stop here, or it would reach keyPressEvent and
  // apply the discount instead of showing its effect. Keys without a typed character, such as the
  // arrows, pass through.
  InstallKeyFilter(edDiscount, [this](QKeyEvent& key) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
      Recompute();
      return true;
    }
    const char c = TypedChar(key);
    return c != 0 && !TAdjustDiscController::KeyAllowed(c);
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Set once, since neither the unit price nor the quantity changes in this window.
  lblSubTotalAmount->setText(QString::fromStdString(FormatCurrencyValue(FController.SubTotal())));
  Recompute();
  edDiscount->setFocus();
}

// When the discount text cannot be read, the exception leaves before setText, so the label keeps
// the last amount that worked.
void TfrmAdjustDisc::Recompute() {
  ShowErrors([&] {
    lblDiscountedSubTotalAmount->setText(
        QString::fromStdString(FormatCurrencyValue(FController.Recompute(edDiscount->text().toStdString()))));
  });
}

// Reads the box again, so a discount typed without pressing Enter first is still priced and
// stored. A refused or unreadable one leaves the window open.
void TfrmAdjustDisc::Apply() {
  ShowErrors([&] {
    if (FController.CanApply(edDiscount->text().toStdString())) SetModalResult(mrOk);
  });
}

void TfrmAdjustDisc::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    Apply();
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

// Both results are cleared first, so a cancel cannot leave the caller's old values in them.
bool TfrmAdjustDisc::Execute(const TSalesItems& AItem, std::string& ADisc, std::string& AReason, QWidget* AOwner) {
  ADisc.clear();
  AReason.clear();
  TfrmAdjustDisc window(AItem, AOwner);
  if (window.ShowModal() != mrOk) return false;
  ADisc = window.FController.Item().Disc;
  AReason = TrimText(window.edReason->text().toStdString());
  return true;
}
