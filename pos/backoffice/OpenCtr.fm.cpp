/*
 * Builds the open-counter dialog and steers it by keyboard through one event filter shared by the
 * input widgets. Enter moves from the amount to the note and from there opens the counter, while
 * Escape cancels. Both the button and Enter end in btnOpenCounterClick, and the dialog closes with
 * mrOk only after the controller reports success. Execute then reads the widgets of the closed
 * dialog.
 */
#include "OpenCtr.fm.h"

#include "CounterTemplates.fm.h"

#include <ImageResources.h>
#include <PaymentViewText.h>
#include <PosDialogs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* TemplateKey = "OpenCounterTemplate";

}  // namespace

TfrmOpenCtr::TfrmOpenCtr(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Open Counter");
  LoadFormIconResource(this, "OPEN_COUNTER");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  edOpenCounterAmount = new QLineEdit(this);
  edOpenCounterAmount->setPlaceholderText("0.00");
  edNote = new QLineEdit(this);
  edNote->setPlaceholderText("Enter note");
  form->addRow(PlainLabel("Open Counter Amount", this), edOpenCounterAmount);
  form->addRow(PlainLabel("Note (Optional)", this), edNote);
  layout->addLayout(form);
  cbxPrint = new QCheckBox(" Print open counter receipt", this);
  cbOpenCounterTemplate = new QComboBox(this);
  cbOpenCounterTemplate->setPlaceholderText("Choose template");
  layout->addWidget(cbxPrint);
  layout->addWidget(cbOpenCounterTemplate);
  btnOpenCounter = new QPushButton("Open Counter", this);
  btnCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOpenCounter);
  layout->addLayout(buttons);

  SetUpTemplateCombo(cbOpenCounterTemplate, cbxPrint, TemplateKey);

  connect(btnOpenCounter, &QPushButton::clicked, this, [this] { btnOpenCounterClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // The filter sees key presses before the widgets do, so Enter and Escape get the meaning given
  // in eventFilter.
  for (QWidget* w : {static_cast<QWidget*>(edOpenCounterAmount), static_cast<QWidget*>(edNote), static_cast<QWidget*>(cbxPrint)})
    w->installEventFilter(this);
}

void TfrmOpenCtr::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  edOpenCounterAmount->setFocus();
}

bool TfrmOpenCtr::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return TBaseForm::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (key->key() == Qt::Key_Escape) {
    SetModalResult(mrCancel);
    return true;
  }
  if (watched == edOpenCounterAmount) {
    if (enter) {
      edNote->setFocus();
      return true;
    }
    const QString text = key->text();
    // Returning false hands the key on to the box. Arrows, Tab and control combinations carry no
    // printable text, so they must pass here or editing and navigation would stop working.
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
    // A character outside ASCII, or a key giving several characters, becomes '\0', which
    // AcceptsAmountKey refuses.
    const char typed = text.size() == 1 && text.at(0).unicode() < 128 ? char(text.at(0).unicode()) : '\0';
    // True swallows the key: with "1.5" in the box a second "." is dropped, while "7" goes
    // through.
    return !TOpenCtrController::AcceptsAmountKey(edOpenCounterAmount->text().toStdString(), typed);
  }
  if (watched == edNote && enter) {
    btnOpenCounterClick();
    return true;
  }
  if (watched == cbxPrint && enter) {
    cbxPrint->toggle();
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

void TfrmOpenCtr::btnOpenCounterClick() {
  try {
    // A false result means an opening is running or already done, so the dialog is left as it is.
    if (FController.Open(edOpenCounterAmount->text().toStdString(), edNote->text().toStdString()))
      SetModalResult(mrOk);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

bool TfrmOpenCtr::Execute(QWidget* owner, Currency& amount, bool& print) {
  amount = Currency();
  print = false;
  TfrmOpenCtr dialog(owner);
  if (dialog.ShowModal() != mrOk) return false;
  // Parses the same text with the same function as Open, so the caller gets the amount that was
  // passed to the counter.
  amount = TOpenCtrController::ParseAmount(dialog.edOpenCounterAmount->text().toStdString());
  print = dialog.cbxPrint->isChecked();
  return true;
}
