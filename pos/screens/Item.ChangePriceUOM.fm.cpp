/*
 * Shows the unit buttons and the price box and passes each user action to the controller. After a
 * unit click or a reset the window reads the controller's state back through ShowSelection and
 * ShowPrice, so it holds no price or selection of its own. Execute runs the window modally and
 * copies the unit, price and reset flag out of the controller once Apply has closed it with OK.
 */
#include "Item.ChangePriceUOM.fm.h"

#include "CheckoutDialogWidgets.h"

#include <StringFormatter.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int UomPanelWidth = 440;
constexpr std::uint32_t SelectedUomColor = 0x7D6CE0;
}  // namespace

TfrmChangePriceUOM::TfrmChangePriceUOM(const std::vector<TItem>& AUnits, const std::string& ADefaultUom,
                                       Currency APrice, bool AChangePrice, QWidget* AOwner)
    : TBaseForm(AOwner), FController(AUnits, ADefaultUom, APrice, AChangePrice), FFocusPrice(AChangePrice) {
  setWindowTitle(AChangePrice ? "Change Item Price & UOM" : "Select UOM");
  if (ImageExists("APPLY_DISCOUNT")) LoadFormIconResource(this, "APPLY_DISCOUNT");

  pnlUOMType = new QWidget(this);
  // Counted from the controller and not from AUnits, because the controller puts in a unit of its
  // own when the list is empty.
  const int count = int(FController.Units().size());
  pnlUOMType->setFixedSize(UomPanelWidth, TChangePriceUOMController::PanelHeight(count));
  for (int i = 0; i < count; ++i) {
    auto* button = new QPushButton(QString::fromStdString(FController.Units()[std::size_t(i)].UOM), pnlUOMType);
    const TUomButtonRect r = TChangePriceUOMController::ButtonRect(i, UomPanelWidth);
    button->setGeometry(r.Left, r.Top, r.Width, r.Height);
    // Without auto-default, Enter on a focused unit button is not taken as a click and goes on to
    // keyPressEvent, which applies the window.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    // The index is captured by value and matches the controller's unit order. edPrice is still
    // null here, but it is reached through the window at click time, when the constructor is long
    // done.
    connect(button, &QPushButton::clicked, this, [this, i] {
      FController.SelectUnit(i);
      ShowSelection();
      ShowPrice();
      if (FFocusPrice) edPrice->setFocus();
    });
    FUOMButtons.push_back(button);
  }

  pnlChangePrice = new QWidget(this);
  edPrice = new QLineEdit(pnlChangePrice);
  edPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  btnReset = new QPushButton(pnlChangePrice);
  btnReset->setAutoDefault(false);
  btnReset->setToolTip("Reset");
  if (ImageExists("RESET")) LoadImageResource(btnReset, "RESET");
  else btnReset->setText("Reset");
  lblRefPriceAmount = new QLabel(pnlChangePrice);
  auto* price = new QVBoxLayout(pnlChangePrice);
  price->setContentsMargins(0, 0, 0, 0);
  auto* priceRow = new QHBoxLayout;
  priceRow->addWidget(edPrice, 1);
  priceRow->addWidget(btnReset);
  auto* refRow = new QHBoxLayout;
  refRow->addWidget(new QLabel("Ref. Price", pnlChangePrice));
  refRow->addStretch();
  refRow->addWidget(lblRefPriceAmount);
  price->addWidget(new QLabel("Price", pnlChangePrice));
  price->addLayout(priceRow);
  price->addLayout(refRow);

  // NewButtonRow sets btnCancel and btnApply, so it has to run before Cancel is hidden and before
  // the two are connected.
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply, AChangePrice ? "Apply" : "Select");
  pnlChangePrice->setVisible(AChangePrice);
  btnCancel->setVisible(AChangePrice);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  // Ties the window to its layout's size hint, so it shrinks to the unit buttons when the price
  // part is hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(pnlUOMType);
  layout->addWidget(pnlChangePrice);
  layout->addLayout(buttons);

  // Every user edit, typed, pasted or dropped, goes through the right check and the implied
  // decimals; texts the window sets itself do not.
  connect(edPrice, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QSignalBlocker blocker(edPrice);
    // The controller answers the text to show, which may be the reformatted edit, the text from
    // before it or the unit's price, so the box is overwritten every time.
    edPrice->setText(QString::fromStdString(FController.UserEdit(text.toStdString())));
    // UserEdit may have opened a dialog, so the caret is moved to the end, with nothing selected,
    // only if the box still has the focus.
    if (edPrice->hasFocus()) edPrice->end(false);
  });
  connect(btnReset, &QPushButton::clicked, this, [this] {
    FController.Reset();
    ShowPrice();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  ShowSelection();
  ShowPrice();
  if (FFocusPrice) edPrice->setFocus();
}

// Restyles all buttons, not just the chosen one, because the button chosen before has to lose its
// highlight. The reference price below the box follows the selected unit too.
void TfrmChangePriceUOM::ShowSelection() {
  for (std::size_t i = 0; i < FUOMButtons.size(); ++i) {
    const bool selected = int(i) == FController.SelectedIndex();
    KeepOwnStyle(FUOMButtons[i]);
    FUOMButtons[i]->setStyleSheet(selected ? QString("QPushButton { background-color: %1; color: white; border-radius: 8px; }")
                                                 .arg(ColorText(SelectedUomColor))
                                           : QString("QPushButton { background-color: white; border: 1px solid %1; "
                                                     "border-radius: 8px; }")
                                                 .arg(ColorText(TAppColor::Border)));
  }
  lblRefPriceAmount->setText(QString::fromStdString(FormatCurrencyValue(FController.SelectedUnit().RefPrice)));
}

// Qt does not emit textEdited for setText, so this text never goes through UserEdit; the blocker
// keeps the box's other signals quiet as well.
void TfrmChangePriceUOM::ShowPrice() {
  const QSignalBlocker blocker(edPrice);
  edPrice->setText(QString::fromStdString(FController.PriceText()));
}

void TfrmChangePriceUOM::Apply() {
  if (FController.Apply()) {
    SetModalResult(mrOk);
    return;
  }
  // After a refusal the window stays open for a correction; in the unit-choice form there is no
  // price box to return to.
  if (pnlChangePrice->isVisible()) edPrice->setFocus();
}

// Takes Enter from both the main block and the keypad; other keys, Esc among them, are left to the
// base form.
void TfrmChangePriceUOM::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    Apply();
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

bool TfrmChangePriceUOM::Execute(const std::vector<TItem>& AUnits, const std::string& ADefaultUom, Currency APrice,
                                 bool AChangePrice, std::string& AUom, Currency& ANewPrice, bool& AIsReset,
                                 QWidget* AOwner) {
  // Cleared before the window opens, so a cancel cannot leave the caller with old values.
  AUom.clear();
  ANewPrice = Currency();
  AIsReset = false;
  TfrmChangePriceUOM window(AUnits, ADefaultUom, APrice, AChangePrice, AOwner);
  if (window.ShowModal() != mrOk) return false;
  AUom = window.FController.SelectedUnit().UOM;
  // Filled in the unit-choice form too, where it is the price the controller set for the unit
  // although the user never saw it.
  ANewPrice = window.FController.Price();
  AIsReset = window.FController.IsReset();
  return true;
}
