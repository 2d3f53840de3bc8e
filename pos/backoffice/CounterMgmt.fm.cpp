/*
 * Builds and drives the counter management screen: a calendar and session cards on the left, the
 * selected session's details and grids on the right. User actions call the controller, and the
 * screen is then redrawn from the controller's state, through ShowList when the list may have
 * changed or ShowDetails when only the session did. The grids are bound directly to the
 * controller's datasets, so they must be released before it is destroyed. FShowing is set while
 * the code itself moves the calendar or the current card, so that their signals are not taken for
 * user input. The heights of the summary grids are recomputed after each redraw and resize.
 */
#include "CounterMgmt.fm.h"

#include "CommonStyles.h"

#include <AppColor.h>
#include <AppSession.h>
#include <ControlHelpers.h>
#include <DataGrid.h>
#include <GridFilter.h>
#include <GridModel.h>
#include <ImageResources.h>
#include <MemDataSet.h>
#include <TimeHelpers.h>

#include <QCalendarWidget>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Two sections, for positive and negative amounts, shared by the amount columns of the grids.
constexpr const char* AmountFormat = ",0.00;-,0.00";
constexpr std::uint32_t FocusedCard = 0xDBEBFE;
constexpr std::uint32_t EditingBackground = 0xFFFFDD;  // pale yellow: the one column to type in

// Item data slots that ShowList fills and the card delegate paints from. They start above
// Qt::UserRole, the range Qt leaves to applications, so they do not collide with its own roles.
enum TCardRole { CardNumber = Qt::UserRole + 1, CardOpenAt, CardCloseAt, CardCurrent };

// QColor::fromRgb ignores the alpha byte, so a plain 0xRRGGBB number gives an opaque colour.
QColor Rgb(std::uint32_t rgb) { return QColor::fromRgb(QRgb(rgb)); }

// Plain text is forced because QLabel otherwise guesses the format: a note with markup in it, or a
// text such as "<No cash flow found>", could be read as rich text and lose its angle brackets.
QLabel* Plain(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* Title(const QString& text, QWidget* parent) {
  QLabel* label = Plain(text, parent);
  QFont font = label->font();
  // Scaled from the label's own font so that titles follow the application font: 10 points become
  // 11.5.
  font.setPointSizeF(font.pointSizeF() * 1.15);
  font.setBold(true);
  label->setFont(font);
  return label;
}

QToolButton* ImageButton(const char* image, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(ImageIcon(image));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setToolTip(hint);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Converts between the calendar widget's date and the controller's; the two functions are each
// other's inverse for a valid date.
QDate ToQDate(TDate day) { return QDate(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day()))); }
TDate FromQDate(const QDate& d) {
  return std::chrono::year(d.year()) / std::chrono::month(unsigned(d.month())) / std::chrono::day(unsigned(d.day()));
}

// A cell's value for styling: the bound field's, or the computed column's.
TFieldValue CellValue(const TGridCell& cell, const TGridColumn& column) {
  // A computed column such as "Difference" has no field, so its function is tried first. A column
  // with neither gives null.
  if (column.Value) return column.Value(cell);
  if (column.FieldName.empty()) return {};
  return cell.Record.Value(column.FieldName);
}

// The list's cards: number (with the "Current" badge on the open newest one), and the opening
// and closing times with an arrow between.
class TCounterCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Fixed height, because paint places the texts at fixed offsets inside it; change the two
  // together.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), 76);
  }

  // Painter state is saved and restored around the card, since the view uses the same painter for
  // the other items.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The 76 pixel item loses 4 at the top and at the bottom, which leaves a card of 68 and a gap
    // of 8 between two cards.
    const QRect card = option.rect.adjusted(6, 4, -6, -4);
    const bool focused = option.state & QStyle::State_Selected;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(card), 8, 8);
    painter->fillPath(frame, Rgb(focused ? FocusedCard : TAppColor::CardBackground));
    painter->setPen(Rgb(focused ? LightenColor(TAppColor::Primary, 0.5) : TAppColor::Border));
    painter->drawPath(frame);

    QFont number = option.font;
    number.setPixelSize(16);
    number.setWeight(QFont::DemiBold);
    painter->setFont(number);
    painter->setPen(Rgb(TAppColor::TextPrimary));
    // The number takes 8 to 32 from the card's top and the times row below takes 40 to 62, so both
    // fit in the card's 68.
    const QRect numberRect(card.left() + 12, card.top() + 8, card.width() - 24, 24);
    painter->drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(CardNumber).toString());

    if (index.data(CardCurrent).toBool()) {
      // The badge is 70 wide and ends about 6 before the card's right edge. The top offset of 10
      // with a height of 20 centres it on the number's row, which runs from 8 to 32.
      const QRect badge(card.right() - 6 - 70, card.top() + 10, 70, 20);
      QPainterPath pill;
      pill.addRoundedRect(QRectF(badge), 10, 10);
      painter->fillPath(pill, Rgb(TAppColor::Primary));
      painter->setPen(Rgb(TAppColor::Primary));
      painter->drawPath(pill);
      QFont small = option.font;
      small.setPixelSize(11);
      small.setBold(true);
      painter->setFont(small);
      painter->setPen(Rgb(TAppColor::OnPrimary));
      painter->drawText(badge, Qt::AlignCenter, "Current");
    }

    QFont times = option.font;
    times.setPixelSize(11);
    painter->setFont(times);
    const QFontMetrics metrics(times);
    const QString openAt = index.data(CardOpenAt).toString();
    const QString closeAt = index.data(CardCloseAt).toString();
    // x moves along the row as pieces are drawn: opening time, a gap of 6, a 14 pixel arrow, a gap
    // of 6, closing time. The arrow thus follows the real width of the opening time.
    int x = card.left() + 12;
    const QRect row(x, card.top() + 40, card.width() - 24, 22);
    painter->setPen(Rgb(TAppColor::TextSecondary));
    painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter, openAt);
    x += metrics.horizontalAdvance(openAt) + 6;
    painter->setPen(QPen(Rgb(TAppColor::Primary), 1.6));
    const int y = row.center().y();
    // The shaft, then the two strokes of the head, which run back 4 pixels from the tip, one up
    // and one down.
    painter->drawLine(x, y, x + 14, y);
    painter->drawLine(x + 14, y, x + 10, y - 4);
    painter->drawLine(x + 14, y, x + 10, y + 4);
    // 14 for the arrow and 6 for the gap after it.
    x += 20;
    // ShowList sets no closing time for an open session, so its card ends with the arrow.
    if (!closeAt.isEmpty()) {
      painter->setPen(Rgb(TAppColor::TextSecondary));
      painter->drawText(QRect(x, row.top(), card.right() - x, row.height()), Qt::AlignLeft | Qt::AlignVCenter, closeAt);
    }
    painter->restore();
  }
};

}  // namespace

// The order of the steps matters: the controller exists before the widgets because BuildRight asks
// it about the transaction list and SetupGrids binds its datasets. Start then loads the day, and
// ShowList comes last because it needs both the widgets and the data.
TfrmCtrMgmt::TfrmCtrMgmt(QWidget* owner, std::unique_ptr<ICounterObserver> observer, TCtrMgmtServices services,
                         bool reports)
    : TBaseForm(owner), FController(std::move(observer), std::move(services)), FReports(reports) {
  setWindowTitle("Counter Management");
  resize(1280, 800);
  setStyleSheet(QString("TfrmCtrMgmt { background: %1; }").arg(ColorText(TAppColor::SurfaceMuted)));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);
  auto* left = new QFrame(this);
  left->setFixedWidth(360);
  BuildLeft(left);
  layout->addWidget(left);
  layout->addWidget(BuildRight(), 1);
  SetupGrids();

  FController.Start(DateOf(TAppSession::Current.Local()));
  ShowList();
}

// Members are destroyed before the QWidget base deletes the child widgets, so without this the
// grids would for a while outlive the datasets they point to.
TfrmCtrMgmt::~TfrmCtrMgmt() {
  // The grids let go of the controller's datasets before the controller goes.
  for (TDataGrid* grid : {gvSales, gvPayment, gvDeduction, gvCashSum, gvCashFlow, gvHoldBill, gvVoidBill})
    grid->SetDataSet(nullptr);
}

void TfrmCtrMgmt::BuildLeft(QWidget* panel) {
  panel->setObjectName("pnlLeft");
  panel->setStyleSheet(QString("#pnlLeft { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(ColorText(TAppColor::PanelBackground), ColorText(TAppColor::Border)));
  auto* layout = new QVBoxLayout(panel);
  DateNavigator = new QCalendarWidget(panel);
  DateNavigator->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  DateNavigator->setGridVisible(false);
  layout->addWidget(DateNavigator);
  gvCtrLog = new QListWidget(panel);
  // The list does not take ownership of a delegate; making the list its parent gets it deleted
  // along with it.
  gvCtrLog->setItemDelegate(new TCounterCardDelegate(gvCtrLog));
  gvCtrLog->setFrameShape(QFrame::NoFrame);
  gvCtrLog->setSelectionMode(QAbstractItemView::SingleSelection);
  gvCtrLog->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  gvCtrLog->setStyleSheet("QListWidget { background: transparent; }");
  layout->addWidget(gvCtrLog, 1);
  btnPrintBatchReport = new QPushButton("Print Batch Reports", panel);
  btnPrintBatchReport->setVisible(FReports);
  layout->addWidget(btnPrintBatchReport);

  connect(DateNavigator, &QCalendarWidget::selectionChanged, this, [this] {
    // setSelectedDate in ShowList raises this signal as well. Without the guard, the redraw would
    // load the day again and call itself.
    if (FShowing) return;
    FController.SetDay(FromQDate(DateNavigator->selectedDate()));
    ShowList();
  });
  // Fires for the keyboard and for changes made in code as well as for clicks; CardChanged sorts
  // these out.
  connect(gvCtrLog, &QListWidget::currentRowChanged, this, [this](int row) { CardChanged(row); });
  connect(btnPrintBatchReport, &QPushButton::clicked, this, [this] { FController.PrintBatchReport(); });
}

// Builds the action bar, the scrolling details page and the menu, and connects them. The grids are
// only created here; SetupGrids gives them columns and data afterwards.
QWidget* TfrmCtrMgmt::BuildRight() {
  auto* right = new QFrame(this);
  right->setObjectName("pnlRight");
  right->setStyleSheet(QString("#pnlRight { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(ColorText(TAppColor::PanelBackground), ColorText(TAppColor::Border)));
  auto* outer = new QVBoxLayout(right);

  auto* bar = new QHBoxLayout();
  bar->addWidget(Title("Counter Details", right));
  lblOpenStatus = Plain("", right);
  QFont status = lblOpenStatus->font();
  status.setBold(true);
  lblOpenStatus->setFont(status);
  bar->addWidget(lblOpenStatus);
  bar->addStretch();
  btnCashMgmt = new QPushButton("Cash Management", right);
  btnCloseCounter = new QPushButton("Close Counter", right);
  SetButtonColors(btnCloseCounter, TAppColor::Primary, TAppColor::OnPrimary);
  imgPrint = ImageButton("PRINT", "Print counter report", right);
  imgMore = ImageButton("MORE_PURPLE", "More", right);
  bar->addWidget(btnCashMgmt);
  bar->addWidget(btnCloseCounter);
  bar->addSpacing(8);
  bar->addWidget(imgPrint);
  bar->addSpacing(4);
  bar->addWidget(imgMore);
  bar->addSpacing(8);
  outer->addLayout(bar);

  // The bar stays outside the scroll area, so the actions remain in view while the summaries
  // scroll.
  FDetailsScroll = new QScrollArea(right);
  FDetailsScroll->setWidgetResizable(true);
  FDetailsScroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(FDetailsScroll);
  auto* layout = new QVBoxLayout(content);
  layout->setSpacing(8);

  auto* pnlInfo = new QFrame(content);
  auto* info = new QGridLayout(pnlInfo);
  info->setHorizontalSpacing(24);
  // Each logical cell takes two grid rows, the caption above its value: row 0 uses grid rows 0 and
  // 1, row 1 uses 2 and 3. The value label is returned for ShowDetails to fill.
  auto addInfo = [&](int row, int column, const char* caption) {
    QLabel* name = Plain(caption, pnlInfo);
    QPalette muted = name->palette();
    muted.setColor(QPalette::WindowText, Rgb(TAppColor::TextMuted));
    name->setPalette(muted);
    QLabel* value = Plain("", pnlInfo);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    // Lets the user select and copy a value, such as the report ID, with the mouse.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(name, row * 2, column);
    info->addWidget(value, row * 2 + 1, column);
    return value;
  };
  lblTerminal = addInfo(0, 0, "Terminal ID");
  lblCounterNo = addInfo(0, 1, "Counter Report ID");
  lblOpenTime = addInfo(0, 2, "Opening Time");
  lblCloseTime = addInfo(0, 3, "Close Time");
  lblOpenBy = addInfo(1, 0, "Opened By");
  lblCloseBy = addInfo(1, 1, "Closed By");
  lblNote = addInfo(1, 2, "Note");
  layout->addWidget(pnlInfo);

  layout->addWidget(Title("Sales Summary", content));
  gvSales = new TDataGrid(content);
  layout->addWidget(gvSales);

  auto* payments = new QWidget(content);
  auto* paymentLayout = new QVBoxLayout(payments);
  paymentLayout->setContentsMargins(0, 0, 0, 0);
  auto* paymentBar = new QHBoxLayout();
  lblPaymentSummary = Title("Payment Summary", payments);
  paymentBar->addWidget(lblPaymentSummary);
  paymentBar->addStretch();
  imgEdit = ImageButton("EDIT_CTRMGMT", "Edit", payments);
  btnCancelEdit = new QPushButton("Cancel", payments);
  btnSaveEdit = new QPushButton("Save", payments);
  SetButtonColors(btnSaveEdit, TAppColor::Primary, TAppColor::OnPrimary);
  // Save and Cancel start hidden because the screen opens outside editing; ShowEditing swaps them
  // with the edit button.
  btnSaveEdit->hide();
  btnCancelEdit->hide();
  paymentBar->addWidget(imgEdit);
  paymentBar->addWidget(btnCancelEdit);
  paymentBar->addWidget(btnSaveEdit);
  paymentLayout->addLayout(paymentBar);
  gvPayment = new TDataGrid(payments);
  paymentLayout->addWidget(gvPayment);
  layout->addWidget(payments);

  layout->addWidget(Title("Deduction Summary", content));
  gvDeduction = new TDataGrid(content);
  layout->addWidget(gvDeduction);

  auto* cash = new QWidget(content);
  auto* cashLayout = new QVBoxLayout(cash);
  cashLayout->setContentsMargins(0, 0, 0, 0);
  lblCashSummary = Title("Cash Summary", cash);
  cashLayout->addWidget(lblCashSummary);
  gvCashSum = new TDataGrid(cash);
  cashLayout->addWidget(gvCashSum);
  layout->addWidget(cash);
  // These two panels hang together with a closed session: ShowDetails shows or hides them as a
  // whole, titles included.
  FSummaryPanels[0] = payments;
  FSummaryPanels[1] = cash;

  tabDetails = new QTabWidget(content);
  gvCashFlow = new TDataGrid(tabDetails);
  gvHoldBill = new TDataGrid(tabDetails);
  gvVoidBill = new TDataGrid(tabDetails);
  tabDetails->addTab(gvCashFlow, "Cash Flow Summary");
  tabDetails->addTab(gvHoldBill, "Hold Bill Summary");
  tabDetails->addTab(gvVoidBill, "Void Bill Summary");
  tabDetails->setMinimumHeight(240);
  layout->addWidget(tabDetails);
  layout->addStretch();
  FDetailsScroll->setWidget(content);
  outer->addWidget(FDetailsScroll, 1);

  puMenu = new QMenu(this);
  miUndo = puMenu->addAction("Undo Closed Counter");
  // Without the transaction list the item is left out.
  if (FController.HasViewTransaction()) miViewTransaction = puMenu->addAction("View Transaction");
  // The items are enabled at the moment the menu opens, because the right answer for undo changes
  // with time and not just with the selection.
  connect(puMenu, &QMenu::aboutToShow, this, [this] { PrepareMenu(); });
  // ShowList follows in any case, since undo may have moved the controller to another day.
  connect(miUndo, &QAction::triggered, this, [this] {
    FController.Undo();
    ShowList();
  });
  if (miViewTransaction) connect(miViewTransaction, &QAction::triggered, this, [this] { FController.ViewTransaction(); });

  imgPrint->setVisible(FReports);
  connect(imgPrint, &QToolButton::clicked, this, [this] { FController.PrintCounterReport(); });
  // Opened slightly away from the pointer, so that no item lies directly under it.
  connect(imgMore, &QToolButton::clicked, this, [this] { puMenu->popup(QCursor::pos() + QPoint(10, 10)); });
  connect(btnCloseCounter, &QPushButton::clicked, this, [this] { btnCloseCounterClick(); });
  connect(btnCashMgmt, &QPushButton::clicked, this, [this] { btnCashMgmtClick(); });
  connect(imgEdit, &QToolButton::clicked, this, [this] { imgEditClick(); });
  connect(btnSaveEdit, &QPushButton::clicked, this, [this] { btnSaveEditClick(); });
  connect(btnCancelEdit, &QPushButton::clicked, this, [this] { btnCancelEditClick(); });
  return right;
}

// Gives the grids their columns, styles and datasets. Runs once, after the widgets are built; only
// the payment grid is set up again later, when editing starts or ends.
void TfrmCtrMgmt::SetupGrids() {
  const TGridStyleHelper& styles = TGridStyleHelper::Instance();
  // Makes a style function that colours the named columns by their value. The names are copied
  // into strings because the initializer list is gone once the call returns, while the grid keeps
  // the function.
  auto numeric = [&styles](std::initializer_list<const char*> names) {
    std::vector<std::string> styled(names.begin(), names.end());
    return [&styles, styled](const TGridCell& cell, const TGridColumn& column) {
      for (const std::string& name : styled)
        if (column.Name == name) return styles.ApplyNumericStyle(CellValue(cell, column));
      return TGridCellStyle{};
    };
  };
  // Sorting is off so that the rows stay in the order of the dataset.
  const TDataGridOptions summary{.Footer = true, .Sorting = false};
  // Ignores the grid's own text and formats the moment in the session's local time format; null
  // gives an empty cell.
  auto moment = [](const TGridCell& cell, const std::string&) {
    const TFieldValue& v = cell.Record.Value("DOCDATETIME");
    return IsNullValue(v) ? std::string() : FormatDateTime(TAppSession::GetLocalTimeFormat(), ValueAsDateTime(v));
  };

  gvSales->Setup(
      {
          {.Name = "PaymentMethod", .FieldName = "Payment Method", .Caption = "Payment Method", .Width = 220,
           .FooterText = "TOTAL COLLECTED"},
          {.Name = "Currency", .FieldName = "CURRENCY_CODE", .Caption = "Currency", .Width = 90},
          {.Name = "Rate", .FieldName = "CURRENCY_RATE", .Caption = "Rate", .Width = 90, .DisplayFormat = "0.0000"},
          {.Name = "Amount", .FieldName = "AMOUNT", .Caption = "Amount (RM)", .Width = 140, .DisplayFormat = AmountFormat,
           .Footer = TGridSummary::Sum},
          {.Name = "SalesCount", .FieldName = "SALES_COUNT", .Caption = "Transaction Count", .Width = 140,
           .DisplayFormat = ",0;-,0", .Footer = TGridSummary::Sum},
      },
      summary);
  gvSales->SetDataSet(&FController.SalesSummary());

  SetupPaymentGrid(false);
  // Asks the controller for the whole total, so both footers turn to the negative style together.
  // Differences of +2.00 and -5.00 sum to -3.00 and colour them, although one row is positive.
  gvPayment->FooterStyle = [this](const TGridFooter&, int column) {
    const std::string& name = gvPayment->Model().Columns()[std::size_t(column)].Name;
    if ((name == "Actual" || name == "Difference") && FController.NegativeDifference())
      return TGridStyleHelper::Instance().NegativeStyle();
    return TGridCellStyle{};
  };

  gvDeduction->Setup({{.Name = "Type", .FieldName = "Type", .Caption = "Type", .Width = 220, .FooterText = "TOTAL DEDUCTION"},
                      {.Name = "Amount", .FieldName = "Amount", .Caption = "Amount (RM)", .Width = 140,
                       .DisplayFormat = AmountFormat, .Footer = TGridSummary::Sum}},
                     summary);
  gvDeduction->Model().RowStyle = numeric({"Amount"});
  gvDeduction->SetDataSet(&FController.DeductionSummary());

  // Rows grouped by their type: the type shows on the first row of each group only.
  gvCashSum->Setup(
      {{.Name = "Type", .FieldName = "TYPE", .Caption = "", .Width = 140,
        .DisplayText = [this](const TGridCell& cell, const std::string& text) {
          // RecNo counts from 1, so row - 1 is the record above. With the controller's seven rows,
          // "Expected Cash" shows on the first and is blank on the next four, then "Actual Cash"
          // and "Variance" show once each. This depends on the grid being unsorted.
          const int row = cell.RecNo - 1;
          return row > 0 && FController.CashSummary().Row(row - 1).AsString("TYPE") == text ? std::string() : text;
        }},
       {.Name = "Description", .FieldName = "DESCRIPTION", .Caption = "Description", .Width = 220},
       {.Name = "Amount", .FieldName = "AMOUNT", .Caption = "Amount (RM)", .Width = 140, .DisplayFormat = AmountFormat}},
      {.Sorting = false});
  // Adds to the numeric style instead of replacing it, so a negative total is both coloured and
  // bold. The bold rows are found by their exact description from BuildCashSummary.
  gvCashSum->Model().RowStyle = [numeric = numeric({"Amount"})](const TGridCell& cell, const TGridColumn& column) {
    TGridCellStyle style = numeric(cell, column);
    const std::string description = cell.Record.AsString("DESCRIPTION");
    if (description == "Total Expected Cash" || description == "Total Variance") style.Bold = true;
    return style;
  };
  gvCashSum->SetDataSet(&FController.CashSummary());

  gvCashFlow->Setup(
      {{.Name = "Time", .FieldName = "DOCDATETIME", .Caption = "Time", .Width = 170, .FooterText = "TOTAL CASH FLOW",
        .DisplayText = moment},
       {.Name = "User", .FieldName = "NAME", .Caption = "User", .Width = 140},
       {.Name = "Type", .FieldName = "TYPE", .Caption = "Type", .Width = 100,
        .DisplayText = [](const TGridCell&, const std::string& text) { return TCtrMgmtController::CashFlowTypeText(text); }},
       {.Name = "Amount", .FieldName = "AMOUNT", .Caption = "Amount (RM)", .Width = 130, .DisplayFormat = AmountFormat,
        .Footer = TGridSummary::Sum},
       {.Name = "Reason", .FieldName = "REASON", .Caption = "Reason", .Width = 260}},
      summary);
  gvCashFlow->Model().RowStyle = numeric({"Amount"});
  gvCashFlow->SetDataSet(&FController.CashFlow());

  // Held and void bills have the same fields, so one setup serves both; for void bills the remark
  // column holds the reason of the void.
  auto bills = [&](TDataGrid* grid, const char* total, TMemDataSet& data) {
    grid->Setup({{.Name = "Time", .FieldName = "DOCDATETIME", .Caption = "Time", .Width = 170, .FooterText = total,
                  .DisplayText = moment},
                 {.Name = "User", .FieldName = "NAME", .Caption = "User", .Width = 140},
                 {.Name = "Amount", .FieldName = "AMOUNT", .Caption = "Amount (RM)", .Width = 130,
                  .DisplayFormat = AmountFormat, .Footer = TGridSummary::Sum},
                 {.Name = "Remark", .FieldName = "REMARK", .Caption = "Remark", .Width = 260}},
                summary);
    grid->SetDataSet(&data);
  };
  bills(gvHoldBill, "TOTAL HOLD BILL", FController.HoldBills());
  bills(gvVoidBill, "TOTAL VOID BILL", FController.VoidBills());

  // Summaries are read, not picked from: no row is highlighted.
  for (TDataGrid* grid : {gvSales, gvPayment, gvDeduction, gvCashSum, gvCashFlow, gvHoldBill, gvVoidBill}) {
    // The selection still exists but is painted in the normal background and text colours.
    QPalette plain = grid->View()->palette();
    plain.setColor(QPalette::Highlight, plain.color(QPalette::Base));
    plain.setColor(QPalette::HighlightedText, plain.color(QPalette::Text));
    grid->View()->setPalette(plain);
  }
  // The summaries take the height of their rows, the page scrolls.
  for (TDataGrid* grid : {gvSales, gvPayment, gvDeduction, gvCashSum})
    grid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  // The empty text of each tab's grid, over its rows.
  const std::pair<TDataGrid*, const char*> empties[] = {
      {gvCashFlow, "<No cash flow found>"}, {gvHoldBill, "<No hold bill found>"}, {gvVoidBill, "<No void bill found>"}};
  for (const auto& [grid, text] : empties) {
    QLabel* empty = Plain(text, grid->View()->viewport());
    // ShowDetails finds the label by this name to show or hide it, so the two must match.
    empty->setObjectName("lblEmpty");
    empty->setAlignment(Qt::AlignCenter);
    QPalette muted = empty->palette();
    muted.setColor(QPalette::WindowText, Rgb(TAppColor::TextMuted));
    empty->setPalette(muted);
    // Laid out by the viewport, so it stays centred as the grid is sized.
    (new QVBoxLayout(grid->View()->viewport()))->addWidget(empty);
  }
}

// Sets up the payment grid for reading or for editing. The two modes differ in the "Actual"
// column, which becomes writable and gets a background of its own, and in the grid's Editing
// option. "Actual" must stay at index 3: ShowEditing reads the mode from that column and
// imgEditClick puts the cursor there.
void TfrmCtrMgmt::SetupPaymentGrid(bool editing) {
  // The dataset is taken off while the columns are replaced and is bound again at the end, with
  // the new columns and style in place.
  gvPayment->SetDataSet(nullptr);
  gvPayment->Setup(
      {
          {.Name = "PaymentMethod", .FieldName = "Payment Method", .Caption = "Payment Method", .Width = 220,
           .ReadOnly = true, .FooterText = "TOTAL COLLECTED"},
          {.Name = "Currency", .FieldName = "CURRENCY_CODE", .Caption = "Currency", .Width = 90, .ReadOnly = true},
          {.Name = "Rate", .FieldName = "CURRENCY_RATE", .Caption = "Rate", .Width = 90, .DisplayFormat = "0.0000",
           .ReadOnly = true},
          {.Name = "Actual", .FieldName = "ACTUALAMT", .Caption = "Actual Amount (RM)", .Width = 150,
           .DisplayFormat = AmountFormat, .ReadOnly = !editing, .Footer = TGridSummary::Sum},
          {.Name = "Expected", .FieldName = "EXPECTED", .Caption = "Expected Amount (RM)", .Width = 160,
           .DisplayFormat = AmountFormat, .ReadOnly = true, .Footer = TGridSummary::Sum},
          {.Name = "Difference", .Caption = "Difference", .Width = 130, .DisplayFormat = AmountFormat,
           .Align = TGridAlign::Right, .ReadOnly = true, .Footer = TGridSummary::Sum,
           .Value = [](const TGridCell& cell) { return TFieldValue(TCtrMgmtController::Difference(cell.Record)); }},
      },
      {.Footer = true, .Sorting = false, .Editing = editing});
  // The mode is captured by value, so the style belongs to this setup; a change of mode installs a
  // new one. Difference is worked out for each cell from the record, so a counted 95.00 against
  // 100.00 shows as -5.00 in the negative style.
  gvPayment->Model().RowStyle = [editing](const TGridCell& cell, const TGridColumn& column) {
    TGridCellStyle style;
    if (column.Name == "Difference") style = TGridStyleHelper::Instance().ApplyNumericStyle(CellValue(cell, column));
    if (editing && column.Name == "Actual") style.Background = EditingBackground;
    return style;
  };
  gvPayment->SetDataSet(&FController.PaymentSummary());
}

// Redraws the calendar, the cards and the details from the controller. It changes no data, so it
// can be called after any action, including one that was refused.
void TfrmCtrMgmt::ShowList() {
  // Clearing the list and setting the current row raise currentRowChanged. Unguarded, that would
  // make CardChanged select rows while the list is half built.
  FShowing = true;
  DateNavigator->setSelectedDate(ToQDate(FController.Day()));
  gvCtrLog->clear();
  TMemDataSet& sessions = FController.Sessions();
  const std::string format = TAppSession::GetLocalTimeFormat();
  for (int row = 0; row < sessions.RecordCount(); ++row) {
    const TRecord session = sessions.Row(row);
    // An item created with the list as parent adds itself to the end, so card positions equal the
    // rows of Sessions.
    auto* item = new QListWidgetItem(gvCtrLog);
    item->setData(CardNumber, QString::fromStdString(session.AsString("COUNTERNO")));
    item->setData(CardOpenAt, QString::fromStdString(FormatDateTime(format, session.AsDateTime("OPENAT"))));
    if (!session.IsNull("CLOSEAT"))
      item->setData(CardCloseAt, QString::fromStdString(FormatDateTime(format, session.AsDateTime("CLOSEAT"))));
    // The badge needs both: the newest session of the day, and one that is still open.
    item->setData(CardCurrent, row == 0 && session.IsNull("CLOSEAT"));
  }
  // Row -1, when the controller has nothing selected, leaves the list without a current card.
  gvCtrLog->setCurrentRow(FController.SelectedRow());
  // Cleared once the widgets match the controller again, so that the next signal counts as the
  // user's.
  FShowing = false;
  ShowDetails();
  // Another session starts at the top of the page instead of where the last one was scrolled to.
  FDetailsScroll->verticalScrollBar()->setValue(0);
}

void TfrmCtrMgmt::CardChanged(int row) {
  if (FShowing) return;
  // CancelEdit asks only when there are changes. If the user keeps them, the list has already
  // moved to the new card, so it is moved back to the row the controller still has selected; the
  // guard keeps that step from coming back here.
  if (FController.Editing() && !FController.CancelEdit()) {
    // Unsaved counted amounts stay: the card of the edited session stays current.
    FShowing = true;
    gvCtrLog->setCurrentRow(FController.SelectedRow());
    FShowing = false;
    return;
  }
  // The selection moves in the controller first; ShowDetails only reads the result.
  FController.Select(row);
  ShowDetails();
}

// Copies the selected session's state to the widgets and decides what is offered: closing and cash
// management for an open session; summaries, printing and the menu for a closed one.
void TfrmCtrMgmt::ShowDetails() {
  const TCounterDetails& d = FController.Details();
  lblTerminal->setText(QString::fromStdString(d.TerminalID));
  lblCounterNo->setText(QString::fromStdString(d.CounterNo));
  lblOpenTime->setText(QString::fromStdString(d.OpeningTime));
  lblCloseTime->setText(QString::fromStdString(d.CloseTime));
  lblOpenBy->setText(QString::fromStdString(d.OpenedBy));
  lblCloseBy->setText(QString::fromStdString(d.ClosedBy));
  lblNote->setText(QString::fromStdString(d.Note));

  const TCounterStatus status = FController.Status();
  lblOpenStatus->setText(status == TCounterStatus::Open ? "OPEN" : status == TCounterStatus::Closed ? "CLOSED" : "");
  QPalette palette = lblOpenStatus->palette();
  // With no session the text is empty, so the colour it gets in that case is never seen.
  palette.setColor(QPalette::WindowText, Rgb(status == TCounterStatus::Open ? TAppColor::SuccessText : TAppColor::ErrorText));
  lblOpenStatus->setPalette(palette);
  btnCloseCounter->setEnabled(FController.IsOpen());
  btnCashMgmt->setEnabled(FController.IsOpen());
  for (QWidget* panel : FSummaryPanels) panel->setVisible(FController.IsClosed());
  // Printing needs both: reports enabled for this window, and a closed session.
  imgPrint->setVisible(FReports && FController.IsClosed());
  imgMore->setVisible(FController.IsClosed());
  for (TDataGrid* grid : {gvCashFlow, gvHoldBill, gvVoidBill})
    if (auto* empty = grid->View()->viewport()->findChild<QLabel*>("lblEmpty"))
      empty->setVisible(grid->DataSet() && grid->DataSet()->IsEmpty());
  // Comes before FitGrids because it may set up the payment grid again, which affects the height
  // to compute.
  ShowEditing();
  FitGrids();
  // Once the new rows are laid out the frame and row heights are known: fit again.
  QTimer::singleShot(0, this, [this] { FitGrids(); });
}

void TfrmCtrMgmt::ShowEditing() {
  const bool editing = FController.Editing();
  // Sets the grid up again only if its mode is the wrong one: column 3 is "Actual", read-only
  // outside editing, so ReadOnly equal to `editing` means that the two disagree. Example: editing
  // has begun (true) and the column is still read-only (true). The size check comes first so that
  // the index is valid.
  if (gvPayment->Model().Columns().size() > 3 && gvPayment->Model().Columns()[3].ReadOnly == editing)
    SetupPaymentGrid(editing);
  imgEdit->setVisible(!editing);
  btnSaveEdit->setVisible(editing);
  btnCancelEdit->setVisible(editing);
}

// Gives each summary grid exactly the height its rows need, so that the page scrolls and not the
// grid. Called from several places because row count, width and font metrics settle at different
// moments.
void TfrmCtrMgmt::FitGrids() {
  // From the header's and rows' own sizes rather than the view's current geometry, which lags
  // behind while the page is laid out again after a change of session.
  for (TDataGrid* grid : {gvSales, gvPayment, gvDeduction, gvCashSum}) {
    QTableView* view = grid->View();
    TGridHeightInput in;
    // Without a model there are no rows, and the height comes from the header and frame alone.
    in.Rows = view->model() ? view->model()->rowCount() : 0;
    in.TextHeight = view->fontMetrics().boundingRect("Wg").height();
    in.RowHeight = view->verticalHeader()->defaultSectionSize();
    // -1 stands for a hidden header, as opposed to one with a measured height.
    in.HeaderHeight = view->horizontalHeader()->isHidden() ? -1 : view->horizontalHeader()->sizeHint().height();
    // The frame is drawn at the top and at the bottom, hence twice its width.
    in.Frame = 2 * view->frameWidth();
    // Columns wider than the view bring a scroll bar, which must not cover the last row.
    if (view->horizontalHeader()->length() > view->width() - in.Frame)
      in.Frame += view->horizontalScrollBar()->sizeHint().height();
    in.Dpi = view->logicalDpiY();
    // The view is fixed first, because the height of the whole grid on the next line is taken from
    // a size hint that includes the view.
    view->setFixedHeight(GridHeightForRows(in));
    grid->setFixedHeight(grid->minimumSizeHint().height());  // the rows and the footer, no gap
  }
}

void TfrmCtrMgmt::PrepareMenu() {
  // Asks the controller afresh at each opening of the menu, so a close whose undo time has run out
  // is no longer offered.
  miUndo->setEnabled(FController.CanUndo());
  if (miViewTransaction) miViewTransaction->setEnabled(FController.SelectedRow() >= 0);
}

// The list is redrawn whatever the outcome: the controller reads it again even after a failed or
// cancelled close, and its rows and selection may have changed.
void TfrmCtrMgmt::btnCloseCounterClick() {
  FController.CloseCounter();
  ShowList();
}

// After a confirmed cash movement the controller has reloaded the list and selected its first
// session; in the other cases the redraw shows the same state again.
void TfrmCtrMgmt::btnCashMgmtClick() {
  FController.CashManagement();
  ShowList();
}

void TfrmCtrMgmt::imgEditClick() {
  // False covers a session that is not closed, a refused right and a failed read; the grid then
  // stays read-only.
  if (!FController.BeginEdit()) return;
  // Must come before the cursor is placed, since it sets the grid up with the writable column.
  ShowEditing();
  QTableView* view = gvPayment->View();
  view->setFocus();
  // Row 0, column 3: the first counted amount, so that the user can type at once. With no payment
  // rows the index is invalid and there is no current cell.
  view->setCurrentIndex(gvPayment->Rows().index(0, 3));
}

void TfrmCtrMgmt::btnSaveEditClick() {
  // An amount still open in a cell editor is not yet in the dataset. It has to be committed first,
  // or SaveEdit would neither see nor store it.
  gvPayment->CommitOpenEditors();
  // False means that the user answered No, so the grid stays in editing with the typed amounts.
  if (!FController.SaveEdit()) return;
  // Also needed after a failed save: the controller has left editing by then, and the grid must go
  // back to read-only.
  ShowDetails();
}

void TfrmCtrMgmt::btnCancelEditClick() {
  // False means that the user chose to keep the changes, so nothing on the screen may change.
  if (!FController.CancelEdit()) return;
  ShowDetails();
}

void TfrmCtrMgmt::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // The grids know their row heights only once laid out.
  QTimer::singleShot(0, this, [this] { FitGrids(); });
}

void TfrmCtrMgmt::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  // A new width decides whether the columns still fit; if not, a horizontal scroll bar appears and
  // its height has to be added.
  FitGrids();
}
