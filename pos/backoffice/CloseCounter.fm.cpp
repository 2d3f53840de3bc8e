/*
 * Builds the close dialog and connects its widgets to the controller, which holds the summary, the
 * mask flag and the e-mail state. Showing the form loads the summary and binds the grid straight
 * to that data set, so there is no second copy to keep in step. The cell, footer and colour hooks
 * ask the controller about the mask each time they run, so a toggle only has to announce changed
 * cells. Buttons merely end the modal loop; the hand-over happens afterwards in Execute, and only
 * on OK.
 */
#include "CloseCounter.fm.h"

#include "CashCount.fm.h"
#include "CounterTemplates.fm.h"

#include <AppColor.h>
#include <ControlHelpers.h>
#include <DataGrid.h>
#include <GridModel.h>
#include <ImageResources.h>
#include <MemDataSet.h>
#include <PaymentViewText.h>
#include <PosDialogs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr const char* TemplateKey = "CloseCounterByIdTemplate";
constexpr const char* NegativeHint =
    "Negative sales amount detected. Please review the Transaction page for discrepancies.";
// The part after the semicolon formats negative amounts: 1234.5 reads 1,234.50 and -1234.5 reads
// -1,234.50.
constexpr const char* AmountFormat = ",0.00;-,0.00";

}  // namespace

// Only creates and wires widgets; the grid stays without data until showEvent calls Bind.
// FController is built before this body runs, so the hooks and the visibility checks below can
// already query it.
TfrmCloseCounter::TfrmCloseCounter(QWidget* owner, std::int64_t counterID, TCloseCounterServices services)
    : TBaseForm(owner), FController(counterID, std::move(services)) {
  setWindowTitle("Close Counter");
  resize(820, 520);
  auto* layout = new QVBoxLayout(this);
  lblCloseSum = PlainLabel("Closing Summary", this);
  QFont big = lblCloseSum->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  lblCloseSum->setFont(big);
  layout->addWidget(lblCloseSum);
  gvPmSummary = new TDataGrid(this);
  layout->addWidget(gvPmSummary, 1);
  lblMore = PlainLabel("↓ More payment methods below — scroll down to review", this);
  lblMore->hide();
  layout->addWidget(lblMore);

  auto* print = new QHBoxLayout();
  cbPrintCloseReport = new QCheckBox("Print Closing Summary Report ", this);
  cbCloseCounterTemplate = new QComboBox(this);
  print->addWidget(cbPrintCloseReport);
  print->addWidget(cbCloseCounterTemplate, 1);
  layout->addLayout(print);
  auto* mail = new QHBoxLayout();
  // No spacing, because the check box text, the address label and the closing bracket have to read
  // as one phrase.
  mail->setSpacing(0);
  cbSendGmail = new QCheckBox("Send report to email (", this);
  lblEmail = PlainLabel("", this);
  lblEmail->setCursor(Qt::PointingHandCursor);
  // A plain label has no clicked signal, so eventFilter turns the mouse release into
  // lblEmailClick.
  lblEmail->installEventFilter(this);
  lblClose = PlainLabel(")", this);
  mail->addWidget(cbSendGmail);
  mail->addWidget(lblEmail);
  mail->addWidget(lblClose);
  mail->addStretch();
  layout->addLayout(mail);
  // Without the report mail the e-mail line is left out.
  for (QWidget* w : {static_cast<QWidget*>(cbSendGmail), static_cast<QWidget*>(lblEmail), static_cast<QWidget*>(lblClose)})
    w->setVisible(FController.EmailAvailable());

  btnCashCount = new QPushButton("Cash Count", this);
  btnOpenDrawer = new QPushButton("Open Drawer", this);
  btnCancel = new QPushButton("Cancel", this);
  btnProceed = new QPushButton("Proceed Close Counter", this);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnCashCount);
  buttons->addWidget(btnOpenDrawer);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnProceed);
  layout->addLayout(buttons);

  // Masks the displayed text only. The values stay in the record, so differences and footer sums
  // are still computed from real amounts while hidden.
  auto masked = [this](const TGridCell&, const std::string& text) {
    return FController.ShowAmounts() ? text : std::string(TCloseCounterController::Mask);
  };
  // Difference has no field behind it: its value is computed from the row on demand, so it follows
  // what is typed into Actual, the one visible column not marked read-only. Sorting is off, and
  // eventFilter relies on view rows standing in data set order.
  gvPmSummary->Setup(
      {
          {.Name = "PaymentMethod", .FieldName = "Payment Method", .Caption = "Payment Method", .Width = 200, .ReadOnly = true},
          {.Name = "Warning",
           .Caption = "",
           .Width = 24,
           .ReadOnly = true,
           .Filterable = false,
           .Kind = TGridColumnKind::Image,
           .Image = [](const TGridCell& cell) {
             return TCloseCounterController::HasNegativeSales(cell.Record) ? std::string("WARNING") : std::string();
           }},
          {.Name = "Currency", .FieldName = "CURRENCY_CODE", .Caption = "Currency", .Width = 80, .ReadOnly = true},
          {.Name = "Rate", .FieldName = "CURRENCY_RATE", .Caption = "Rate", .Width = 80, .DisplayFormat = "0.0000", .ReadOnly = true},
          {.Name = "Actual", .FieldName = "ACTUAL_AMT", .Caption = "Actual (RM)", .Width = 120, .DisplayFormat = AmountFormat,
           .Footer = TGridSummary::Sum},
          {.Name = "Expected", .FieldName = "Expected", .Caption = "Expected (RM)", .Width = 120, .DisplayFormat = AmountFormat,
           .ReadOnly = true, .Footer = TGridSummary::Sum, .DisplayText = masked},
          {.Name = "Difference",
           .Caption = "Difference",
           .Width = 140,
           .DisplayFormat = AmountFormat,
           .Align = TGridAlign::Right,
           .ReadOnly = true,
           .Footer = TGridSummary::Sum,
           .Value = [](const TGridCell& cell) { return TFieldValue(TCloseCounterController::Difference(cell.Record)); },
           .DisplayText = masked},
          {.Name = "SalesAmount", .FieldName = "SALES_AMOUNT", .Visible = false},
      },
      {.Footer = true, .Sorting = false, .Editing = true});
  // The error colour is tied to ShowAmounts as well as to the sign, since red text behind the mask
  // would still tell the user that the difference is negative.
  gvPmSummary->Model().RowStyle = [this](const TGridCell& cell, const TGridColumn& column) {
    TGridCellStyle style;
    if (column.Name == "Actual") style.Background = 0xFFFFF0;  // ivory: the one column to type in
    if (column.Name == "Difference" && FController.ShowAmounts() && TCloseCounterController::Difference(cell.Record) < Currency())
      style.TextColor = TAppColor::ErrorText;
    return style;
  };
  // Totals need the mask too: with a single payment row, the footer sum is exactly the amount
  // hidden in the cell above it.
  gvPmSummary->FooterText = [this](const TGridFooter&, int column, const std::string& text) {
    const std::string& name = gvPmSummary->Model().Columns()[std::size_t(column)].Name;
    if ((name == "Expected" || name == "Difference") && !FController.ShowAmounts()) return std::string(TCloseCounterController::Mask);
    return text;
  };
  // Same rule as for the cells: the colour of a negative total appears only while the amounts are
  // shown.
  gvPmSummary->FooterStyle = [this](const TGridFooter& footer, int column) {
    TGridCellStyle style;
    if (gvPmSummary->Model().Columns()[std::size_t(column)].Name == "Difference" && FController.ShowAmounts() &&
        footer[std::size_t(column)].Value < Currency())
      style.TextColor = TAppColor::ErrorText;
    return style;
  };
  gvPmSummary->OnHeaderClick = [this](const std::string& name) { HeaderClicked(name); };
  QTableView* view = gvPmSummary->View();
  // In a Qt item view, tooltip events go to the viewport and not to the view itself, so the filter
  // has to sit there.
  view->viewport()->installEventFilter(this);
  view->viewport()->setMouseTracking(true);
  imgEye = new QLabel(view->horizontalHeader());
  // Clicks pass through the eye to the header beneath, so a click on the picture toggles the
  // amounts like one beside it.
  imgEye->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The eye is a free child of the header, not part of a section, so it has to be moved by hand
  // whenever sections change size or place.
  connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEye(); });
  connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { PlaceEye(); });
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateScrollHint(); });
  // The range can change without the scroll position moving, for example when rows are loaded, so
  // valueChanged alone would leave the hint stale.
  connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateScrollHint(); });

  SetUpTemplateCombo(cbCloseCounterTemplate, cbPrintCloseReport, TemplateKey);
  ShowEmail();
  RefreshMask();
  // Passing the window as a callback keeps widget types out of the controller. `total` is written
  // only when the count ends with OK, and it is read from the same form instance that was just
  // closed.
  FController.SetCashCountWindow([this](Currency& total) {
    if (CashCountForm().ShowModal() != mrOk) return false;
    total = CashCountForm().Controller().Total();
    return true;
  });

  connect(cbSendGmail, &QCheckBox::toggled, this, [this](bool on) { FController.SetSendEmailTicked(on); });
  connect(btnCashCount, &QPushButton::clicked, this, [this] { btnCashCountClick(); });
  // OpenDrawer lets printer errors through, and an exception must not leave a Qt slot, so it ends
  // here as a message.
  connect(btnOpenDrawer, &QPushButton::clicked, this, [this] {
    try {
      FController.OpenDrawer();
    } catch (const std::exception& e) {
      MessageDlg(e.what(), mtError, mbOK);
    }
  });
  connect(btnProceed, &QPushButton::clicked, this, [this] { btnProceedClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Members such as FController are destroyed right after this body, while the grid, a child widget,
// lives on until the QWidget base deletes its children.
TfrmCloseCounter::~TfrmCloseCounter() {
  // The grid must let go of the summary before the controller frees it.
  gvPmSummary->SetDataSet(nullptr);
}

// Load replaces the summary, so the grid is detached first and never points at a data set that has
// been freed. If Load throws, the grid simply stays empty.
void TfrmCloseCounter::Bind() {
  gvPmSummary->SetDataSet(nullptr);
  FController.Load();
  gvPmSummary->SetDataSet(&FController.Summary());
  // Read once per load, so the button keeps this state while amounts are being typed.
  btnProceed->setEnabled(FController.CanProceed());
  FController.Summary().First();
  gvPmSummary->View()->setFocus();
}

// Binding comes first because the grid height and the scroll hint both depend on the rows being
// there.
void TfrmCloseCounter::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  Bind();
  FitGridHeightToRows(gvPmSummary->View());
  PlaceEye();
  UpdateScrollHint();
}

void TfrmCloseCounter::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  PlaceEye();
  UpdateScrollHint();
}

// Call after each change of ShowAmounts. The label is resized to its new picture before PlaceEye,
// which centres it by its height.
void TfrmCloseCounter::RefreshMask() {
  LoadImageResource(imgEye, FController.ShowAmounts() ? "EYE_OPEN" : "EYE_CLOSE");
  imgEye->adjustSize();
  PlaceEye();
  // Cells and footer pass through the masking hooks again when their values are announced as changed.
  TGridModel& model = gvPmSummary->Model();
  // An empty model has no last row to index, so nothing is announced then. With 5 rows the range
  // runs from row 0 to row 4.
  if (model.rowCount() > 0)
    emit model.dataChanged(model.index(0, 0), model.index(model.rowCount() - 1, model.columnCount() - 1));
}

// Puts the eye 30 pixels left of the column's right edge, following horizontal scrolling through
// the viewport position. A section starting at 600 with width 140 ends at 740, so the eye goes to
// x 710; a 16 pixel picture in a 30 pixel header gets y 7.
void TfrmCloseCounter::PlaceEye() {
  const QHeaderView* header = gvPmSummary->View()->horizontalHeader();
  const auto& columns = gvPmSummary->Model().Columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Name == "Difference") {
      const int right = header->sectionViewportPosition(int(i)) + header->sectionSize(int(i));
      imgEye->move(right - 30, (header->height() - imgEye->height()) / 2);
      imgEye->raise();
      return;
    }
}

void TfrmCloseCounter::HeaderClicked(const std::string& columnName) {
  if (columnName != "Difference") return;
  FController.ToggleShowAmounts();
  RefreshMask();
}

// A maximum of 0 means that all rows fit. With a maximum of 4 the hint shows at positions 0 to 3
// and goes away at 4, the bottom.
void TfrmCloseCounter::UpdateScrollHint() {
  const QScrollBar* bar = gvPmSummary->View()->verticalScrollBar();
  lblMore->setVisible(bar->maximum() > 0 && bar->value() < bar->maximum());
}

// The form is a child of this dialog, so Qt deletes it along with the dialog; later calls get the
// same instance back.
TfrmCashCount& TfrmCloseCounter::CashCountForm() {
  if (!FCashCountForm) FCashCountForm = new TfrmCashCount(this);
  return *FCashCountForm;
}

void TfrmCloseCounter::btnCashCountClick() {
  // An editor left open could otherwise write its old text over the counted total that CashCount
  // puts into the row.
  gvPmSummary->CommitOpenEditors();
  FController.CashCount();
}

void TfrmCloseCounter::ShowEmail() {
  lblEmail->setText(Q(FController.EmailLabel()));
  // Without the blocker, setChecked would fire toggled and write the value back into the
  // controller it was just read from.
  const QSignalBlocker block(cbSendGmail);
  cbSendGmail->setChecked(FController.SendEmailTicked());
}

void TfrmCloseCounter::lblEmailClick() {
  FController.EditEmail();
  ShowEmail();
}

void TfrmCloseCounter::btnProceedClick() {
  // An amount still in an open editor has to reach the summary before Execute moves the summary
  // out.
  gvPmSummary->CommitOpenEditors();
  SetModalResult(mrOk);
}

// Enter on a focused check box toggles it and stops there, so the key does not go on to the base
// form's handling. Escape ends with Cancel, which makes Execute skip the hand-over.
void TfrmCloseCounter::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  for (QCheckBox* box : {cbPrintCloseReport, cbSendGmail})
    if (enter && box->hasFocus()) {
      box->toggle();
      return;
    }
  if (event->key() == Qt::Key_Escape) {
    SetModalResult(mrCancel);
    return;
  }
  TBaseForm::keyPressEvent(event);
}

bool TfrmCloseCounter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblEmail && event->type() == QEvent::MouseButtonRelease) {
    lblEmailClick();
    return true;
  }
  if (watched == gvPmSummary->View()->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = gvPmSummary->View()->indexAt(help->pos());
    const auto& columns = gvPmSummary->Model().Columns();
    if (index.isValid() && columns[std::size_t(index.column())].Name == "Warning") {
      // Record numbers start at 1 and view rows at 0, so row 0 is record 1. This moves the data
      // set's current record to the row under the mouse.
      FController.Summary().SetRecNo(index.row() + 1);
      if (TCloseCounterController::HasNegativeSales(FController.Summary().CurrentRecord())) {
        QToolTip::showText(help->globalPos(), NegativeHint, gvPmSummary->View());
        return true;
      }
    }
    // Tooltip events elsewhere in the grid are consumed as well, which also removes a hint left
    // over from another cell.
    QToolTip::hideText();
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

int TfrmCloseCounter::Execute(QWidget* owner, std::int64_t counterID, TCloseCounterServices services,
                              TCloseCounterChoice& choice) {
  // Cleared first, so a cancelled dialog leaves no choices from an earlier call. Proceed has to
  // run while the dialog still exists, because it takes the summary from the dialog's controller.
  choice = TCloseCounterChoice{};
  TfrmCloseCounter dialog(owner, counterID, std::move(services));
  const int result = dialog.ShowModal();
  if (result == mrOk) dialog.Controller().Proceed(dialog.cbPrintCloseReport->isChecked(), choice);
  return result;
}
