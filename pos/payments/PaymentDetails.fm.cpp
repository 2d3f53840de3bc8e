/*
 * Builds a frameless dialog in which the method and the reference each have a label for reading
 * and an input for editing. Button presses and combo box changes go to the controller first; then
 * ShowValues copies its texts into the labels and SetEditMode swaps labels and inputs. FInitialize
 * mutes the combo box's handler while the code itself sets the text.
 */
#include "PaymentDetails.fm.h"

#include "PaymentViewText.h"

#include <ImageResources.h>
#include <PosDialogs.h>
#include <UserAuthorization.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// The constructor's default for AServices. A caller that passes its own set runs the same window
// without these database and access-right functions.
TPaymentDetailsServices TfrmPaymentDetails::ProgramServices() {
  TPaymentDetailsServices s;
  s.LoadMethods = TdmPaymentDetails::LoadMethods;
  s.SavePayment = TdmPaymentDetails::SavePayment;
  s.CheckAccessRight = [](const std::string& right) { return CheckAccessRight(right); };
  return s;
}

TfrmPaymentDetails::TfrmPaymentDetails(QWidget* AOwner, const TSalesPayment& ASalesPayment, bool AIsPosted,
                                       bool AIsAPI, std::int64_t ACounterID, TPaymentDetailsServices AServices)
    : QDialog(AOwner),
      FController(std::make_unique<TPaymentDetailsController>(std::move(AServices), ASalesPayment, AIsPosted, AIsAPI,
                                                              ACounterID)) {
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout();
  auto* picture = new QLabel(this);
  LoadImageResource(picture, "PAYMENT");
  header->addWidget(picture);
  header->addWidget(PlainLabel("Payment Details", this), 1);
  pnlEditButton = new QPushButton(ImageIcon("EDIT_CTRMGMT"), "", this);
  header->addWidget(pnlEditButton);
  layout->addLayout(header);

  auto* grid = new QGridLayout();
  lblValueMethod = PlainLabel("", this);
  cbxPaymentMethod = new QComboBox(this);
  lblValueRate = PlainLabel("", this);
  lblValueAmt = PlainLabel("", this);
  lblValueReferNo = PlainLabel("", this);
  edtReferNo = new QLineEdit(this);
  grid->addWidget(PlainLabel("Method", this), 0, 0);
  // Label and combo box share cell (0, 1), as label and line edit share (3, 1) below. SetEditMode
  // shows one of each pair, so the grid keeps its shape.
  grid->addWidget(lblValueMethod, 0, 1);
  grid->addWidget(cbxPaymentMethod, 0, 1);
  grid->addWidget(PlainLabel("Rate", this), 1, 0);
  grid->addWidget(lblValueRate, 1, 1);
  grid->addWidget(PlainLabel("Amount", this), 2, 0);
  grid->addWidget(lblValueAmt, 2, 1);
  grid->addWidget(PlainLabel("Refer No.", this), 3, 0);
  grid->addWidget(lblValueReferNo, 3, 1);
  grid->addWidget(edtReferNo, 3, 1);
  layout->addLayout(grid);

  btnOK = new QPushButton("OK", this);
  pnlButtons = new QWidget(this);
  auto* buttons = new QHBoxLayout(pnlButtons);
  btnCancel = new QPushButton("Cancel", pnlButtons);
  btnSave = new QPushButton("Save", pnlButtons);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSave);
  layout->addWidget(btnOK);
  layout->addWidget(pnlButtons);

  TPaymentDetailsController& c = *FController;
  // Load comes first: the combo box items and the values read below are the ones it prepares.
  c.Load();
  FInitialize = true;
  for (const std::string& item : c.ComboItems()) cbxPaymentMethod->addItem(Q(item));
  cbxPaymentMethod->setCurrentText(Q(c.ComboText()));
  FInitialize = false;
  pnlEditButton->setVisible(c.EditPictureVisible());
  SetEditMode(false);
  ShowValues();

  connect(pnlEditButton, &QPushButton::clicked, this, [this] {
    if (FController->BeginEdit()) SetEditMode(true);
  });
  connect(cbxPaymentMethod, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (FInitialize) return;
    FController->ChooseMethod(text.toStdString());
    ShowValues();
  });
  // The first reset runs muted, so dropping the cashier's pick is not reported as a new choice.
  // The second takes the text the controller holds after CancelEdit. Qt emits currentTextChanged
  // only on a real change, so it stays silent when that text is the same and otherwise passes
  // through ChooseMethod.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FInitialize = true;
    cbxPaymentMethod->setCurrentText(Q(FController->ComboText()));
    FInitialize = false;
    FController->CancelEdit();
    cbxPaymentMethod->setCurrentText(Q(FController->ComboText()));
    ShowValues();
    SetEditMode(false);
  });
  connect(btnSave, &QPushButton::clicked, this, [this] {
    try {
      FController->Save(edtReferNo->text().toStdString(), cbxPaymentMethod->currentText().toStdString());
    } catch (const std::exception& e) {
      // Returning here skips both refreshes, so the inputs stay open with what was typed.
      PosMessageDlg(e.what(), mtError, mbOK);
      return;
    }
    ShowValues();
    // The controller decides the mode: when Editing() is still true after Save returned, the
    // inputs stay open.
    SetEditMode(FController->Editing());
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { done(FController->OkMeansChanged() ? Accepted : Rejected); });
}

void TfrmPaymentDetails::ShowValues() {
  const TPaymentDetailsController& c = *FController;
  lblValueMethod->setText(Q(c.MethodText()));
  lblValueRate->setText(Q(c.RateText()));
  lblValueAmt->setText(Q(c.AmountText()));
  lblValueReferNo->setText(Q(c.RefText()));
}

void TfrmPaymentDetails::SetEditMode(bool AOn) {
  // The input is filled from the label, not from the controller, so ShowValues has to run before
  // edit mode is switched on. Text left from a cancelled edit is overwritten here.
  if (AOn) edtReferNo->setText(lblValueReferNo->text());
  lblValueReferNo->setVisible(!AOn);
  lblValueMethod->setVisible(!AOn);
  edtReferNo->setVisible(AOn);
  cbxPaymentMethod->setVisible(AOn);
  btnOK->setVisible(!AOn);
  pnlButtons->setVisible(AOn);
}
