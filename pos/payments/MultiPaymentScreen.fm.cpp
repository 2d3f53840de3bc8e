/*
 * Builds the split payment window and connects it to its controller, which holds all amounts and
 * lines. ProgramServices supplies the controller with the real dialogs, terminal void, finalizing
 * and pole display. Clicks on methods and rows call the controller and pass its answer to Act,
 * which closes the window or rebuilds the rows and refreshes the figures. Closing runs through
 * done(), where the controller can refuse it.
 */
#include "MultiPaymentScreen.fm.h"

#include "PaymentService.h"
#include "PaymentViewText.h"
#include "SinglePaymentScreen.fm.h"
#include "TerminalLineVoid.h"

#include <ImageResources.h>
#include <LoadingDialog.fm.h>
#include <ShortcutFilter.h>
#include <UserAuthorization.h>
#include <dmCheckout.ReferenceData.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <future>

namespace {

// Runs the void on a worker thread while the busy window stays responsive.
bool VoidUnderBusyWindow(QWidget* owner, const TPayment& line, std::string& error) {
  // Shown before the worker starts, so the window is up for the whole call.
  TfrmLoading busy(owner, "PAYMENT_PROCESSING", "Voiding the payment...");
  busy.Show();
  // The worker gets its own copy of the line and returns its text by value, so it shares no data
  // with the waiting thread.
  auto voiding = std::async(std::launch::async, [line] {
    std::string text;
    const bool ok = VoidTerminalLine(line, text);
    return std::pair{ok, text};
  });
  // Wakes every 50 ms to let the windows repaint. User input is held back, otherwise a click could
  // start another action on the lines while the void is still running.
  while (voiding.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // Rethrows here whatever the worker threw, in which case the caller's error text is left
  // unchanged.
  const auto [ok, text] = voiding.get();
  error = text;
  return ok;
}

}  // namespace

// The lambdas keep ASelf as a plain pointer. That holds because the window owns the controller and
// the controller owns these services. The constructor calls this while the window is still being
// built, so the services the controller uses at once, the method list and the pole display, must
// not touch ASelf.
TMultiPaymentServices TfrmMultiPaymentScreen::ProgramServices(QWidget* ASelf) {
  TMultiPaymentServices s;
  s.PaymentMethods = [] { return TdmCheckout::GetPaymentMethod(); };
  s.IsTerminalPayment = [](const TPayment& method) { return TPaymentService::IsTerminalPayment(method); };
  s.OpenLine = [ASelf](const std::string& salesNo, const TPayment& method, Currency subTotal, bool editing, const TProceedPaymentProc& proceed) {
    TfrmSinglePaymentScreen screen(ASelf, salesNo, subTotal, method, TSinglePaymentMode::spmEmbedded);
    // Has to be set before exec(), since the embedded screen may save the whole payment itself.
    screen.Controller().OnProceedPayment = proceed;
    if (editing) screen.PresetAmount(method.Amount.ToString(2));
    TPaymentLineResult result;
    // The results are read after exec() returns, while the screen object still exists. The line is
    // taken only after OK; otherwise it stays default and the controller ignores it.
    result.Ok = screen.exec() == QDialog::Accepted;
    result.DirectProceed = screen.Controller().DirectProceed();
    if (result.Ok) result.Line = screen.Controller().CompletedPayment();
    return result;
  };
  s.RequestAuthorization = [](const std::string& right) { return RequestAuthorization(right); };
  s.VoidTerminalLine = [ASelf](const TPayment& line, std::string& error) {
    return VoidUnderBusyWindow(ASelf, line, error);
  };
  s.FinalizeAndDispatch = FinalizePaymentOwnedBy(ASelf);
  s.PoleShowTotal = [](const std::string& currency, Currency total) {
    if (PaymentServices().PoleShowTotal) PaymentServices().PoleShowTotal(currency, total);
  };
  return s;
}

TfrmMultiPaymentScreen::TfrmMultiPaymentScreen(QWidget* AOwner, const std::string& ASalesNo, Currency ASubTotal,
                                               const TServicesMaker& AMakeServices)
    : QDialog(AOwner) {
  // Comes before the widgets because the method buttons and currency captions are read from the
  // controller, whose constructor has already loaded the methods and worked out the figures.
  FController = std::make_unique<TMultiPaymentScreenController>(AMakeServices(this), ASalesNo, ASubTotal);
  const TMultiPaymentScreenController& c = *FController;
  setWindowTitle("Payment");
  auto* layout = new QHBoxLayout(this);

  pnlPaymentTypeButton = new QWidget(this);
  auto* methods = new QVBoxLayout(pnlPaymentTypeButton);
  for (const TPayment& method : c.Methods()) {
    auto* button = new QPushButton(pnlPaymentTypeButton);
    button->setToolTip(Q(method.Code));
    button->setMinimumHeight(48);
    // A method with a logo shows only the picture; its code stays readable in the tooltip. Without
    // a logo the name is shown, or the code when the name is empty.
    if (!method.Logo.empty()) {
      QPixmap logo;
      logo.loadFromData(reinterpret_cast<const uchar*>(method.Logo.data()), uint(method.Logo.size()));
      button->setIcon(QIcon(logo));
      button->setIconSize(QSize(160, 40));
    } else {
      button->setText(Q(method.Name.empty() ? method.Code : method.Name));
    }
    connect(button, &QPushButton::clicked, this, [this, code = method.Code] { Act(FController->MethodClicked(code)); });
    if (method.ShortcutActive) {
      // The shortcut clicks the button instead of calling the controller, so key and mouse take
      // the same path and a disabled button blocks both.
      TShortcutFilter::Instance().Add(this, TextToShortCut(method.ShortcutKey), [button] {
        if (button->isEnabled()) button->click();
      });
    }
    methods->addWidget(button);
    FButtonMap[method.Code] = button;
  }
  methods->addStretch();
  layout->addWidget(pnlPaymentTypeButton);

  auto* right = new QVBoxLayout();
  auto* summary = new QGridLayout();
  lblSubTotalValue = PlainLabel("", this);
  lblRounding = PlainLabel("", this);
  lblRoundingValue = PlainLabel("", this);
  lblTotal = PlainLabel(QString("Total (%1)").arg(Q(c.DCurrency())), this);
  lblTotalValue = PlainLabel("", this);
  summary->addWidget(PlainLabel("Sub Total", this), 0, 0);
  summary->addWidget(lblSubTotalValue, 0, 1);
  summary->addWidget(lblRounding, 1, 0);
  summary->addWidget(lblRoundingValue, 1, 1);
  summary->addWidget(lblTotal, 2, 0);
  summary->addWidget(lblTotalValue, 2, 1);
  right->addLayout(summary);

  lblAmtMyr = PlainLabel(QString("Amount (%1)").arg(Q(c.DCurrency())), this);
  lblAmtMyr->setAlignment(Qt::AlignRight);
  right->addWidget(lblAmtMyr);
  sbPaymentDetails = new QScrollArea(this);
  sbPaymentDetails->setWidgetResizable(true);
  pnlRowContainer = new QWidget();
  FRows = new QVBoxLayout(pnlRowContainer);
  // This stretch stays the last item of the layout and keeps the rows at the top; RebuildRows
  // relies on it being there.
  FRows->addStretch();
  sbPaymentDetails->setWidget(pnlRowContainer);
  right->addWidget(sbPaymentDetails, 1);

  const TPaymentSummaryRows closing = AddPaymentSummaryRows(this, right);
  pnlGainLoss = closing.GainLossPanel;
  lblGainLossValue = closing.GainLossValue;
  lblOutstandingValue = closing.OutstandingValue;
  cbxNoChange = closing.NoChange;
  auto* buttons = new QHBoxLayout();
  btnCancel = new QPushButton("Cancel", this);
  btnProceedPayment = new QPushButton("Complete Payment", this);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnProceedPayment);
  right->addLayout(buttons);
  layout->addLayout(right, 1);

  connect(cbxNoChange, &QCheckBox::toggled, this, [this](bool on) {
    // Refresh sets the box from the controller, and that also raises this signal; only a change by
    // the user may reach SetNoChange.
    if (FUpdating) return;
    FController->SetNoChange(on);
    Refresh();
  });
  // reject() ends in done(), so Cancel is subject to the same CanClose check as the other ways
  // out.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnProceedPayment, &QPushButton::clicked, this, [this] {
    // When the payment is refused or fails, the window stays open with its lines unchanged.
    if (FController->CompletePayment()) Act(TMultiPaymentScreenController::TAction::CloseOk);
  });
  Refresh();
}

void TfrmMultiPaymentScreen::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // Written only here, because the sub total is fixed when the controller is created.
  lblSubTotalValue->setText(Q(FController->SubTotal().ToString(2)));
  FController->Shown();
  Refresh();
}

void TfrmMultiPaymentScreen::Act(TMultiPaymentScreenController::TAction AAction) {
  if (AAction == TMultiPaymentScreenController::TAction::CloseOk) {
    // Must be set before accept(), which calls done(), where the flag is read.
    FClosingOk = true;
    accept();
    return;
  }
  if (AAction == TMultiPaymentScreenController::TAction::LinesChanged) RebuildRows();
  // Runs for None as well, so the widgets match the controller after a cancelled or refused
  // action.
  Refresh();
}

// One row per line; a row's tag (its "tag" property) is its line's index.
void TfrmMultiPaymentScreen::RebuildRows() {
  // Takes items from the front until only the closing stretch is left.
  while (FRows->count() > 1) {
    QLayoutItem* item = FRows->takeAt(0);
    // Deletion is deferred because the rebuild may have been started by a button of this very row,
    // whose click handler is still running. The layout item is a separate object that takeAt()
    // hands over, so it is deleted at once.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const std::vector<TPayment>& lines = FController->Lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TPayment& line = lines[i];
    auto* row = new QWidget(pnlRowContainer);
    // Indexes shift when a line goes: after deleting the first of three, the former second line
    // has index 0. Making all rows anew after a change keeps tags and lines in step.
    row->setProperty("tag", int(i));
    row->setToolTip(Q(line.Code));
    auto* cells = new QHBoxLayout(row);
    auto* type = PlainLabel(Q(line.Name.empty() ? line.Code : line.Name), row);
    QFont bold = type->font();
    bold.setBold(true);
    type->setFont(bold);
    cells->addWidget(type);
    auto* cur = PlainLabel(Q(line.Currency), row);
    cur->setToolTip(Q(line.Rate.ToString(4)));
    cells->addWidget(cur);
    // A currency code of "----" hides the rate next to the currency; the tooltip above still
    // carries it.
    if (line.CurrencyCode != "----") cells->addWidget(PlainLabel(Q("@ " + line.Rate.ToString(4)), row));
    auto* pay = new QLineEdit(Q(line.Amount.ToString(2)), row);
    pay->setObjectName("edtPay");
    pay->setEnabled(false);
    pay->setAlignment(Qt::AlignRight);
    pay->setPlaceholderText("0.00");
    cells->addWidget(pay);
    auto* amt = PlainLabel(Q(line.AmountInMYR.ToString(2)), row);
    amt->setObjectName("lblAmt");
    cells->addWidget(amt);
    // The picture comes with the program's shell; without it the button reads "Delete".
    auto* remove = ImageExists("DELETE_RED") ? new QPushButton(ImageIcon("DELETE_RED"), "", row)
                                             : new QPushButton("Delete", row);
    remove->setObjectName("btnDelete");
    auto* edit = new QPushButton(ImageIcon("EDIT_CTRMGMT"), "", row);
    edit->setObjectName("btnEdit");
    cells->addWidget(remove);
    cells->addWidget(edit);
    connect(remove, &QPushButton::clicked, this, [this, row] { Act(FController->DeleteLine(row->property("tag").toInt())); });
    connect(edit, &QPushButton::clicked, this, [this, row] { Act(FController->EditLine(row->property("tag").toInt())); });
    // Inserts before the stretch: with two rows present the count is 3, so the new row goes to
    // position 2.
    FRows->insertWidget(FRows->count() - 1, row);
    sbPaymentDetails->ensureWidgetVisible(row);
  }
}

void TfrmMultiPaymentScreen::Refresh() {
  const TMultiPaymentScreenController& c = *FController;
  lblRounding->setText(Q(c.RoundingCaption()));
  lblRoundingValue->setText(Q(c.Rounding().ToString(2)));
  lblTotalValue->setText(Q(FormatPaymentAmount(c.Total())));
  // setChecked() emits toggled when the state changes; without the flag the handler would call
  // SetNoChange and enter Refresh again.
  FUpdating = true;
  cbxNoChange->setEnabled(c.NoChangeEnabled());
  cbxNoChange->setChecked(c.NoChangeChecked());
  FUpdating = false;
  pnlGainLoss->setVisible(c.GainLossVisible());
  lblGainLossValue->setText(Q(c.GainLossText()));
  lblOutstandingValue->setText(Q(c.OutstandingText()));
  // Disabled while lines exist, in line with CanClose, which would refuse the cancel anyway.
  btnCancel->setEnabled(c.CancelEnabled());
}

void TfrmMultiPaymentScreen::done(int AResult) {
  // Returning without the base call keeps the dialog open. Only an accept that came through Act
  // counts as OK; any other result is refused while payment lines exist.
  if (!FController->CanClose(FClosingOk && AResult == Accepted)) return;
  QDialog::done(AResult);
}

bool ShowMultiPaymentScreen(QWidget* AOwner, const std::string& ADocNo, Currency AAmount,
                            const TProceedPaymentProc& AProceed) {
  TfrmMultiPaymentScreen screen(AOwner, ADocNo, AAmount);
  // Set after construction but before exec(), as the controller first needs it when a line is
  // opened or the payment completed.
  screen.Controller().OnProceedPayment = AProceed;
  return screen.exec() == QDialog::Accepted;
}
