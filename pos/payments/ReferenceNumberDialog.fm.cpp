/*
 * Runs a small modal box that returns a payment reference. Key presses in the edit pass through
 * eventFilter, which inserts the permitted characters itself in upper case. FRefNo holds the
 * trimmed result; it changes only in SetrefNo and Confirm, so typing alone does not alter it.
 */
#include "ReferenceNumberDialog.fm.h"

#include <GeneralHelpers.h>
#include <PosDialogs.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>

TfrmReferenceNumber::TfrmReferenceNumber(QWidget* AOwner) : QDialog(AOwner) {
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  lblRefNoRequest = new QLabel("Enter the Reference Number for: ", this);
  lblRefNoRequest->setTextFormat(Qt::PlainText);
  edtRefNo = new QLineEdit(this);
  edtRefNo->installEventFilter(this);
  btnClear = new QPushButton("Clear", this);
  btnYes = new QPushButton("Yes", this);
  btnYes->setDefault(true);
  layout->addWidget(lblRefNoRequest);
  layout->addWidget(edtRefNo);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnClear);
  buttons->addWidget(btnYes);
  layout->addLayout(buttons);
  connect(btnClear, &QPushButton::clicked, edtRefNo, &QLineEdit::clear);
  connect(btnYes, &QPushButton::clicked, this, &TfrmReferenceNumber::Confirm);
}

bool TfrmReferenceNumber::Execute(QWidget* AOwner, const std::string& AMethodName, const std::string& APreset,
                                  std::string& ARefNo) {
  TfrmReferenceNumber dialog(AOwner);
  dialog.lblRefNoRequest->setText(dialog.lblRefNoRequest->text() + QString::fromStdString(AMethodName));
  dialog.SetrefNo(APreset);
  const bool ok = dialog.exec() == QDialog::Accepted;
  // The preset is in FRefNo from the start, so it must not be returned when the box was closed
  // without Yes.
  ARefNo = ok ? dialog.RefNo() : std::string();
  return ok;
}

void TfrmReferenceNumber::SetrefNo(const std::string& ARefNo) {
  FRefNo = TrimText(ARefNo);
  edtRefNo->setText(QString::fromStdString(FRefNo));
}

// 'a' gives 'A' and true; '_' gives false, though AKept is written then too. The casts matter
// because toupper and isdigit are undefined for negative char values.
bool TfrmReferenceNumber::FilterKey(char AKey, char& AKept) {
  AKept = char(std::toupper(static_cast<unsigned char>(AKey)));
  return AKept == '\b' || AKept == '-' || AKept == '/' || std::isdigit(static_cast<unsigned char>(AKept)) ||
         (AKept >= 'A' && AKept <= 'Z');
}

bool TfrmReferenceNumber::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == edtRefNo && AEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    const QString text = key->text();
    // Printable ASCII is handled here in full and never reaches the edit as a key. Backspace and
    // Enter carry codes below 0x20 and go on to the usual handling.
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7f) {
      char kept = 0;
      if (FilterKey(char(text[0].unicode()), kept)) edtRefNo->insert(QString(QChar(kept)));
      return true;
    }
    if (text.size() == 1 && text[0].unicode() >= 0x7f) return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

// Blank input keeps the box open and leaves FRefNo unchanged.
void TfrmReferenceNumber::Confirm() {
  const std::string text = TrimText(edtRefNo->text().toStdString());
  if (text.empty()) {
    PosMessageDlg("Please enter a reference number.", mtError, mbOK);
    edtRefNo->setFocus();
    return;
  }
  FRefNo = text;
  accept();
}
