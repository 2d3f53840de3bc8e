/*
 * Shows the customer a second-monitor window with the cart and totals on the left and a slide show
 * or welcome text on the right. The checkout's model is remembered process-wide, so it can be
 * registered before or after the window exists; TCartView adapts it to the display's columns and
 * follows its changes. ShowCustomerDisplay builds and fills a new window completely before it
 * replaces the current one. Settings and pictures are loaded by LoadFromSettings, which also
 * starts the rotation timer, and closing simply destroys the single window.
 */
#include "CustomerDisplay.fm.h"

#include <AppColor.h>
#include <AppSession.h>
#include <Currency.h>
#include <DataSetModel.h>
#include <ImageResources.h>

#include <QAbstractTableModel>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

// Order of the shown columns. The captions in headerData and the field names in FindColumns follow
// it by position, so a change here needs the same change there. ccCount also serves as the index
// of the promotion flag in FColumns, which is why that array has one extra element.
enum TCartColumn { ccNumber, ccDescription, ccPrice, ccQty, ccDiscount, ccAmount, ccCount };

// A QPointer turns null by itself when the model is deleted, so a display opened later never picks
// up a dead cart.
QPointer<QAbstractItemModel>& RegisteredCart() {
  static QPointer<QAbstractItemModel> cart;
  return cart;
}

// Owns the one display window; null while none is open.
std::unique_ptr<TfrmCustomerDisplay>& TheDisplay() {
  static std::unique_ptr<TfrmCustomerDisplay> display;
  return display;
}

QLabel* ValueLabel(QWidget* parent, const char* text, bool bold = true) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (bold) label->setStyleSheet("font-weight: 700;");
  return label;
}

// Cart cells with a thin line under each row; the row's own background (promotion headers) shows.
class TCartRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Filled before the base class paints, so the text lands on top of the colour. The line comes
    // last so that no cell content covers it.
    if (const QVariant fill = index.data(Qt::BackgroundRole); fill.isValid())
      painter->fillRect(option.rect, fill.value<QColor>());
    QStyledItemDelegate::paint(painter, option, index);
    // The view uses one painter for many cells, so the pen set here must not leak into the next
    // cell.
    painter->save();
    painter->setPen(QColor(TAppColor::Border));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

}  // namespace

// The checkout's cart as the customer sees it: numbered rows, five columns, money formatted.
class TfrmCustomerDisplay::TCartView : public QAbstractTableModel {
public:
  // Switches the view to another cart model, or to none with nullptr, which leaves an empty table.
  // The reset brackets the whole change, so the grid never sees the new source with the old column
  // positions. The source is not owned.
  void SetSource(QAbstractItemModel* source) {
    beginResetModel();
    // Old connections go first; otherwise a replaced cart would keep reloading the view, and
    // setting the same cart twice would reload it twice per change.
    if (FSource) disconnect(FSource, nullptr, this, nullptr);
    FSource = source;
    if (FSource) {
      // Every kind of change leads to a full reload. That costs a reset per change but keeps row
      // numbers, header rows and column positions right without translating the source's index
      // ranges.
      connect(FSource, &QAbstractItemModel::modelReset, this, [this] { Reload(); });
      connect(FSource, &QAbstractItemModel::layoutChanged, this, [this] { Reload(); });
      connect(FSource, &QAbstractItemModel::rowsInserted, this, [this] { Reload(); });
      connect(FSource, &QAbstractItemModel::rowsRemoved, this, [this] { Reload(); });
      connect(FSource, &QAbstractItemModel::dataChanged, this, [this] { Reload(); });
      // A cart deleted while the display is open empties the table instead of leaving old rows on
      // screen.
      connect(FSource, &QObject::destroyed, this, [this] { SetSource(nullptr); });
    }
    FindColumns();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // A valid parent asks for children of a cell, and a flat table has none.
    return parent.isValid() || !FSource ? 0 : FSource->rowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ccCount; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* captions[] = {"#", "Item", "Price", "Qty", "Disc", "Amount"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ccCount)
      return captions[section];
    return {};
  }

  // Answers by role: alignment, flag, background and font come from the column or the header flag,
  // and only the display role reads cell values. A missing source column or a null value gives a
  // blank cell rather than a zero.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!FSource || !index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) {
      if (index.column() == ccNumber || index.column() == ccDiscount) return int(Qt::AlignCenter);
      if (index.column() == ccDescription) return int(Qt::AlignLeft | Qt::AlignVCenter);
      return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::UserRole) return IsPromotionHeader(index.row());
    if (role == Qt::BackgroundRole) return IsPromotionHeader(index.row()) ? QVariant(QColor(0xEDE9FE)) : QVariant();
    if (role == Qt::FontRole && IsPromotionHeader(index.row())) {
      QFont font("Segoe UI Semibold");
      font.setPointSize(12);
      font.setWeight(QFont::DemiBold);
      return font;
    }
    if (role != Qt::DisplayRole) return {};
    // Promotion header rows are rows too and are numbered.
    if (index.column() == ccNumber) return index.row() + 1;
    const int column = FColumns[index.column()];
    if (column < 0) return {};
    // The edit role supplies the raw value, so amounts and quantities are formatted here and not
    // taken from text the source has already formatted. The description and discount keep the
    // source's own display text.
    const QVariant value = FSource->index(index.row(), column).data(Qt::EditRole);
    if (!value.isValid() || value.isNull()) return {};
    switch (index.column()) {
      case ccPrice:
      case ccAmount: return Money(value, "#,##0.00");
      case ccQty: return Quantity(value);
      default: return FSource->index(index.row(), column).data(Qt::DisplayRole);
    }
  }

  // Tells whether a source row is a promotion heading. A source that presents the flag as a
  // checkbox answers through the check state, where only fully checked counts; otherwise the plain
  // value is read as a boolean. Without the flag column no row is a heading.
  bool IsPromotionHeader(int row) const {
    const int column = FColumns[ccCount];
    if (!FSource || column < 0) return false;
    const QModelIndex cell = FSource->index(row, column);
    const QVariant state = cell.data(Qt::CheckStateRole);
    if (state.isValid()) return state.toInt() == Qt::Checked;
    const QVariant value = cell.data(Qt::EditRole);
    return value.isValid() && !value.isNull() && value.toBool();
  }

private:
  void Reload() {
    // A reset makes the grid fetch everything again, including the row count. The columns are
    // looked up anew because a source reset may have changed its layout.
    beginResetModel();
    FindColumns();
    endResetModel();
  }

  // Finds each needed field by comparing names with the source's horizontal header texts, ignoring
  // case, so the source must use field names as headers. Fields not found stay at -1 and show
  // blank. If a name occurs twice, the later column wins.
  void FindColumns() {
    static const char* fields[] = {"", "DESCRIPTION", "REF_PRICE", "QTY", "DISCOUNT", "NET_PRICE", "IS_PROMOTION_HEADER"};
    FColumns.fill(-1);
    if (!FSource) return;
    for (int c = 0; c < FSource->columnCount(); ++c) {
      const QString name = FSource->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      // Starts at 1 because the row number has no source field, and runs through ccCount to
      // include the promotion flag.
      for (int i = 1; i <= ccCount; ++i)
        if (name.compare(fields[i], Qt::CaseInsensitive) == 0) FColumns[i] = c;
    }
  }

  static QString Money(const QVariant& value, const char* mask) {
    Currency amount;
    // Parsing the text first avoids a detour through binary floating point; the double is used
    // only for text that Currency does not accept. Text that is no number at all converts to 0.
    if (!Currency::TryParse(value.toString().toStdString(), amount)) amount = Currency::FromDouble(value.toDouble());
    return FormatAmount(amount, mask, 2);
  }

  // "#,##0.00##": two decimals at least, four at most.
  static QString Quantity(const QVariant& value) {
    // Formats with four decimals, then drops trailing zeros while more than two decimals remain:
    // "1.5000" becomes "1.50", "2.1250" becomes "2.125" and "3.0000" becomes "3.00". The test for
    // a decimal point keeps whole numbers such as "100" from losing their zeros.
    QString text = Money(value, "#,##0.0000");
    while (text.endsWith('0') && text.indexOf('.') >= 0 && text.size() - text.indexOf('.') > 3) text.chop(1);
    return text;
  }

  QPointer<QAbstractItemModel> FSource;
  std::array<int, ccCount + 1> FColumns{};  // source column of each shown column; the last: the header flag
};

// Creates all widgets and layouts first and applies settings afterwards, since ApplySettings and
// SetCartModel work on the finished widgets. No database is read here: the logo, pictures and
// rotation wait for LoadFromSettings.
TfrmCustomerDisplay::TfrmCustomerDisplay(QWidget* owner) : TBaseForm(owner), FCart(std::make_unique<TCartView>()) {
  setObjectName("frmCustomerDisplay");
  setWindowTitle("Customer Display");
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground);
  // A window of its own with no input: it must not keep the program running once the main window
  // has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setStyleSheet("#frmCustomerDisplay { background: white; }");

  auto* pnlTop = new QFrame(this);
  pnlTop->setFixedHeight(72);
  imgLogo = new QLabel(pnlTop);
  imgLogo->setFixedSize(150, 40);
  imgLogo->setScaledContents(false);
  lblTitle = new QLabel("Welcome", pnlTop);
  lblTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(20, 0, 24, 0);
  top->addWidget(imgLogo);
  top->addStretch();
  top->addWidget(lblTitle);

  pnlLeft = new QFrame(this);
  grItemCart = new QTableView(pnlLeft);
  // The view does not take ownership of its model; FCart keeps it, and the destructor detaches it.
  grItemCart->setModel(FCart.get());
  grItemCart->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grItemCart->setSelectionMode(QAbstractItemView::NoSelection);
  grItemCart->setFocusPolicy(Qt::NoFocus);
  grItemCart->setSortingEnabled(false);
  grItemCart->setShowGrid(false);
  grItemCart->setWordWrap(true);
  grItemCart->verticalHeader()->hide();
  grItemCart->horizontalHeader()->setFixedHeight(38);
  // Columns fit their contents while the description takes the remaining width. Together with word
  // wrap and content-sized rows, a long item name grows downwards instead of pushing the amounts
  // out of sight.
  grItemCart->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grItemCart->horizontalHeader()->setSectionResizeMode(ccDescription, QHeaderView::Stretch);
  grItemCart->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // 42 pixels at 96 dpi, scaled with the screen: 63 at 144 dpi.
  grItemCart->verticalHeader()->setMinimumSectionSize(logicalDpiY() * 42 / 96);
  grItemCart->setItemDelegate(new TCartRowDelegate(grItemCart));
  grItemCart->setStyleSheet(QString("QTableView { border: none; }"
                                    " QHeaderView::section { background: %1; border: none; font-weight: 600; padding: 4px; }")
                                .arg(ColorText(TAppColor::SurfaceMuted)));

  auto* pnlSummary = new QFrame(pnlLeft);
  lblItemQty = new QLabel("", pnlSummary);
  lblItemQty->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  lblSubtotalValue = ValueLabel(pnlSummary, "0.00");
  lblTaxValue = ValueLabel(pnlSummary, "0.00");
  lblBillDiscValue = ValueLabel(pnlSummary, "0.00");
  auto* summary = new QGridLayout(pnlSummary);
  summary->setContentsMargins(16, 8, 16, 8);
  auto* subtotal = new QHBoxLayout;
  subtotal->addWidget(new QLabel("Subtotal", pnlSummary));
  subtotal->addWidget(lblItemQty);
  subtotal->addStretch();
  summary->addLayout(subtotal, 0, 0);
  summary->addWidget(lblSubtotalValue, 0, 1);
  summary->addWidget(new QLabel("Tax", pnlSummary), 1, 0);
  summary->addWidget(lblTaxValue, 1, 1);
  summary->addWidget(new QLabel("Bill Disc", pnlSummary), 2, 0);
  summary->addWidget(lblBillDiscValue, 2, 1);

  pnlTotalPayment = new QFrame(pnlLeft);
  // The name is what the style sheet in ApplySettings selects, so the band colour applies to this
  // frame and not to the labels inside it.
  pnlTotalPayment->setObjectName("pnlTotalPayment");
  pnlTotalPayment->setMinimumHeight(96);
  auto* pnlTotalAmount = new QWidget(pnlTotalPayment);
  lblTotalAmt = new QLabel("Total Amount", pnlTotalAmount);
  lblTotalDisc = new QLabel("(Total Disc: 0.00)", pnlTotalAmount);
  lblTotalAmtValue = ValueLabel(pnlTotalPayment, "0.00");
  auto* amount = new QVBoxLayout(pnlTotalAmount);
  amount->setContentsMargins(0, 0, 0, 0);
  amount->addStretch();
  amount->addWidget(lblTotalAmt);
  amount->addWidget(lblTotalDisc);
  amount->addStretch();
  auto* total = new QHBoxLayout(pnlTotalPayment);
  total->setContentsMargins(20, 8, 20, 8);
  // "Total Amount" takes half of the band, the value the other half.
  total->addWidget(pnlTotalAmount, 1);
  total->addWidget(lblTotalAmtValue, 1);

  auto* left = new QVBoxLayout(pnlLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(grItemCart, 1);
  left->addWidget(pnlSummary);
  left->addWidget(pnlTotalPayment);

  auto* pnlRight = new QFrame(this);
  pnlRight->setObjectName("pnlRight");
  pnlRight->setStyleSheet(QString("#pnlRight { background: %1; }").arg(ColorText(TAppColor::SurfaceMuted)));
  imgQR = new QLabel(pnlRight);
  imgQR->setAlignment(Qt::AlignCenter);
  imgQR->setMinimumSize(1, 1);
  // A label normally asks for the size of its pixmap. Ignoring that, together with the tiny
  // minimum size, keeps a large photo from stretching the panel or the window.
  imgQR->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  lblWelcome = new QLabel("Welcome", pnlRight);
  lblWelcome->setAlignment(Qt::AlignCenter);
  lblWelcome->setStyleSheet(QString("font-size: 36pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextSecondary)));
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 0, 0);
  // Picture and welcome text have equal stretch, but ShowPicture hides one of them, so the other
  // fills the panel.
  right->addWidget(imgQR, 1);
  right->addWidget(lblWelcome, 1);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  // No stretch for the left side: resizeEvent fixes its width and the right side takes the rest.
  body->addWidget(pnlLeft);
  body->addWidget(pnlRight, 1);

  lblFooter = new QLabel("Thank you for shopping with us.", this);
  lblFooter->setFixedHeight(40);
  lblFooter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblFooter->setStyleSheet("color: grey; padding-right: 24px;");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlTop);
  layout->addLayout(body, 1);
  layout->addWidget(lblFooter);

  TimerRotation = new QTimer(this);
  connect(TimerRotation, &QTimer::timeout, this, [this] { ShowNextMedia(); });

  // The built-in logo comes first; LoadLogo replaces it only when a usable one is stored.
  LoadImageResource(imgLogo, "VENDRA_LOGO");
  ApplySettings();
  // Picks up a cart that was registered before this window existed; with none registered the table
  // is empty.
  SetCartModel(RegisteredCart());
  AdjustGridFonts();
}

// FCart is a member and is destroyed before the base class deletes the child widgets, so the grid
// lets go of the model while both still exist.
TfrmCustomerDisplay::~TfrmCustomerDisplay() { grItemCart->setModel(nullptr); }

// Applies the title and total band settings from TAppSession. A font size of 0 or less falls back
// to 20 points, since a point size must be positive, and an empty title leaves the label's current
// text.
void TfrmCustomerDisplay::ApplySettings() {
  QFont title = lblTitle->font();
  title.setBold(true);
  if (TAppSession::CustScreenFontSize > 0) title.setPointSize(TAppSession::CustScreenFontSize);
  else title.setPointSize(20);
  lblTitle->setFont(title);
  if (!TAppSession::CustScreenTitle.empty()) lblTitle->setText(QString::fromStdString(TAppSession::CustScreenTitle));
  // A colour of 0 is what an absent setting reads as: the theme's colours stand in, so the total
  // never shows black on black.
  const bool ownColors = TAppSession::CustScreenBgColor != 0 || TAppSession::CustScreenFontColor != 0;
  const std::uint32_t band = ownColors ? StoredColorToRgb(TAppSession::CustScreenBgColor) : TAppColor::Primary;
  const std::uint32_t text = ownColors ? StoredColorToRgb(TAppSession::CustScreenFontColor) : TAppColor::OnPrimary;
  pnlTotalPayment->setStyleSheet(QString("#pnlTotalPayment { background: %1; }").arg(ColorText(band)));
  const QString color = QString("color: %1;").arg(ColorText(text));
  lblTotalAmt->setStyleSheet(color + " font-weight: 700; font-size: 14pt;");
  lblTotalDisc->setStyleSheet(color);
  lblTotalAmtValue->setStyleSheet(color + " font-weight: 700; font-size: 30pt;");
}

void TfrmCustomerDisplay::LoadLogo() {
  const std::string bytes = TCustomerDisplayController::LogoBytes();
  // No stored logo, or bytes that do not decode as a picture, leaves the current logo in place.
  if (bytes.empty()) return;
  QPixmap logo;
  if (logo.loadFromData(QByteArray::fromStdString(bytes)))
    imgLogo->setPixmap(logo.scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmCustomerDisplay::SetCartModel(QAbstractItemModel* cart) { FCart->SetSource(cart); }

void TfrmCustomerDisplay::ShowNextMedia() {
  // A picture that cannot be read is skipped: the next tick tries the next one.
  const std::optional<std::string> file = FController.NextMedia();
  if (!file) return;
  QPixmap picture;
  // The picture on screen stays until another one loads, so an unreadable file causes no blank
  // panel.
  if (!picture.load(QString::fromStdString(*file))) return;
  imgQR->setPixmap(picture);
  ShowPicture();
}

void TfrmCustomerDisplay::ShowPicture() {
  // The label's own pixmap decides between picture and welcome text, so this can be called at any
  // time, also when no picture was ever loaded.
  const bool hasPicture = !imgQR->pixmap().isNull();
  lblWelcome->setVisible(!hasPicture);
  imgQR->setVisible(hasPicture);
  // The picture is stretched to the label's full area, and its proportions are not kept.
  if (hasPicture) imgQR->setScaledContents(true);
}

void TfrmCustomerDisplay::AdjustGridFonts() {
  QFont font = grItemCart->font();
  font.setPointSize(12);
  grItemCart->setFont(font);
  QFont header = grItemCart->horizontalHeader()->font();
  header.setPointSize(10);
  grItemCart->horizontalHeader()->setFont(header);
}

void TfrmCustomerDisplay::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  // Keeps the cart at 40 percent of the window whatever its contents ask for: 768 pixels of 1920,
  // 546 of 1366.
  pnlLeft->setFixedWidth(int(std::lround(width() * 0.4)));
}

void TfrmCustomerDisplay::ShowOnCustomerMonitor() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const int index = TCustomerDisplayController::FindCustomerMonitor(int(screens.size()),
                                                                    int(screens.indexOf(QGuiApplication::primaryScreen())));
  // With a single screen the window is left where the system puts it, and the index is not used.
  if (screens.size() > 1) {
    QScreen* screen = screens[index];
    setScreen(screen);
    // Moved onto the target monitor before it is shown, because maximizing fills the monitor the
    // window is on.
    setGeometry(screen->geometry());
  }
  showMaximized();
}

// Null while no display is open, so callers have to test it.
TfrmCustomerDisplay* CustomerDisplayForm() { return TheDisplay().get(); }

// Reads the settings and starts the slide show. Load has to come first, as the picture list and
// interval come from it; its database errors leave through here to the caller.
void TfrmCustomerDisplay::LoadFromSettings() {
  FController.Load();
  LoadLogo();
  // The first picture appears at once instead of after a full interval.
  ShowNextMedia();
  // ShowNextMedia returns early without a readable picture, so the choice between picture and
  // welcome text is made here in any case.
  ShowPicture();
  TimerRotation->setInterval(FController.IntervalMs());
  // An interval of 0 would make the timer fire continuously, so it runs only when TimerEnabled
  // allows it.
  if (FController.TimerEnabled()) TimerRotation->start();
  else TimerRotation->stop();
}

void ShowCustomerDisplay() {
  // Built aside and stored last: if loading the settings throws, the display already open stays as
  // it was.
  auto display = std::make_unique<TfrmCustomerDisplay>();
  display->LoadFromSettings();
  if (TfrmCustomerDisplay* old = TheDisplay().get()) {
    // The new display carries over what the checkout showed.
    for (auto [from, to] : {std::pair{old->lblSubtotalValue, display->lblSubtotalValue}, {old->lblTaxValue, display->lblTaxValue},
                            {old->lblBillDiscValue, display->lblBillDiscValue}, {old->lblItemQty, display->lblItemQty},
                            {old->lblTotalDisc, display->lblTotalDisc}, {old->lblTotalAmtValue, display->lblTotalAmtValue}})
      to->setText(from->text());
  }
  display->ShowOnCustomerMonitor();
  // The reference is process-wide and would outlive the application object: the window goes when
  // the event loop ends.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, display.get(), [] { CloseCustomerDisplay(); });
  // The previous window is destroyed here, after the new one is on screen, so the customer sees no
  // gap.
  TheDisplay() = std::move(display);
}

// Does nothing when no display is open, so it may be called more than once.
void CloseCustomerDisplay() { TheDisplay().reset(); }

void SetCustomerDisplayCartModel(QAbstractItemModel* cart) {
  // Remembered even without an open display, for the next one to pick up; nullptr withdraws the
  // cart.
  RegisteredCart() = cart;
  if (TfrmCustomerDisplay* display = TheDisplay().get()) display->SetCartModel(cart);
}
