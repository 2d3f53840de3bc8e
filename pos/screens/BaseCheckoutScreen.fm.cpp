/*
 * Builds the Qt window of the checkout and passes what the cashier does to the controller, which
 * holds the cart. The constructor creates the controller and the bare controls; Initialize must
 * follow, as it gives the grid its columns and data and places the panels. Every show restores the
 * grid layout and rebuilds the action buttons and the payment strip, and every hide stores the
 * layout. Keys and wheel turns reach the controller or the cart through one event filter, while
 * clicks and shortcuts meet in ExecuteButtonAction. The cart's cursor is the shared state: it is
 * the line that grid, keys and buttons act on.
 */
#include "BaseCheckoutScreen.fm.h"

#include "CheckoutActions.h"
#include "MembershipCard.fm.h"
#include "PaymentMethodStrip.fm.h"

#include <AppConfig.h>
#include <AppSession.h>
#include <DataGrid.h>
#include <GridModel.h>
#include <ImageResources.h>
#include <PosDialogs.h>
#include <ShortcutFilter.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace {

// The button's caption; a Qt button breaks its line at "\n" alone.
std::string ButtonText(std::string ACaption) {
  // Removes the \r of the first \r\n pair, so "Hold\r\nBill" becomes "Hold\nBill". A caption
  // without such a pair is returned as it came.
  const std::size_t crlf = ACaption.find("\r\n");
  if (crlf != std::string::npos) ACaption.erase(crlf, 1);
  return ACaption;
}

// A null or unknown name gives an empty icon instead of an error. MakeActionButton relies on this
// to recognise a blank button by its null icon.
QIcon IconOrNone(const char* AName) { return AName && ImageExists(AName) ? ImageIcon(AName) : QIcon(); }

// Plain text keeps Qt from reading codes or names as markup: a promoter code with "<b>" in it is
// shown letter by letter.
QLabel* MakeLabel(QWidget* AParent, const char* AName, const char* AText, const char* AStyle = nullptr) {
  auto* label = new QLabel(AText, AParent);
  label->setObjectName(AName);
  label->setTextFormat(Qt::PlainText);
  if (AStyle) label->setStyleSheet(AStyle);
  return label;
}

// Without a focus policy a click leaves the keyboard focus where it was, so the cashier can go on
// typing or scanning in the search box.
QPushButton* MakeIconButton(QWidget* AParent, const char* AName, const char* AImage, const char* AHint) {
  auto* button = new QPushButton(AParent);
  button->setObjectName(AName);
  button->setIcon(IconOrNone(AImage));
  button->setIconSize(QSize(22, 22));
  button->setToolTip(AHint);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(40, 40);
  return button;
}

}  // namespace

TfrmBaseCheckout::TfrmBaseCheckout(QWidget* AOwner, TScreenLayout ALayout, TCheckoutServices AServices,
                                   TConfiguredButtonsFunc AConfigured)
    : TBaseForm(AOwner), FLayout(ALayout), FConfigured(std::move(AConfigured)) {
  setObjectName("frmCheckout");
  // The controller receives this window as its view before any control exists. The view methods
  // use the controls, so the controller must not call them until CreateControls has run.
  FController = std::make_unique<TBaseCheckoutScreenController>(*this, std::move(AServices));
  CreateControls();
}

TfrmBaseCheckout::~TfrmBaseCheckout() {
  // The shortcut callbacks hold a pointer to this window, so they must leave the application-wide
  // filter before the window is gone.
  for (int id : FShortcutIds) TShortcutFilter::Instance().Remove(id);
  // An exception must not escape a destructor, since that would end the program at once. This is
  // why the layout is stored directly here and not through ShowGridLayout, which opens a message
  // box on failure.
  try {
    FGrid->StoreLayout(GetGridLayoutIniPath(), "gvItemCart");
  } catch (const std::exception&) {
    // Closing the program: a layout that cannot be written is not worth a message box now.
  }
}

// To be called once after construction. The grid gets its columns and the cart first, then the
// panels are placed, and only then does the controller start its own work on the finished window.
void TfrmBaseCheckout::Initialize() {
  PrepareCartGrid();
  PlaceControls();
  Guarded([this] { FController->FormCreate(); });
}

// Falls back to the window's own width while Qt knows no screen for it.
int TfrmBaseCheckout::ScreenWidth() const { return screen() ? screen()->geometry().width() : width(); }

// Only creates the controls and fills the panels; where the panels go is left to PlaceControls.
// Each control has a Qt parent that deletes it, so nothing here needs a delete of its own.
void TfrmBaseCheckout::CreateControls() {
  setStyleSheet("TfrmBaseCheckout, QWidget#frmCheckout { background: #F4F4F8; }");

  pnlHeader = new QFrame(this);
  pnlHeader->setObjectName("pnlHeader");
  pnlHeader->setStyleSheet("QFrame#pnlHeader { background: white; border-bottom: 1px solid #E0E0E8; }");
  pnlLogo = new QFrame(pnlHeader);
  pnlLogo->setObjectName("pnlLogo");
  auto* logo = new QLabel(pnlLogo);
  logo->setObjectName("imgVendraLogo");
  // Images are optional throughout: without this one the label just stays blank.
  if (ImageExists("Kassora_PORTRAIT")) logo->setPixmap(ImagePixmap("Kassora_PORTRAIT", QSize(32, 32)));
  (new QHBoxLayout(pnlLogo))->addWidget(logo);
  auto* header = new QHBoxLayout(pnlHeader);
  header->setContentsMargins(8, 4, 8, 4);
  header->addWidget(pnlLogo);
  header->addWidget(MakeLabel(pnlHeader, "lblBill", "Bill:", "font-weight: 600;"));
  lblBillNo = MakeLabel(pnlHeader, "lblBillNo", "", "font-weight: 600; color: #4B3BC0;");
  header->addWidget(lblBillNo);
  header->addStretch(1);
  header->addWidget(MakeLabel(pnlHeader, "lblPromoter", "Promoter:"));
  lblPromoterDesc = MakeLabel(pnlHeader, "lblPromoterDesc", "", "font-weight: 600;");
  header->addWidget(lblPromoterDesc);
  header->addSpacing(16);
  header->addWidget(MakeLabel(pnlHeader, "lblPriceTag", "Price Tag:"));
  lblPriceTagCode = MakeLabel(pnlHeader, "lblPriceTagCode", "", "font-weight: 600;");
  header->addWidget(lblPriceTagCode);
  header->addSpacing(16);
  pnlMember = new QFrame(pnlHeader);
  pnlMember->setObjectName("pnlMember");
  pnlMember->setFixedWidth(330);
  auto* memberLayout = new QHBoxLayout(pnlMember);
  memberLayout->setContentsMargins(0, 0, 0, 0);
  // No pointer is kept, as the panel owns the membership card and deletes it.
  memberLayout->addWidget(new TfrmMembership(pnlMember));
  header->addWidget(pnlMember);

  pnlSearchBar = new QFrame(this);
  pnlSearchBar->setObjectName("pnlSearchBar");
  FSearchEdit = new QLineEdit(pnlSearchBar);
  FSearchEdit->setObjectName("btnSearchEdit");
  FSearchEdit->setPlaceholderText("Enter goods / POS key");
  FSearchEdit->setMinimumHeight(40);
  FSearchEdit->setStyleSheet("QLineEdit { font-size: 13pt; padding: 2px 8px; border: 1px solid #C8C8D8; border-radius: 6px;"
                             " background: white; }");
  if (ImageExists("BARCODE")) FSearchEdit->addAction(ImageIcon("BARCODE"), QLineEdit::LeadingPosition);
  btnItemLookUp = MakeIconButton(pnlSearchBar, "btnItemLookUp", "SEARCH_WHITE", "Shortcut Key = Insert");
  TBaseForm::SetButtonColors(btnItemLookUp, 0x6B4EE1, 0xFFFFFF);
  btnMoveUp = MakeIconButton(pnlSearchBar, "btnMoveUp", "MOVEUP", "Ctrl + Up");
  btnMoveDown = MakeIconButton(pnlSearchBar, "btnMoveDown", "MOVEDOWN", "Ctrl + Down");
  auto* search = new QHBoxLayout(pnlSearchBar);
  search->setContentsMargins(8, 6, 8, 6);
  search->addWidget(FSearchEdit, 1);
  search->addWidget(btnItemLookUp);
  search->addWidget(btnMoveUp);
  search->addWidget(btnMoveDown);
  // Lets eventFilter see the keys of the search box before the edit does, which is how it can take
  // keys away from the edit.
  FSearchEdit->installEventFilter(this);
  // The look-up gets a callback instead of returning a result, so it can hand over items as they
  // are picked. Without a look-up service the button does nothing.
  connect(btnItemLookUp, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      if (FController->Services().ItemLookUp)
        FController->Services().ItemLookUp([this](const TItem& item) { FController->AddItemFromList(item); });
    });
  });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { Guarded([this] { FController->MoveSelection(-1); }); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { Guarded([this] { FController->MoveSelection(1); }); });

  FGrid = new TDataGrid(this);
  FGrid->setObjectName("grItemCart");

  pnlPurchaseInfo = new QFrame(this);
  pnlPurchaseInfo->setObjectName("pnlPurchaseInfo");
  pnlPurchaseInfo->setStyleSheet("QFrame#pnlPurchaseInfo { background: white; border: 1px solid #E0E0E8; border-radius: 6px; }");
  const char* amountStyle = "font-size: 11pt; font-weight: 600;";
  lblItemQty = MakeLabel(pnlPurchaseInfo, "lblItemQty", "(items)", "color: #666;");
  lblTotalDisc = MakeLabel(pnlPurchaseInfo, "lblTotalDisc", "(Total Disc: 0.00)", "color: #666;");
  lblSubTotalAmount = MakeLabel(pnlPurchaseInfo, "lblSubTotalAmount", "0.00", amountStyle);
  lblTaxAmount = MakeLabel(pnlPurchaseInfo, "lblTaxAmount", "0.00", amountStyle);
  lblBillDiscAmount = MakeLabel(pnlPurchaseInfo, "lblBillDiscAmount", "0.00", amountStyle);
  lblTotalAmount = MakeLabel(pnlPurchaseInfo, "lblTotalAmount", "0.00", "font-size: 22pt; font-weight: 700; color: #4B3BC0;");
  imgBillDisc = MakeIconButton(pnlPurchaseInfo, "imgBillDisc", "BILL_DISC", "Bill discount");
  imgBillDisc->setFixedSize(28, 28);
  imgBillDisc->setFlat(true);
  auto* totals = new QGridLayout(pnlPurchaseInfo);
  totals->setContentsMargins(10, 6, 10, 6);
  totals->setVerticalSpacing(2);
  totals->addWidget(lblItemQty, 0, 0);
  totals->addWidget(lblTotalDisc, 0, 1, 1, 2, Qt::AlignRight);
  // The captions and values of the three middle lines. They take the grid rows 1 to 3 under the
  // item count in row 0, and the loop leaves row at 4 for the TOTAL line.
  const std::pair<const char*, QLabel*> lines[] = {
      {"Subtotal", lblSubTotalAmount}, {"Tax", lblTaxAmount}, {"Bill Disc.", lblBillDiscAmount}};
  int row = 1;
  for (const auto& [caption, value] : lines) {
    totals->addWidget(MakeLabel(pnlPurchaseInfo, "", caption), row, 0);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals->addWidget(value, row, 2);
    ++row;
  }
  // The fixed row 3 is the "Bill Disc." line: Subtotal is 1, Tax is 2. If a line is put in above
  // it, this number must move too, while the TOTAL line follows row by itself.
  totals->addWidget(imgBillDisc, 3, 1, Qt::AlignRight);
  totals->addWidget(MakeLabel(pnlPurchaseInfo, "lblTotal", "TOTAL", "font-size: 12pt; font-weight: 700;"), row, 0);
  lblTotalAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totals->addWidget(lblTotalAmount, row, 1, 1, 2);
  totals->setColumnStretch(2, 1);

  pnlPayment = new QFrame(this);
  pnlPayment->setObjectName("pnlPayment");
  // The layout stays empty until UI_CreatePaymentButton puts the payment strip into it.
  auto* payment = new QVBoxLayout(pnlPayment);
  payment->setContentsMargins(0, 0, 0, 0);

  pnlItemButton = new QWidget(this);
  pnlItemButton->setObjectName("pnlItemButton");
  pnlSysButton = new QWidget(this);
  pnlSysButton->setObjectName("pnlSysButton");
}

// Defines the cart columns and ties the grid to the cart. Column names are used as keys by
// HideCartColumns, StretchNameColumn and GridCellClicked, so renaming one here means changing it
// there as well.
void TfrmBaseCheckout::PrepareCartGrid() {
  // Shared form of the amount columns: read-only, with thousands separators and two decimals, so
  // 1234.5 shows as 1,234.50.
  const auto money = [](const char* name, const char* field, const char* caption, int width) {
    return TGridColumn{.Name = name, .FieldName = field, .Caption = caption, .Width = width, .DisplayFormat = "#,##0.00",
                       .ReadOnly = true};
  };
  std::vector<TGridColumn> columns = {
      {.Name = "gvItemCartDELETE", .Caption = "", .Width = 32, .ReadOnly = true, .Filterable = false,
       .Kind = TGridColumnKind::Image, .Image = [](const TGridCell&) { return std::string("CLOSE"); }},
      {.Name = "gvItemCartNUMBER", .Caption = "#", .Width = 36, .Align = TGridAlign::Center, .ReadOnly = true,
       .DisplayText = [](const TGridCell& cell, const std::string&) { return std::to_string(cell.ViewRow + 1); }},
      {.Name = "gvItemCartCODE", .FieldName = "CODE", .Caption = "SKU", .Width = 90, .ReadOnly = true},
      {.Name = "gvItemCartDESCRIPTION", .FieldName = "DESCRIPTION", .Caption = "NAME", .Width = 260, .ReadOnly = true},
      {.Name = "gvItemCartDESCRIPTION2", .FieldName = "DESCRIPTION2", .Caption = "DESC 2", .Width = 120,
       .Visible = false, .ReadOnly = true},
      {.Name = "gvItemCartREMARK", .FieldName = "REMARK1", .Caption = "REMARK", .Width = 120, .Visible = false,
       .ReadOnly = true},
      {.Name = "gvItemCartUOM", .FieldName = "UOM", .Caption = "UOM", .Width = 55, .ReadOnly = true},
      {.Name = "gvItemCartGROUP", .FieldName = "GROUP", .Caption = "GROUP", .Width = 70, .Visible = false,
       .ReadOnly = true},
      {.Name = "gvItemCartBATCH_NO", .FieldName = "BATCH_NO", .Caption = "BATCH NO", .Width = 90, .Visible = false,
       .ReadOnly = true},
      {.Name = "gvItemCartSERIAL_NO", .FieldName = "SERIAL_NO", .Caption = "SERIAL NO", .Width = 110, .Visible = false,
       .ReadOnly = true},
      {.Name = "gvItemCartQTY", .FieldName = "QTY", .Caption = "QTY", .Width = 70, .DisplayFormat = "#,##0.###",
       .Align = TGridAlign::Right, .ReadOnly = true},
      money("gvItemCartREF_PRICE", "REF_PRICE", "U/ PRICE", 85),
      {.Name = "gvItemCartDISCOUNT", .FieldName = "DISCOUNT", .Caption = "DISCOUNT", .Width = 80, .Visible = false,
       .ReadOnly = true},
      {.Name = "gvItemCartDISC_VALUE", .FieldName = "DISC_VALUE", .Caption = "DISC AMT", .Width = 80,
       .DisplayFormat = "0.00;-0.00", .ReadOnly = true},
      money("gvItemCartNETPRICEEXTAX", "NET_PRICE_EX_TAX", "SUBTOTAL", 90),
      {.Name = "gvItemCartTAX", .FieldName = "TAX", .Caption = "TAX", .Width = 60, .ReadOnly = true,
       .DisplayText =
           [](const TGridCell& cell, const std::string& text) {
             // An exempted line keeps its rate in EXEMPTED_TAX and not in TAX. The cell then shows
             // that rate behind a no-entry sign, and other lines show the plain TAX text.
             const std::string exempted = cell.Record.AsString("EXEMPTED_TAX");
             return exempted.empty() ? text : "\u26D4" + exempted;
           }},
      {.Name = "gvItemCartTAXINCLUSIVE", .FieldName = "TAX_INCLUSIVE", .Caption = "TAX INCLUSIVE", .Width = 90,
       .Visible = false, .ReadOnly = true, .Kind = TGridColumnKind::CheckBox},
      money("gvItemCartTAXAMT", "TAX_AMT", "TAX AMT", 80),
      money("gvItemCartNET_PRICE", "NET_PRICE", "NET PRICE", 95),
  };
  // The cart starts without cell editing; HideCartColumns later keeps whichever mode is set.
  SetupCartColumns(std::move(columns), false);
  // The first match wins: promotion header, then promotion group item, then missing item. A
  // missing item inside a promotion group gets the group background but not the grey text.
  FGrid->Model().RowStyle = [](const TGridCell& cell, const TGridColumn&) {
    TGridCellStyle style;
    if (cell.Record.AsBoolean("IS_PROMOTION_HEADER")) {
      style.Background = 0xF8F4FF;
      style.Bold = false;
    } else if (cell.Record.AsBoolean("IS_PROMOTION_GROUP_ITEM")) {
      style.Background = 0xFAFAFF;
    } else if (cell.Record.AsBoolean("IS_MISSING")) {
      style.TextColor = 0xAAAAAA;
    }
    return style;
  };
  // The grid is given a pointer to the controller's own cart, not a copy, so both work on the same
  // lines and the same cursor.
  FGrid->SetDataSet(&FController->Cart());
  QTableView* view = FGrid->View();
  // Two filters are needed because Qt sends key presses to the view but wheel turns to its
  // viewport. eventFilter tells the two apart by the watched object.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  view->verticalHeader()->setDefaultSectionSize(36);
  view->setIconSize(QSize(18, 18));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(view, &QTableView::clicked, this, [this](const QModelIndex& index) { GridCellClicked(index.column()); });
}

// Works on a copy of the current columns and sets the grid up again with it, passing FCartEditing
// so that the editing mode survives. Names that match no column are ignored, and no column is made
// visible again.
void TfrmBaseCheckout::HideCartColumns(const std::vector<std::string>& ANames) {
  std::vector<TGridColumn> columns = FGrid->Model().Columns();
  for (TGridColumn& column : columns)
    if (std::find(ANames.begin(), ANames.end(), column.Name) != ANames.end()) column.Visible = false;
  SetupCartColumns(std::move(columns), FCartEditing);
}

// The one place that sets up the cart columns, so that FCartEditing stays in step with the grid
// and the name column is stretched again after each setup.
void TfrmBaseCheckout::SetupCartColumns(std::vector<TGridColumn> AColumns, bool AEditing) {
  FCartEditing = AEditing;
  // Sorting is off, so the lines stay in the order of the cart. The # column counts the rows
  // shown, and the line jump of the search box counts cart records, so the two agree only in that
  // order.
  FGrid->Setup(std::move(AColumns), {.Sorting = false, .Editing = AEditing});
  StretchNameColumn();
}

void TfrmBaseCheckout::StretchNameColumn() {
  // The name takes the room the other columns leave.
  const int name = FGrid->Model().ColumnIndex("gvItemCartDESCRIPTION");
  // A negative index means that there is no such column, and then nothing is stretched.
  if (name >= 0) FGrid->View()->horizontalHeader()->setSectionResizeMode(name, QHeaderView::Stretch);
}

// True reads the saved layout, false writes it, both under the same file and section name. A file
// error is shown to the user and goes no further, so showing and hiding the window carry on.
void TfrmBaseCheckout::ShowGridLayout(bool ARestore) {
  try {
    if (ARestore) {
      FGrid->RestoreLayout(GetGridLayoutIniPath(), "gvItemCart");
    } else {
      FGrid->StoreLayout(GetGridLayoutIniPath(), "gvItemCart");
    }
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
}

// --- View face ---

std::string TfrmBaseCheckout::SearchText() const { return FSearchEdit->text().toStdString(); }
void TfrmBaseCheckout::SetSearchText(const std::string& AText) { FSearchEdit->setText(QString::fromStdString(AText)); }
void TfrmBaseCheckout::FocusSearchBox() { FSearchEdit->setFocus(); }
void TfrmBaseCheckout::FocusCartGrid() { FGrid->View()->setFocus(); }

// Moves the cart's cursor, which the grid follows. After JumpToLine the cursor is already on the
// line, and the last condition then avoids setting it a second time.
void TfrmBaseCheckout::FocusRow(int ARecNo) {
  TMemDataSet& cart = FController->Cart();
  if (ARecNo >= 1 && ARecNo <= cart.RecordCount() && cart.RecNo() != ARecNo) cart.SetRecNo(ARecNo);
}

void TfrmBaseCheckout::ShowTotals(const TCheckoutTotalsTexts& ATexts) {
  lblItemQty->setText(QString::fromStdString(ATexts.ItemQty));
  lblTotalDisc->setText(QString::fromStdString(ATexts.TotalDisc));
  lblSubTotalAmount->setText(QString::fromStdString(ATexts.SubTotal));
  lblTaxAmount->setText(QString::fromStdString(ATexts.Tax));
  lblBillDiscAmount->setText(QString::fromStdString(ATexts.BillDisc));
  lblTotalAmount->setText(QString::fromStdString(ATexts.Total));
}

void TfrmBaseCheckout::ShowPromoter(const std::string& ACode) { lblPromoterDesc->setText(QString::fromStdString(ACode)); }
void TfrmBaseCheckout::ShowPriceTag(const std::string& ACode) { lblPriceTagCode->setText(QString::fromStdString(ACode)); }
void TfrmBaseCheckout::ShowDocNo(const std::string& ADocNo) { lblBillNo->setText(QString::fromStdString(ADocNo)); }
bool TfrmBaseCheckout::IsShownAndFocusable() const { return isVisible() && isEnabled(); }

void TfrmBaseCheckout::Cart_ReaddItemAfterSync() {
  // Reloading the lines against the new items belongs to the controller's bill reloading; until
  // then the cart is recalculated against the reloaded prices.
  Guarded([this] { FController->RecalculateCart(); });
}

// --- Life cycle ---

void TfrmBaseCheckout::showEvent(QShowEvent* AEvent) {
  TBaseForm::showEvent(AEvent);
  Guarded([this] { LayoutShow(); });
}

// BaseShow comes first, so the actions are registered and the controller's FormShow has run before
// the buttons and the payment strip are built.
void TfrmBaseCheckout::LayoutShow() {
  BaseShow();
  UI_CreateActionButtons();
  UI_CreatePaymentButton();
}

// Runs at each show and not just once, so the steps here must bear being repeated.
void TfrmBaseCheckout::BaseShow() {
  RegPOSBtnAction();
  ShowGridLayout(true);
  pnlLogo->setFixedWidth(LogoWidth(width()));
  FController->FormShow();
  // Read again at every show, so a changed discount setting takes effect the next time the window
  // appears.
  imgBillDisc->setVisible(TAppSession::EnableTotalDiscount);
}

void TfrmBaseCheckout::hideEvent(QHideEvent* AEvent) {
  // Hidden, the window's shortcuts stop on their own: the filter fires only for visible scopes.
  ShowGridLayout(false);
  // The layout has been stored by now, so the controller's own closing work can no longer affect
  // what is saved.
  FController->FormHide();
  TBaseForm::hideEvent(AEvent);
}

void TfrmBaseCheckout::resizeEvent(QResizeEvent* AEvent) {
  TBaseForm::resizeEvent(AEvent);
  // The width of the logo panel depends on the width of the window, so it is worked out again here
  // as well as in BaseShow.
  pnlLogo->setFixedWidth(LogoWidth(width()));
  LayoutResize();
}

// --- Keys ---

bool TfrmBaseCheckout::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Form-wide keys come first, wherever the focus is. Only a key that the form leaves alone goes
  // to the search box or grid handler, and only one that neither takes goes on to the control
  // itself. Returning true means that Qt does not deliver the event any further.
  if (AEvent->type() == QEvent::KeyPress) {
    auto& key = static_cast<QKeyEvent&>(*AEvent);
    if (FormKeyDown(key)) return true;
    if (AWatched == FSearchEdit) {
      bool consumed = false;
      Guarded([&] { consumed = FController->SearchBoxKeyDown(key.key()); });
      if (consumed) return true;
    } else if (AWatched == FGrid->View() && GridKeyDown(key)) {
      return true;
    }
  } else if (AEvent->type() == QEvent::Wheel && AWatched == FGrid->View()->viewport()) {
    // GridWheel returns true in every case, so the table never scrolls by the wheel itself, not
    // even at the first or last line.
    return GridWheel(static_cast<QWheelEvent*>(AEvent)->angleDelta().y());
  }
  return TBaseForm::eventFilter(AWatched, AEvent);
}

// Hands the controller the key and the three modifiers in the order Shift, Ctrl, Alt. The result
// starts as false, so a call that does not run to its end leaves the key to the normal handling.
bool TfrmBaseCheckout::FormKeyDown(QKeyEvent& AEvent) {
  const Qt::KeyboardModifiers mods = AEvent.modifiers();
  bool consumed = false;
  Guarded([&] {
    consumed = FController->FormKeyDown(
        AEvent.key(), {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier), mods.testFlag(Qt::AltModifier)});
  });
  return consumed;
}

bool TfrmBaseCheckout::GridKeyDown(QKeyEvent& AEvent) {
  TMemDataSet& cart = FController->Cart();
  // Up on the first line, or in an empty grid, leaves the grid for the search box. On lower lines
  // the key is left to the table, which moves up by one.
  if (AEvent.key() == Qt::Key_Up && (cart.IsEmpty() || cart.RecNo() <= 1)) {
    FocusSearchBox();
    return true;
  }
  // The key counts as used even if the access right is refused, so the table does not see it. In
  // an empty cart it is left alone.
  if (AEvent.key() == Qt::Key_Delete && !cart.IsEmpty()) {
    Guarded([this] {
      if (CheckAccessRight(RightId::DeleteScanItem)) FController->DeleteCurrentLine();
    });
    return true;
  }
  return false;
}

bool TfrmBaseCheckout::GridWheel(int ADelta) {
  // The wheel moves the focused line, never the view by itself.
  TMemDataSet& cart = FController->Cart();
  if (ADelta != 0 && !cart.IsEmpty()) {
    const int target = cart.RecNo() + (ADelta < 0 ? 1 : -1);
    if (target >= 1 && target <= cart.RecordCount()) cart.SetRecNo(target);
  }
  return true;
}

void TfrmBaseCheckout::GridCellClicked(int AColumn) {
  // The column is looked up by name at each click, since its index depends on the columns set up.
  // Clicks in other columns do nothing here, and deleting needs the same access right as the
  // Delete key.
  if (AColumn != FGrid->Model().ColumnIndex("gvItemCartDELETE") || FController->Cart().IsEmpty()) return;
  Guarded([this] {
    if (CheckAccessRight(RightId::DeleteScanItem)) FController->DeleteCurrentLine();
  });
}

// --- Actions and buttons ---

void TfrmBaseCheckout::RegPOSBtnAction() { FController->RegPOSBtnAction(); }

// The common end of button clicks and keyboard shortcuts, so both run an action in the same way.
void TfrmBaseCheckout::ExecuteButtonAction(int ATag) {
  Guarded([&] { Actions().ExecuteButtonAction(ATag); });
}

// Undoes what MakeActionButton built: shortcuts, buttons, then the entries in the action list. The
// shortcuts go first because their callbacks carry tags of the old set and would run the wrong
// action after a rebuild.
void TfrmBaseCheckout::ClearActionButtons() {
  for (int id : FShortcutIds) TShortcutFilter::Instance().Remove(id);
  FShortcutIds.clear();
  qDeleteAll(FSysButtons);
  qDeleteAll(FItemButtons);
  // qDeleteAll deletes the buttons but leaves their pointers in the list, so the lists must be
  // emptied before anything reads them again.
  FSysButtons.clear();
  FItemButtons.clear();
  Actions().ClearActionButtons();
}

QToolButton* TfrmBaseCheckout::MakeActionButton(const TCheckoutActionEntry& AEntry) {
  // The tag is the position in PosButtons(). It is copied so that the click and shortcut callbacks
  // hold a plain number and do not depend on the entry, which is only a reference here.
  const int tag = AEntry.Tag;
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromStdString("btn" + Actions().PosButtons()[std::size_t(tag)].SysActionName));
  button->setText(QString::fromStdString(ButtonText(AEntry.Caption)));
  // Joins a caption of several lines into one for the hint: "Hold" above "Bill" becomes "Hold
  // Bill".
  button->setToolTip(button->text().simplified());
  button->setIcon(IconOrNone(AEntry.IconName.empty() ? nullptr : AEntry.IconName.c_str()));
  // Windows wider than 1366 pixels get icons of 40, others of 28. The size is fixed when the
  // button is made, so a later resize shows only after the buttons are built again.
  const int iconSize = width() > 1366 ? 40 : 28;
  button->setIconSize(QSize(iconSize, iconSize));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  // With the size hints ignored, the equal stretch of the grid cells sets the button size. A long
  // caption would otherwise make its column wider than the others.
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  button->setStyleSheet("QToolButton { background: #F9F9F9; border: 1px solid #E2E2EA; border-radius: 6px; font-size: 9pt;"
                        " color: #222; padding: 2px; } QToolButton:pressed { background: #E8E4FB; }");
  if (AEntry.Caption.empty() && button->icon().isNull()) {
    // A blank definition only keeps a grid cell free: it shows as an empty place.
    button->setCursor(Qt::ArrowCursor);
    button->setStyleSheet("QToolButton { background: transparent; border: none; }");
  }
  connect(button, &QToolButton::clicked, this, [this, tag] { ExecuteButtonAction(tag); });
  // The id is kept because it is the only handle by which ClearActionButtons and the destructor
  // can take the shortcut out of the filter.
  if (!AEntry.Shortcut.IsEmpty())
    FShortcutIds.push_back(TShortcutFilter::Instance().Add(this, AEntry.Shortcut, [this, tag] { ExecuteButtonAction(tag); }));
  return button;
}

// Clears before loading, so each show starts from nothing and no shortcut is registered twice. The
// "TC" definitions fill the system buttons, the "AB" ones the item buttons, and they are placed
// only when both lists are complete.
void TfrmBaseCheckout::UI_CreateActionButtons() {
  ClearActionButtons();
  LoadButtonDefinitions();
  for (const TCheckoutActionEntry& entry : Actions().BuildActionButtons("TC")) FSysButtons.push_back(MakeActionButton(entry));
  for (const TCheckoutActionEntry& entry : Actions().BuildActionButtons("AB")) FItemButtons.push_back(MakeActionButton(entry));
  PlaceActionButtons();
}

// Fills row by row: with 4 columns, button 5 (counted from 0) goes to row 1, column 1. Buttons
// beyond ARows * ACols get no cell. Equal stretch keeps all cells the same size, including the
// ones without a button.
void TfrmBaseCheckout::FillButtonGrid(QGridLayout* AGrid, const QList<QToolButton*>& AButtons, int ARows, int ACols) {
  for (int c = 0; c < ACols; ++c) AGrid->setColumnStretch(c, 1);
  for (int r = 0; r < ARows; ++r) AGrid->setRowStretch(r, 1);
  for (int i = 0; i < AButtons.size() && i < ARows * ACols; ++i) {
    // The buttons were created as children of the window and must move to the panel that holds the
    // grid. Changing the parent hides a widget in Qt, hence the show() below.
    AButtons[i]->setParent(AGrid->parentWidget());
    AGrid->addWidget(AButtons[i], i / ACols, i % ACols);
    AButtons[i]->show();
  }
}

// --- Payment ---

void TfrmBaseCheckout::UI_CreatePaymentButton() {
  // The strip is built anew at each show, so it takes the payment list as it is at that moment. On
  // the first call the pointer is null, which delete accepts.
  delete FPaymentButtons;
  // The layout kind alone decides the rows, columns and image position of the strip.
  const TPaymentStripGrid grid = PaymentStripGrid(FLayout);
  FPaymentButtons = new TfrmPaymentButtons(
      pnlPayment, FController->State().PaymentList(), grid.ImagePos, grid.Rows, grid.Cols,
      [this](const std::string& code) { PaymentMethodClick(code); }, [this] { ProceedToPayment(); });
  pnlPayment->layout()->addWidget(FPaymentButtons);
  FPaymentButtons->show();
}

void TfrmBaseCheckout::PaymentMethodClick(const std::string& ACode) {
  Guarded([&] { FController->PaymentMethodClick(ACode); });
}

void TfrmBaseCheckout::ProceedToPayment() {
  // Starting from the strip keeps the rule that payment needs a total label, so the controller is
  // not even asked without one.
  if (HasTotalLabel()) Guarded([this] { FController->ProceedToPayment(nullptr); });
}
