/*
 * Runs the modal dialog in which a bill discount is typed and its effect on the total is
 * previewed. Execute builds the window on the stack, shows it and reads the box afterwards. Keys
 * pass through a filter that asks the controller whether they fit the text; Recompute then shows
 * the new total, and Apply closes the dialog once the controller accepts the discount. Both read
 * the box afresh, so the preview need not be current when Apply runs.
 */
#include "BillDisc.fm.h"

#include "CheckoutDialogWidgets.h"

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


TfrmBillDisc::TfrmBillDisc(Currency ATotalBeforeDisc, const std::string& ADisc, const TPromotion& APromotion,
                           Currency APromoDiscAmt, QWidget* AOwner)
    : TBaseForm(AOwner), FController(ATotalBeforeDisc, APromotion, APromoDiscAmt) {
  setWindowTitle("Bill Disc");
  setMinimumWidth(440);
  edDiscount = new QLineEdit("0.00", this);
  edDiscount->setPlaceholderText("0.00");
  btnClear = new QPushButton(this);
  // Keeps Clear from becoming the button that Enter presses.
  btnClear->setAutoDefault(false);
  btnClear->setToolTip("Clear");
  if (ImageExists("DELETE_RED")) LoadImageResource(btnClear, "DELETE_RED");
  else btnClear->setText("Clear");
  lblHint = new QLabel("Empty=promotion(if any), Typed=manual discount", this);
  lblHint->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  lblTotalAmount = new QLabel(this);
  lblDiscountedTotalAmount = new QLabel(this);
  for (QLabel* amount : {lblTotalAmount, lblDiscountedTotalAmount}) amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  pnlPromotion = new QWidget(this);
  auto* promo = new QHBoxLayout(pnlPromotion);
  promo->setContentsMargins(0, 0, 0, 0);
  promo->addWidget(new QLabel("Promotion ", pnlPromotion));
  lblPromoDisc = new QLabel(pnlPromotion);
  lblPromoDiscAmt = new QLabel(pnlPromotion);
  lblPromoDiscAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  promo->addWidget(lblPromoDisc, 1);
  promo->addWidget(lblPromoDiscAmt);

  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);

  auto* box = new QHBoxLayout;
  box->addWidget(edDiscount, 1);
  box->addWidget(btnClear);
  auto* totals = new QGridLayout;
  totals->addWidget(new QLabel("Total ", this), 0, 0);
  totals->addWidget(lblTotalAmount, 0, 1);
  totals->addWidget(new QLabel("New Total ", this), 1, 0);
  totals->addWidget(lblDiscountedTotalAmount, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addLayout(box);
  layout->addWidget(lblHint);
  layout->addWidget(pnlPromotion);
  layout->addLayout(totals);
  layout->addLayout(buttons);

  if (FController.HasPromotion()) {
    lblPromoDisc->setText(QString::fromStdString(FController.PromotionDescription()));
    lblPromoDiscAmt->setText(QString::fromStdString(FormatCurrencyValue(FController.PromoDiscAmt())));
  } else {
    pnlPromotion->hide();
  }
  lblTotalAmount->setText(QString::fromStdString(FormatCurrencyValue(ATotalBeforeDisc)));
  // Setting the text from code does not emit editingFinished, so the constructor calls Recompute
  // itself at the end.
  edDiscount->setText(QString::fromStdString(ADisc));

  // Returning true swallows the key. Enter is therefore handled here and does not travel on to
  // keyPressEvent, which would apply the discount.
  InstallKeyFilter(edDiscount, [this](QKeyEvent& key) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
      Recompute();
      return true;
    }
    const char c = TypedChar(key);
    // Keys that type no character, such as the arrows, are left to the edit box.
    if (c == 0) return false;
    return !TBillDiscController::KeyAllowed(edDiscount->text().toStdString(), edDiscount->cursorPosition(), c);
  });
  // Leaving the box by Tab or mouse also refreshes the preview.
  connect(edDiscount, &QLineEdit::editingFinished, this, [this] { Recompute(); });
  connect(btnClear, &QPushButton::clicked, this, [this] {
    edDiscount->clear();
    Recompute();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  Recompute();
  edDiscount->setFocus();
}

TfrmBillDisc::~TfrmBillDisc() = default;

void TfrmBillDisc::Recompute() {
  // NewTotal runs before any label is touched, so when it throws, the previous total and font stay
  // on screen.
  ShowErrors([&] {
    bool promotionApplies = false;
    const Currency total = FController.NewTotal(edDiscount->text().toStdString(), promotionApplies);
    QFont font = lblPromoDiscAmt->font();
    font.setBold(true);
    // A typed discount replaces the promotion, so its amount is struck through; with an empty box
    // it is bold only.
    font.setStrikeOut(!promotionApplies);
    lblPromoDiscAmt->setFont(font);
    lblDiscountedTotalAmount->setText(QString::fromStdString(FormatCurrencyValue(total)));
  });
}

void TfrmBillDisc::Apply() {
  ShowErrors([&] {
    // The dialog stays open when CanApply returns false or throws, so the text can be corrected.
    if (FController.CanApply(edDiscount->text().toStdString())) SetModalResult(mrOk);
  });
}

void TfrmBillDisc::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    Apply();
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

bool TfrmBillDisc::Execute(Currency ATotalBeforeDisc, const std::string& ADisc, const TPromotion& APromotion,
                           Currency APromoDiscAmt, std::string& ANewDisc, QWidget* AOwner) {
  // The result is cleared before ADisc is read, so the caller must pass two separate strings.
  ANewDisc.clear();
  TfrmBillDisc window(ATotalBeforeDisc, ADisc, APromotion, APromoDiscAmt, AOwner);
  if (window.ShowModal() != mrOk) return false;
  // An empty text is a valid result here: the return value, not the text, tells Apply from Cancel.
  ANewDisc = window.edDiscount->text().toStdString();
  return true;
}
