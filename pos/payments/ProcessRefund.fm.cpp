/*
 * Builds the refund window in code and keeps it in step with FController, which holds the lines,
 * the chosen method and the totals. Ticks, quantities, the method and the amount go to the
 * controller as they are edited, and the widgets are then rewritten from its state. Reason, remark
 * and reference number stay in their fields until Refund reads them. Refund has the controller
 * check the entries, hands the work to RunRefund and closes the window only when that reports a
 * saved refund. FFilling separates the grid's own rewriting from the cashier's edits.
 */
#include "ProcessRefund.fm.h"

#include "ProcessRefund.Data.h"
#include "RefundProcessedDialog.fm.h"

#include <AppSession.h>
#include <AppColor.h>
#include <PosDialogs.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Grid columns from left to right. The header labels in the constructor follow the same order, so
// a new column needs a label at the same place; colCount stays last because it serves as the
// number of columns.
enum TColumn { colTick, colItemCode, colItem, colBatch, colSerial, colBuyQty, colUnitPrice, colDisc, colPaid, colRefundQty,
               colTotalRefund, colCount };

// The English locale groups thousands, so 1234.5 is shown as "1,234.50". AmountEdited has to take
// the commas out again before it parses.
QString Money(Currency value) { return QLocale(QLocale::English).toString(value.ToDouble(), 'f', 2); }

// Leaves out the editable flag, so a double click cannot open an editor in the cell. The item
// belongs to nobody until setItem hands it to the table.
QTableWidgetItem* ReadOnly(const QString& text, bool right = false) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

// The controller is built from FBill, since `bill` has already been moved from at that point. This
// relies on FBill being declared before FController in the class.
TfrmProcessRefund::TfrmProcessRefund(QWidget* owner, TRefundBill bill, std::vector<TRefundLine> lines,
                                     std::vector<TRefundMethod> methods, std::vector<TRefundSourcePayment> sourcePayments,
                                     TProcessRefundServices services)
    : TBaseForm(owner), FBill(std::move(bill)), FController(FBill.Amount, FBill.DiscAmt, std::move(lines), std::move(methods)),
      FSourcePayments(std::move(sourcePayments)), FServices(std::move(services)) {
  setWindowTitle("Process Refund");
  // Only a caller that gave no confirmation of its own gets the dialog. The stored function
  // captures this window, so it must not be kept beyond the window's life.
  if (!FServices.ShowConfirmation)
    FServices.ShowConfirmation = [this](const std::string& docNo, const std::string& method, Currency total) {
      const auto print = FServices.PrintReceipt;
      // With automatic printing on, the receipt is printed inside this constructor, before the
      // setters below run. The number printed is LastDocNo at the moment of printing, not `docNo`.
      TfrmRefundProcessedDialog confirmation(
          this, [print] { if (print) print(TAppSession::LastDocNo); },
          TAppSession::AutoPrintReceipt);
      confirmation.SetInvoiceNo(docNo);
      confirmation.SetPaymentMethod(method);
      confirmation.SetTotalRefunded(total);
      confirmation.ShowModal();
    };
  resize(1100, 620);

  grdItems = new QTableWidget(0, colCount, this);
  grdItems->setHorizontalHeaderLabels({"", "Item Code", "Item", "Batch No.", "Serial No.", "Buy Qty", "Unit Price", "Disc",
                                       "Paid Price", "Refund Qty", "Total Refund"});
  grdItems->verticalHeader()->hide();
  grdItems->horizontalHeader()->setSectionResizeMode(colItem, QHeaderView::Stretch);
  grdItems->setColumnWidth(colTick, 32);
  for (int column : {colItemCode, colBatch, colSerial, colBuyQty, colUnitPrice, colDisc, colPaid, colRefundQty, colTotalRefund})
    grdItems->setColumnWidth(column, 90);

  cbxRefundReason = new QComboBox(this);
  cbxRefundReason->setPlaceholderText("Select a reason");
  for (const std::string& reason : TProcessRefundController::Reasons()) cbxRefundReason->addItem(QString::fromStdString(reason));
  // No reason is preselected: CheckRefund receives index -1 until the cashier picks one.
  cbxRefundReason->setCurrentIndex(-1);
  edReason = new QLineEdit(this);
  edReason->setPlaceholderText("Enter reason");
  edReason->hide();
  cbxRefundMethod = new QComboBox(this);
  // Entries stand in the order of Methods(), because ChooseMethod is given the plain list index.
  // The change handler is connected further down, so filling the list does not call it.
  for (const TRefundMethod& method : FController.Methods())
    cbxRefundMethod->addItem(QString::fromStdString(method.Description), QString::fromStdString(method.Code));
  edRemark = new QLineEdit(this);
  edReferNo = new QLineEdit(this);

  lblItemsSelected = new QLabel(this);
  lblSubtotal = new QLabel(this);
  lblBillDiscount = new QLabel(this);
  lblRounding = new QLabel(this);
  lblLocalTotal = new QLabel(this);
  lblCurrencyRate = new QLabel(this);
  lblValueConvert = new QLabel(this);
  edRefundingAmt = new QLineEdit(this);
  edRefundingAmt->setPlaceholderText("To refund");
  edRefundingAmt->setAlignment(Qt::AlignRight);
  btnCancel = new QPushButton("Cancel", this);
  btnRefund = new QPushButton("Refund [Space]", this);
  SetButtonColors(btnRefund, TAppColor::Primary, TAppColor::OnPrimary);
  // Enter in a dialog's line edit presses an auto-default button, so ending the amount with Enter
  // could otherwise refund or cancel.
  for (QPushButton* button : {btnCancel, btnRefund}) button->setAutoDefault(false);

  auto* entry = new QFormLayout;
  auto* reason = new QVBoxLayout;
  reason->addWidget(cbxRefundReason);
  reason->addWidget(edReason);
  entry->addRow("Refund Reason", reason);
  entry->addRow("Refund Method", cbxRefundMethod);
  entry->addRow("Remark", edRemark);
  entry->addRow("Refer No", edReferNo);
  auto* summary = new QFormLayout;
  summary->addRow(new QLabel("Refunding Amount", this));
  summary->addRow("Items Selected", lblItemsSelected);
  summary->addRow("Subtotal", lblSubtotal);
  summary->addRow("Bill Discount", lblBillDiscount);
  summary->addRow("Rounding Adjustment", lblRounding);
  summary->addRow("Local Total", lblLocalTotal);
  summary->addRow(lblCurrencyRate, lblValueConvert);
  summary->addRow(edRefundingAmt);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(entry, 1);
  bottom->addLayout(summary, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnRefund);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grdItems, 1);
  layout->addLayout(bottom);
  layout->addLayout(buttons);

  // The free text belongs to the last entry of Reasons(), so a new reason has to be added before
  // that one. With 5 reasons, index 4 shows the field. Hiding it does not clear it.
  connect(cbxRefundReason, &QComboBox::currentIndexChanged, this,
          [this](int index) { edReason->setVisible(index == int(TProcessRefundController::Reasons().size()) - 1); });
  connect(cbxRefundMethod, &QComboBox::currentIndexChanged, this, [this](int index) {
    FController.ChooseMethod(index);
    ShowTotals();
  });
  // The table raises itemChanged for changes made by code as well. Without the FFilling test,
  // FillGrid would call itself again through the ticks it sets.
  connect(grdItems, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (FFilling || item->column() != colTick) return;
    FController.SetSelected(std::size_t(item->row()), item->checkState() == Qt::Checked);
    // Replaces the items of the grid, including the one that raised this signal, so `item` must
    // not be used after this call.
    FillGrid();
  });
  connect(edRefundingAmt, &QLineEdit::editingFinished, this, [this] { AmountEdited(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnRefund, &QPushButton::clicked, this, [this] { Refund(); });
  FillGrid();
  // The filter sits on the application because one on the window would not see keys sent to its
  // child controls. It is installed last, when the fields that eventFilter compares with exist.
  qApp->installEventFilter(this);
}

// Chooses where the lines come from by AutoKey. For a local bill `sourceItems` is ignored; for one
// with key 0 those lines are taken over and the quantities of earlier refunds, looked up by
// document number, are applied here.
std::unique_ptr<TfrmProcessRefund> TfrmProcessRefund::ForBill(QWidget* owner, const TRefundBill& bill,
                                                              std::vector<TRefundLine> sourceItems,
                                                              std::vector<TRefundSourcePayment> sourcePayments,
                                                              TProcessRefundServices services) {
  std::vector<TRefundLine> lines;
  if (bill.AutoKey != 0) {
    lines = LoadRefundLines(bill.AutoKey, bill.DocNo);
  } else {
    lines = std::move(sourceItems);
    ApplyEarlierRefunds(lines, ReturnedByRefunds(bill.DocNo));
  }
  return std::make_unique<TfrmProcessRefund>(owner, bill, std::move(lines), LoadRefundMethods(), std::move(sourcePayments),
                                             std::move(services));
}

// Rewrites the whole grid from the controller, then the totals. Row numbers equal line indexes,
// and the tick and quantity handlers depend on that.
void TfrmProcessRefund::FillGrid() {
  FFilling = true;
  const auto& lines = FController.Lines();
  grdItems->setRowCount(int(lines.size()));
  for (int row = 0; row < int(lines.size()); ++row) {
    const TRefundLine& line = lines[std::size_t(row)];
    // A new item is made on each fill; setItem deletes the one it replaces.
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    tick->setCheckState(line.Selected ? Qt::Checked : Qt::Unchecked);
    grdItems->setItem(row, colTick, tick);
    grdItems->setItem(row, colItemCode, ReadOnly(QString::fromStdString(line.ItemCode)));
    grdItems->setItem(row, colItem, ReadOnly(QString::fromStdString(line.ItemDesc)));
    grdItems->setItem(row, colBatch, ReadOnly(QString::fromStdString(line.BatchNo.value_or(""))));
    grdItems->setItem(row, colSerial, ReadOnly(QString::fromStdString(line.SerialNumber.value_or(""))));
    grdItems->setItem(row, colBuyQty, ReadOnly(QString::fromStdString(line.Qty.ToString()), true));
    grdItems->setItem(row, colUnitPrice, ReadOnly(Money(line.UnitPrice), true));
    // A missing discount and a zero discount both leave the cell blank.
    grdItems->setItem(row, colDisc,
                      ReadOnly(line.DiscAmt && !line.DiscAmt->IsZero() ? Money(*line.DiscAmt) : QString(), true));
    grdItems->setItem(row, colPaid, ReadOnly(Money(line.FinalPrice), true));
    grdItems->setItem(row, colTotalRefund, ReadOnly(line.ItemTotalRefund ? Money(*line.ItemTotalRefund) : QString(), true));
    // The spin box is made once per row and then reused. A quantity change calls FillGrid from the
    // box's own signal, and replacing the box there would delete it while it is still at work and
    // take the focus from the cashier.
    auto* qty = qobject_cast<QSpinBox*>(grdItems->cellWidget(row, colRefundQty));
    if (!qty) {
      qty = new QSpinBox(grdItems);
      qty->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
      grdItems->setCellWidget(row, colRefundQty, qty);
      connect(qty, &QSpinBox::valueChanged, this, [this, row](int value) {
        if (FFilling) return;
        FController.SetRefundQty(std::size_t(row), value);
        FillGrid();
      });
    }
    // Setting the range can change the value, and neither step may reach the controller as an
    // edit.
    const QSignalBlocker blocker(qty);
    // The range comes before the value, because setValue clamps to the current range: a quantity
    // of 120 in a new box, whose default maximum is 99, would become 99. A negative maximum is
    // treated as 0, which leaves 0 as the only choice.
    qty->setRange(0, std::max(line.MaxRefundQty, 0));
    qty->setValue(line.RefundQty);
  }
  FFilling = false;
  ShowTotals();
}

// Copies the controller's totals to the labels and the amount field. Setting the field's text by
// code does not raise editingFinished, so this never leads back into AmountEdited.
void TfrmProcessRefund::ShowTotals() {
  const TRefundTotals& totals = FController.Totals();
  lblItemsSelected->setText(QString::number(totals.ItemsSelected));
  lblSubtotal->setText(Money(totals.Subtotal));
  lblBillDiscount->setText(Money(totals.DiscountShare));
  lblRounding->setText(Money(totals.Rounding));
  lblLocalTotal->setText(Money(totals.LocalTotal));
  lblCurrencyRate->setText(QString::fromStdString(FController.RateText()));
  // Unlike Money, this writes no thousands separators: 1234.5 becomes "1234.50".
  lblValueConvert->setText(QString::number(totals.ConvertedTotal.ToDouble(), 'f', 2));
  edRefundingAmt->setText(Money(FController.RefundAmount()));
}

// Offers the typed amount to the controller, which answers with an empty text or the reason for
// refusing it. Text that is no number gets its message here and never reaches the controller.
void TfrmProcessRefund::AmountEdited() {
  Currency typed;
  QString text = edRefundingAmt->text();
  text.remove(',');
  std::string refusal;
  if (!Currency::TryParse(text.toStdString(), typed))
    refusal = "The value must be negative";
  else
    refusal = FController.SetRefundAmount(typed);
  // The field goes back to the controller's amount before the message appears. The message box
  // takes the focus, and should the field report the end of editing again, it no longer holds the
  // refused text.
  edRefundingAmt->setText(Money(FController.RefundAmount()));
  if (!refusal.empty()) PosMessageDlg(refusal, mtError, mbOK);
}

// Runs for the button and the space bar alike. A refusal or an unsaved refund leaves the window
// open with the entries in place.
void TfrmProcessRefund::Refund() {
  const std::string reasonText = edReason->text().toStdString();
  const std::string refusal = FController.CheckRefund(cbxRefundReason->currentIndex(), reasonText);
  if (!refusal.empty()) {
    PosMessageDlg(refusal, mtWarning, mbOK);
    return;
  }
  // ReasonText is asked only after CheckRefund has accepted the same index and text.
  TRefundEntry entry{.Reason = TProcessRefundController::ReasonText(cbxRefundReason->currentIndex(), reasonText),
                     .Remark = edRemark->text().toStdString(),
                     .ReferNo = edReferNo->text().toStdString()};
  const bool saved = RunRefund(FBill, FController, entry, FSourcePayments, FServices);
  // The number held in `entry` after the run goes back to the field even when nothing was saved,
  // so the next press starts from it.
  edReferNo->setText(QString::fromStdString(entry.ReferNo));
  if (saved) SetModalResult(mrOk);
}

// Space refunds wherever the focus is in the window, before the focused control (a tick box, a
// spin box) takes it, except while a reason or remark is typed.
bool TfrmProcessRefund::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The application filter also sees objects that are not widgets, for which the cast gives
    // null. isAncestorOf is false for widgets in another window, so a space pressed in a message
    // box or the confirmation does not refund again. Space with Shift or another modifier passes
    // through.
    if (widget && (widget == this || isAncestorOf(widget)) && key->key() == Qt::Key_Space &&
        key->modifiers() == Qt::NoModifier && widget != edReason && widget != edRemark) {
      Refund();
      // Ends the key press here, so a focused tick box does not also toggle.
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}
