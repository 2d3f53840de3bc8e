/*
 * Builds the payment dialog and connects its widgets to the controller, which owns the amounts and
 * rules. Typed keys pass through the event filter and pad keys through PadKey; both edit the same
 * field, whose change signal leads to AmountEdited, the controller and then Refresh. FUpdating
 * marks changes made by the code itself, so that their signals do not run back into the
 * controller. Proceed can come from the button, the pad or Enter, and closing is decided in done,
 * where the controller may refuse.
 */
#include "SinglePaymentScreen.fm.h"

#include "PaymentService.h"
#include "PaymentViewText.h"
#include "ReferenceNumberDialog.fm.h"

#include <ImageResources.h>
#include <dmCheckout.ReferenceData.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The window is captured as owner for the terminal tender, the reference dialog and the finalising
// step, so these functions must not outlive it. The controller that holds them is owned by the
// window.
TSinglePaymentServices TfrmSinglePaymentScreen::ProgramServices(QWidget* ASelf) {
  TSinglePaymentServices s;
  s.PaymentMethods = [] { return TdmCheckout::GetPaymentMethod(); };
  s.IsTerminalPayment = [](const TPayment& method) { return TPaymentService::IsTerminalPayment(method); };
  s.ExecuteTerminalPayment = [ASelf](const TPayment& method, Currency amount, TTerminalPaymentResult& result,
                                     std::string& error) {
    return TPaymentService::ExecuteTerminalPayment(ASelf, method, amount, result, error);
  };
  s.ConfirmAcceptLessThanTotal = [] { return TPaymentService::ConfirmAcceptLessThanTotal(); };
  s.AskReference = [ASelf](const std::string& name, const std::string& preset, std::string& refNo) {
    return TfrmReferenceNumber::Execute(ASelf, name, preset, refNo);
  };
  s.FinalizeAndDispatch = FinalizePaymentOwnedBy(ASelf);
  s.PoleShowTotal = [](const std::string& currency, Currency total) {
    // Looked up at each call, so a pole display function that is not set is simply skipped.
    if (PaymentServices().PoleShowTotal) PaymentServices().PoleShowTotal(currency, total);
  };
  return s;
}

TfrmSinglePaymentScreen::TfrmSinglePaymentScreen(QWidget* AOwner, const std::string& ASalesNo, Currency ASubTotal,
                                                 const TPayment& APayment, TSinglePaymentMode AMode,
                                                 const TServicesMaker& AMakeServices)
    : QDialog(AOwner) {
  // The controller comes first, because the captions and values below are read from it.
  FController = std::make_unique<TSinglePaymentScreenController>(AMakeServices(this), ASalesNo, ASubTotal, APayment, AMode);
  const TSinglePaymentScreenController& c = *FController;
  setWindowTitle("Payment");
  auto* layout = new QVBoxLayout(this);

  auto* summary = new QGridLayout();
  // Stays blank until showEvent fills it in.
  lblSubTotalValue = PlainLabel("", this);
  lblRounding = PlainLabel(Q(c.RoundingCaption()), this);
  lblRoundingValue = PlainLabel(Q(c.Rounding().ToString(2)), this);
  lblPaymentUsed = PlainLabel(Q(c.PaymentName()), this);
  lblTotal = PlainLabel(QString("Total (%1)").arg(Q(c.DCurrency())), this);
  lblTotalValue = PlainLabel(Q(FormatPaymentAmount(c.Total())), this);
  summary->addWidget(PlainLabel("Sub Total", this), 0, 0);
  summary->addWidget(lblSubTotalValue, 0, 1);
  summary->addWidget(lblRounding, 1, 0);
  summary->addWidget(lblRoundingValue, 1, 1);
  summary->addWidget(PlainLabel("Payment", this), 2, 0);
  summary->addWidget(lblPaymentUsed, 2, 1);
  summary->addWidget(lblTotal, 3, 0);
  summary->addWidget(lblTotalValue, 3, 1);
  layout->addLayout(summary);

  auto* amount = new QGridLayout();
  lblCurrencyValue = PlainLabel(Q(c.Payment().Currency), this);
  lblRateValue = PlainLabel(Q(c.Payment().Rate.ToString(4)), this);
  edAmountPaidValue = new QLineEdit(this);
  edAmountPaidValue->setPlaceholderText("0.00");
  edAmountPaidValue->setAlignment(Qt::AlignRight);
  // The filter sees keys before the field does, which lets it refuse or replace characters.
  edAmountPaidValue->installEventFilter(this);
  lblLocalAmountPaid = PlainLabel(QString("Amount (%1)").arg(Q(c.DCurrency())), this);
  lblLocalAmountPaidValue = PlainLabel("", this);
  amount->addWidget(lblCurrencyValue, 0, 0);
  amount->addWidget(lblRateValue, 0, 1);
  amount->addWidget(edAmountPaidValue, 1, 0, 1, 2);
  amount->addWidget(lblLocalAmountPaid, 2, 0);
  amount->addWidget(lblLocalAmountPaidValue, 2, 1);
  layout->addLayout(amount);

  const TPaymentSummaryRows closing = AddPaymentSummaryRows(this, layout);
  pnlGainLoss = closing.GainLossPanel;
  lblGainLossValue = closing.GainLossValue;
  lblOutstandingValue = closing.OutstandingValue;
  cbxNoChange = closing.NoChange;

  // BuildPad creates btnOK, so it has to run before the connections below.
  layout->addWidget(BuildPad());
  auto* buttons = new QHBoxLayout();
  btnCancel = new QPushButton("Cancel", this);
  btnProceedPayment = new QPushButton("Proceed", this);
  btnProceedPayment->setDefault(true);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnProceedPayment);
  layout->addLayout(buttons);

  connect(edAmountPaidValue, &QLineEdit::textChanged, this, [this] { AmountEdited(); });
  connect(cbxNoChange, &QCheckBox::toggled, this, [this](bool on) {
    // Refresh also sets this box; without the check its change would come back here as if the user
    // had clicked.
    if (FUpdating) return;
    FController->SetNoChange(on);
    Refresh();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnProceedPayment, &QPushButton::clicked, this, &TfrmSinglePaymentScreen::ProceedPressed);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSinglePaymentScreen::ProceedPressed);

  // The controller already holds this text, so the change signal is muted and one Refresh fills
  // the remaining values.
  FUpdating = true;
  edAmountPaidValue->setText(Q(c.AmountText()));
  FUpdating = false;
  Refresh();
}

// Lays the twelve keys out in rows of three, with backspace, reset and OK in a fourth column.
// Index 10, the "00" key, lands in row 3, column 1.
QWidget* TfrmSinglePaymentScreen::BuildPad() {
  auto* pad = new QWidget(this);
  auto* grid = new QGridLayout(pad);
  const char* keys[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."};
  for (int i = 0; i < 12; ++i) {
    auto* key = new QPushButton(keys[i], pad);
    // "7" becomes "btn7"; the last two keys take fixed names.
    key->setObjectName(QString(i == 11 ? "btnDot" : i == 10 ? "btn00" : "btn%1").arg(keys[i]));
    // Without focus of their own, the keys leave the cursor and selection in the amount field,
    // where PadKey needs them.
    key->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(key, i / 3, i % 3);
    connect(key, &QPushButton::clicked, this, [this, text = QString(keys[i])] { PadKey(text); });
  }
  auto* backspace = new QPushButton(ImageIcon("CLEAR"), "", pad);
  backspace->setObjectName("btnBackspace");
  auto* reset = new QPushButton(ImageIcon("RESET_WHITE"), "", pad);
  reset->setObjectName("btnReset");
  btnOK = new QPushButton(ImageIcon("CHECK"), "", pad);
  btnOK->setObjectName("btnOK");
  for (QPushButton* b : {backspace, reset, btnOK}) b->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(backspace, 0, 3);
  grid->addWidget(reset, 1, 3);
  // Spans the last two rows of the fourth column.
  grid->addWidget(btnOK, 2, 3, 2, 1);
  connect(backspace, &QPushButton::clicked, this, [this] { PadKey("\b"); });
  connect(reset, &QPushButton::clicked, this, [this] {
    // The field is disabled after a completed tender; a reset then would change an amount already
    // charged.
    if (!edAmountPaidValue->isEnabled()) return;
    FController->ResetAmount();
    FUpdating = true;
    edAmountPaidValue->setText(Q(FController->AmountText()));
    FUpdating = false;
    Refresh();
    // With the preset selected, the next digit replaces it instead of being added to it.
    edAmountPaidValue->selectAll();
  });
  return pad;
}

// Edits the field as typing would, at the cursor and replacing a selection. The change signal then
// has AmountEdited clean the result: with implicit cents, "00" added to "0.05" gives "0.0500",
// which becomes "5.00".
void TfrmSinglePaymentScreen::PadKey(const QString& AText) {
  if (!edAmountPaidValue->isEnabled()) return;
  if (!edAmountPaidValue->hasFocus()) {
    edAmountPaidValue->setFocus();
    // A field that did not have focus continues at its end, with nothing selected.
    edAmountPaidValue->end(false);
  }
  if (AText == "\b") {
    edAmountPaidValue->backspace();
  } else if (AText == ".") {
    if (!edAmountPaidValue->text().contains('.')) edAmountPaidValue->insert(".");
  } else {
    edAmountPaidValue->insert(AText);
  }
}

// Sends the text to the controller and writes the cleaned form back. With implicit cents, "7"
// typed after "0.05" makes "0.057", shown as "0.57".
void TfrmSinglePaymentScreen::AmountEdited() {
  // The setText below emits the change signal again; this check ends that second round.
  if (FUpdating) return;
  const std::string cleaned = FController->SetAmountText(edAmountPaidValue->text().toStdString());
  FUpdating = true;
  // Text that is already clean is left alone, so the cursor keeps its place during edits in the
  // middle.
  if (edAmountPaidValue->text() != Q(cleaned)) {
    edAmountPaidValue->setText(Q(cleaned));
    if (edAmountPaidValue->hasFocus()) edAmountPaidValue->end(false);
  }
  FUpdating = false;
  Refresh();
}

// FUpdating is not set here, so a changed text reaches the controller through AmountEdited like
// typed input.
void TfrmSinglePaymentScreen::PresetAmount(const std::string& AText) {
  edAmountPaidValue->setText(Q(AText));
  edAmountPaidValue->end(false);
}

// Copies the controller's state to the widgets, except the amount text, which its callers handle.
// Call it after each change to the controller.
void TfrmSinglePaymentScreen::Refresh() {
  const TSinglePaymentScreenController& c = *FController;
  lblLocalAmountPaidValue->setText(Q(FormatPaymentAmount(c.LocalAmount())));
  // Setting the box can emit toggled, which would call SetNoChange and Refresh again.
  FUpdating = true;
  cbxNoChange->setEnabled(c.NoChangeEnabled());
  cbxNoChange->setChecked(c.NoChangeChecked());
  FUpdating = false;
  pnlGainLoss->setVisible(c.GainLossVisible());
  lblGainLossValue->setText(Q(c.GainLossText()));
  lblOutstandingValue->setText(Q(c.OutstandingText()));
  edAmountPaidValue->setEnabled(c.AmountEditable());
}

void TfrmSinglePaymentScreen::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  FController->Shown();
  lblSubTotalValue->setText(Q(FController->SubTotal().ToString(2)));
  edAmountPaidValue->setFocus();
}

bool TfrmSinglePaymentScreen::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == edAmountPaidValue && AEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // Enter is consumed here; passed on, it would also press the dialog's default button and start
    // Proceed a second time.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      ProceedPressed();
      return true;
    }
    const QString text = key->text();
    // Printable characters end here, whether accepted or not. Keys with no text or with a control
    // character, such as the arrows and Backspace, go on to the field; pasted text is cleaned
    // later in AmountEdited.
    if (text.size() == 1 && text[0].unicode() >= 0x20 && key->key() != Qt::Key_Escape) {
      char kept = 0;
      // Characters beyond ASCII become '\0', which is refused. A plain cast could cut them down to
      // a digit: U+0132 would turn into "2".
      const char typed = text[0].unicode() < 0x80 ? char(text[0].unicode()) : '\0';
      if (TSinglePaymentScreenController::AcceptAmountKey(typed, edAmountPaidValue->text().toStdString(), kept)) {
        // Inserts the kept character, so a typed comma appears as a point.
        edAmountPaidValue->insert(QString(QChar(kept)));
      }
      return true;
    }
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmSinglePaymentScreen::ProceedPressed() {
  const bool closing = FController->Proceed();
  // Needed even when Proceed fails: a tender may have completed before a later step refused, and
  // the amount field must then be locked.
  Refresh();
  if (closing) {
    // Set before accept, because accept calls done, which asks for this flag.
    FClosingOk = true;
    accept();
  }
}

// Cancel, Escape and the close box all come here; they are refused after a completed tender.
void TfrmSinglePaymentScreen::done(int AResult) {
  // An accepted result alone is not enough; the flag shows that Proceed really succeeded. When
  // refused, the dialog stays open.
  if (!FController->CanClose(FClosingOk && AResult == Accepted)) return;
  QDialog::done(AResult);
}

bool ShowSinglePaymentScreen(QWidget* AOwner, const std::string& ADocNo, Currency AAmount, const TPayment& AMethod,
                             const TProceedPaymentProc& AProceed) {
  TfrmSinglePaymentScreen screen(AOwner, ADocNo, AAmount, AMethod, TSinglePaymentMode::spmStandalone);
  // The handler is set before the dialog runs; the controller first uses it when Proceed finalises
  // the payment.
  screen.Controller().OnProceedPayment = AProceed;
  return screen.exec() == QDialog::Accepted;
}
