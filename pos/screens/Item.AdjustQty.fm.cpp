/*
 * Shows the controller's state and feeds it keys, edits and button clicks. Text typed by the
 * cashier goes to the controller, and Show copies caption, text, read-only state and Apply state
 * back to the widgets, at opening and after each change the controller reports. The window closes
 * with OK only when the controller accepts the quantity.
 */
#include "Item.AdjustQty.fm.h"

#include "CheckoutDialogWidgets.h"

#include <AppSession.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAdjustQty::TfrmAdjustQty(Currency AQuantity, IAdjustQtyScale* AScale, QWidget* AOwner)
    : TBaseForm(AOwner), FController(AQuantity, TAppSession::QtyDecimals, AScale) {
  setWindowTitle("Adjust Quantity");
  if (ImageExists("ADJUST_QUANTITY")) LoadFormIconResource(this, "ADJUST_QUANTITY");
  setMinimumWidth(400);
  lblQuantity = new QLabel("Quantity", this);
  btnWeightScale = new QPushButton("Read From Weight Scale", this);
  // Keeps Enter from pressing the scale button as a default button.
  btnWeightScale->setAutoDefault(false);
  edQuantity = new QLineEdit(this);
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);
  btnWeightScale->setVisible(FController.HasScale());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(lblQuantity);
  layout->addWidget(btnWeightScale);
  layout->addWidget(edQuantity);
  layout->addLayout(buttons);

  InstallKeyFilter(edQuantity, [this](QKeyEvent& key) {
    const char c = TypedChar(key);
    if (c == 0) return false;
    const bool hasSelection = edQuantity->hasSelectedText();
    // Without a selection, selectionStart gives -1, so the cursor position marks where the
    // character goes in.
    const int start = hasSelection ? edQuantity->selectionStart() : edQuantity->cursorPosition();
    const int length = hasSelection ? int(edQuantity->selectedText().size()) : 0;
    return !FController.KeyAllowed(edQuantity->text().toStdString(), start, length, c);
  });
  // textEdited fires for the user's edits but not for setText, so a weight written by Show does
  // not come back as typed text.
  connect(edQuantity, &QLineEdit::textEdited, this,
          [this](const QString& text) { FController.SetQuantityText(text.toStdString()); });
  connect(btnWeightScale, &QPushButton::clicked, this, [this] { FController.ToggleScale(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
  FController.OnChanged = [this] { Show(); };
  Show();
  edQuantity->setFocus();
}

void TfrmAdjustQty::Show() {
  lblQuantity->setText(QString::fromStdString(FController.Caption()));
  btnWeightScale->setText(QString::fromStdString(FController.ScaleButtonCaption()));
  edQuantity->setText(QString::fromStdString(FController.QuantityText()));
  edQuantity->setReadOnly(FController.Reading());
  btnApply->setEnabled(FController.ApplyEnabled());
}

// The box's text is handed over first, so the controller judges exactly what is shown.
void TfrmAdjustQty::Apply() {
  FController.SetQuantityText(edQuantity->text().toStdString());
  if (FController.Apply()) SetModalResult(mrOk);
}

void TfrmAdjustQty::Cancel() {
  FController.Cancel();
  SetModalResult(mrCancel);
}

// Enter comes here even while the Apply button is disabled; the controller then warns that the
// weight is not stable. Esc goes through Cancel so that the scale's handlers are returned before
// the window closes.
void TfrmAdjustQty::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    Apply();
    return;
  }
  if (AEvent->key() == Qt::Key_Escape) {
    Cancel();
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

std::optional<Currency> TfrmAdjustQty::Execute(Currency AQuantity, IAdjustQtyScale* AScale, QWidget* AOwner) {
  TfrmAdjustQty window(AQuantity, AScale, AOwner);
  if (window.ShowModal() != mrOk) return std::nullopt;
  return window.FController.Quantity();
}
