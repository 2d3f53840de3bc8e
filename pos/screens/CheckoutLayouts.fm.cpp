/*
 * Arranges the checkout windows from widgets that the base class supplies, such as the header,
 * search bar, cart grid, totals and payment strip. Each window's PlaceControls puts them into
 * layouts, LoadButtonDefinitions chooses the button set and PlaceActionButtons puts the resulting
 * buttons on screen. The classic window computes button positions by hand and repeats that on each
 * resize, while the other four put the buttons into two stacked grid pages. Quantities typed on a
 * keypad or in the cart's cell end in the controller's SetLineQty. MakeCheckoutLayout maps a
 * layout value to its window.
 */
#include "CheckoutLayouts.fm.h"

#include "CatalogueView.fm.h"
#include "PaymentMethodStrip.fm.h"
#include "QtyEntry.h"
#include "QtyKeypad.fm.h"

#include <AppSession.h>
#include <DataGrid.h>
#include <GridModel.h>
#include <LoadingDialog.fm.h>
#include <PosDialogs.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Passing AParent to the constructor installs the layout on it, so AParent must not have a layout
// yet. Callers that need the header flush with the body set the spacing back to 0.
QVBoxLayout* Column(QWidget* AParent, int AMargin = 0) {
  auto* layout = new QVBoxLayout(AParent);
  layout->setContentsMargins(AMargin, AMargin, AMargin, AMargin);
  layout->setSpacing(6);
  return layout;
}

// The object name is what style sheets and findChild can address, so renaming a panel can break
// rules kept outside the code.
QFrame* Panel(QWidget* AParent, const char* AName) {
  auto* panel = new QFrame(AParent);
  panel->setObjectName(AName);
  return panel;
}

// The window's column: the header, then a body row the layout fills.
QHBoxLayout* HeaderAndBody(QWidget* AWindow, QWidget* AHeader) {
  auto* root = Column(AWindow);
  root->setSpacing(0);
  root->addWidget(AHeader);
  // Created without a parent because addLayout hands it to root, which then owns it. Callers add
  // their columns to the returned row from left to right.
  auto* body = new QHBoxLayout();
  body->setContentsMargins(8, 8, 8, 8);
  root->addLayout(body, 1);
  return body;
}

// A button too narrow for its caption (many of them on a small screen) shows its icon alone; the
// caption stays in its tip.
void ShowCaptionIfItFits(QToolButton* AButton, int AWidth) {
  // Lines are measured one by one, since a caption may be broken with a newline and only its
  // widest line counts. With lines of 70 and 90 pixels the button needs 98, so at 97 it shows the
  // icon alone. A button without an icon keeps its caption at any width, or it would be blank.
  int needed = 0;
  for (const QString& line : AButton->text().split('\n'))
    needed = std::max(needed, AButton->fontMetrics().horizontalAdvance(line));
  const bool fits = needed + 8 <= AWidth || AButton->icon().isNull();
  AButton->setToolButtonStyle(fits ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

}  // namespace

// --- Classic ---

TfrmClassicCheckout::TfrmClassicCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured)
    : TfrmBaseCheckout(AOwner, TScreenLayout::Classic, std::move(AServices), std::move(AConfigured)) {
  // Called from the concrete class because virtual calls made while a base constructor runs would
  // not reach this class's overrides. The paged base leaves the call to its subclasses for the
  // same reason.
  Initialize();
}

// The cart takes the spare width and height; the button column, the bottom bar, the totals and the
// payment strip have fixed sizes. pnlSysButton and pnlItemButton get no layout of their own,
// because ArrangeButtons sets their buttons' geometry directly.
void TfrmClassicCheckout::PlaceControls() {
  auto* root = Column(this);
  root->setSpacing(0);
  root->addWidget(pnlHeader);
  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(8, 8, 8, 0);
  auto* left = new QVBoxLayout();
  left->addWidget(pnlSearchBar);
  left->addWidget(CartGrid(), 1);
  middle->addLayout(left, 1);
  pnlItemButton->setFixedWidth(130);
  middle->addWidget(pnlItemButton);
  root->addLayout(middle, 1);
  QFrame* bottom = Panel(this, "pnlBottomBtn");
  bottom->setFixedHeight(150);
  auto* bar = new QHBoxLayout(bottom);
  bar->setContentsMargins(8, 8, 8, 8);
  bar->addWidget(pnlSysButton, 1);
  pnlPurchaseInfo->setFixedWidth(340);
  bar->addWidget(pnlPurchaseInfo);
  pnlPayment->setFixedWidth(360);
  bar->addWidget(pnlPayment);
  root->addWidget(bottom);
  // The panels are watched rather than just the window, since their final size comes from the
  // surrounding layouts and can change on its own, for example when the item panel is hidden or
  // shown.
  pnlSysButton->installEventFilter(this);
  pnlItemButton->installEventFilter(this);
}

// Custom mode passes the configured rows straight to the actions; other modes go through
// LoadPosButtons. ClassicButtonSet can therefore be given an empty row list here, as the mode that
// would use it has been handled already.
void TfrmClassicCheckout::LoadButtonDefinitions() {
  const int mode = GetCheckoutMode();
  if (mode == CheckoutModeCustom) {
    Actions().SetPosButtons(ConfiguredButtons());
  } else {
    LoadPosButtons(ClassicButtonSet(mode, {}));
  }
}

// Reparenting a widget hides it in Qt, so each button needs the show() after setParent. Without
// action buttons the right-hand panel is hidden and the cart widens into its place.
void TfrmClassicCheckout::PlaceActionButtons() {
  for (QToolButton* button : SysButtons()) {
    button->setParent(pnlSysButton);
    button->show();
  }
  pnlItemButton->setVisible(!ItemButtons().isEmpty());
  for (QToolButton* button : ItemButtons()) {
    button->setParent(pnlItemButton);
    button->show();
  }
  RegPOSBtnAction();
  // New buttons have no useful geometry yet, and a rebuild need not cause a resize, so they are
  // placed here explicitly.
  ArrangeButtons();
}

// Slot i belongs to button i, so both lists must keep the same order. The slot functions return
// buttons 8 pixels narrower than their room, and the shift of 4 splits that gap between the two
// sides.
void TfrmClassicCheckout::ArrangeButtons() {
  const std::vector<TButtonSlot> items = ArrangeItemButtons(pnlItemButton->width(), pnlItemButton->height(), int(ItemButtons().size()));
  for (int i = 0; i < int(items.size()); ++i) {
    const TButtonSlot& s = items[i];
    ItemButtons()[i]->setGeometry(s.Left + 4, s.Top, s.Width, s.Height);
    // Short slots keep room for two caption lines under a smaller icon.
    const int icon = std::clamp(s.Height - 40, 16, 40);
    // A button 116 pixels high gets the full 40 pixel icon, one of 70 gets 30, and from 56
    // downwards the icon stays at 16.
    ItemButtons()[i]->setIconSize(QSize(icon, icon));
  }
  const std::vector<TButtonSlot> sys = ArrangeSysButtons(pnlSysButton->width(), pnlSysButton->height(), int(SysButtons().size()));
  for (int i = 0; i < int(sys.size()); ++i) {
    const TButtonSlot& s = sys[i];
    SysButtons()[i]->setGeometry(s.Left + 4, s.Top, s.Width, s.Height);
    // Decided again on every arrangement, so a caption dropped in a narrow bar returns once the
    // bar is wide enough.
    ShowCaptionIfItFits(SysButtons()[i], s.Width);
  }
}

void TfrmClassicCheckout::LayoutResize() { ArrangeButtons(); }

// A widget already has its new size when its resize event arrives, so ArrangeButtons can read the
// panel's width and height here. It moves only the buttons inside the panels, so it does not set
// off another panel resize. The event still goes on to the base.
bool TfrmClassicCheckout::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::Resize && (AWatched == pnlSysButton || AWatched == pnlItemButton)) ArrangeButtons();
  return TfrmBaseCheckout::eventFilter(AWatched, AEvent);
}

// --- Paged layouts ---

TfrmPagedCheckout::TfrmPagedCheckout(QWidget* AOwner, TScreenLayout ALayout, TCheckoutServices AServices,
                                     TConfiguredButtonsFunc AConfigured, int ARows, int ACols)
    : TfrmBaseCheckout(AOwner, ALayout, std::move(AServices), std::move(AConfigured)), FRows(ARows), FCols(ACols) {}

// Must run once per window, from PlaceControls: it installs the panel's only layout, and the page
// pointers are null before it. The action button page is added first, which makes it the one in
// front at the start.
QWidget* TfrmPagedCheckout::MakeButtonPages() {
  FPages = new QStackedWidget(pnlItemButton);
  grdItemButtons = new QWidget(FPages);
  grdItemButtons->setObjectName("grdItemButtons");
  grdSysButtons = new QWidget(FPages);
  grdSysButtons->setObjectName("grdSysButtons");
  FPages->addWidget(grdItemButtons);
  FPages->addWidget(grdSysButtons);
  auto* layout = Column(pnlItemButton);
  layout->addWidget(FPages, 1);
  return pnlItemButton;
}

// Adding the shared panels to this column's layout also makes them its children. The payment strip
// keeps 170 pixels at the bottom and the button pages take the height left above it.
QWidget* TfrmPagedCheckout::ButtonsOverPayment() {
  auto* side = new QWidget(this);
  side->setFixedWidth(300);
  auto* layout = Column(side);
  MakeButtonPages();
  layout->addWidget(pnlItemButton, 1);
  pnlPayment->setFixedHeight(170);
  layout->addWidget(pnlPayment);
  return side;
}

void TfrmPagedCheckout::ShowSysButtonPage(bool ASys) { FPages->setCurrentWidget(ASys ? grdSysButtons : grdItemButtons); }
bool TfrmPagedCheckout::SysButtonPageShown() const { return FPages->currentWidget() == grdSysButtons; }

// The checkout mode setting plays no part here. The catalogue window has its own set for its
// single column of nine rows; the other paged windows share the touch set in five rows of two.
void TfrmPagedCheckout::LoadButtonDefinitions() {
  LoadPosButtons(Layout() == TScreenLayout::Catalogue ? CatalogueButtonSet() : TouchButtonSet());
}

// Qt refuses a second layout on a widget, so the old grid is deleted before a new one is made; on
// the first call there is none and the delete does nothing. Deleting a layout leaves the buttons
// alone. The page widgets themselves are kept, which is why the page in front does not change on a
// rebuild.
void TfrmPagedCheckout::PlaceActionButtons() {
  for (QWidget* page : {grdItemButtons, grdSysButtons}) {
    delete page->layout();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
  }
  FillButtonGrid(static_cast<QGridLayout*>(grdItemButtons->layout()), ItemButtons(), FRows, FCols);
  FillButtonGrid(static_cast<QGridLayout*>(grdSysButtons->layout()), SysButtons(), FRows, FCols);
}

// Adds the two page commands to the base's registrations. Both handlers ignore the button they are
// given, since the page to show is fixed by the command.
void TfrmPagedCheckout::RegPOSBtnAction() {
  TfrmBaseCheckout::RegPOSBtnAction();
  Actions().AddButtonAction(CheckoutAction::More, [this](const TPosButton&) { ShowSysButtonPage(true); });
  Actions().AddButtonAction(CheckoutAction::Previous, [this](const TPosButton&) { ShowSysButtonPage(false); });
}

void TfrmPagedCheckout::LayoutShow() {
  // The paged layouts build their buttons first; the base show then fills the action registry.
  UI_CreateActionButtons();
  BaseShow();
  // The simple touch window calls LayoutResize straight after this method and needs the strip to
  // exist by then to choose its image position.
  UI_CreatePaymentButton();
}

// Works on a copy of the cart's columns and changes only the quantity column, so nothing takes
// effect until SetupCartColumns receives the whole set at the end.
void TfrmPagedCheckout::MakeQtyCellEditable(bool AWithStepButtons) {
  std::vector<TGridColumn> columns = CartGrid()->Model().Columns();
  for (TGridColumn& column : columns) {
    if (column.Name != "gvItemCartQTY") continue;
    column.ReadOnly = false;
    if (AWithStepButtons) {
      column.Kind = TGridColumnKind::ButtonEdit;
      column.Buttons = {{"-", true}, {"+", false}};
      column.Width = 120;
      column.ButtonClick = [this](const TGridCell&, int index) {
        TBaseCheckoutScreenController& c = Controller();
        if (c.CurrentLineNo() == -1) return;
        // Button 0 is the minus, button 1 the plus. The result stops at zero: a quantity of 0.5
        // less 1 gives -0.5 and becomes 0. The access right is checked only once a current line is
        // known.
        Currency qty = c.CurrentLineQty() + (index == 0 ? Currency(-1) : Currency(1));
        if (qty < Currency()) qty = Currency();
        if (CheckAccessRight(RightId::ChangeQuantity)) c.SetLineQty(qty);
      };
    }
    // Returns false on every path, so the grid never keeps the typed value itself. A message is
    // set only when the text is not a valid quantity; a refused access right leaves it empty. For
    // an accepted value the new quantity reaches the cart through the controller.
    column.Validate = [this](const TGridCell& cell, std::string& value, std::string& error) {
      // A promotion header's quantity is the promotion's: the cell goes back without a word.
      if (cell.Record.AsBoolean("IS_PROMOTION_HEADER")) return false;
      Currency qty;
      error = ValidateTypedQty(value, TAppSession::QtyDecimals, qty);
      if (!error.empty() || !CheckAccessRight(RightId::ChangeQuantity)) return false;
      // The line edit recalculates the bill and may delete the line, so it runs after the grid's
      // edit has finished; the grid itself stores nothing.
      QTimer::singleShot(0, this, [this, qty] { Controller().SetLineQty(qty); });
      return false;
    };
  }
  SetupCartColumns(std::move(columns), true);
}

// --- Number pad ---

namespace {

// Applies the number pad's box to the current line.
void ApplyQtyBox(TfrmBaseCheckout& AWindow, QLineEdit& ABox) {
  // Without a current line the typed text has no target and is discarded. An empty box returns
  // before the access right is checked, so a stray Enter asks for nothing. A refused right leaves
  // the text in place.
  TBaseCheckoutScreenController& c = AWindow.Controller();
  if (c.CurrentLineNo() == -1) {
    ABox.clear();
    return;
  }
  const std::string text = ABox.text().toStdString();
  if (text.empty() || !CheckAccessRight(RightId::ChangeQuantity)) return;
  const std::optional<Currency> qty = ParseQtyBox(text);
  if (!qty) {
    // A lone separator or the like: said, kept for correcting, and the line left alone.
    PosMessageDlg("Invalid quantity.", mtWarning, mbOK);
    return;
  }
  // The box is cleared last, so the typed text is still there if SetLineQty throws.
  c.SetLineQty(*qty);
  ABox.clear();
}

}  // namespace

TfrmNumpadCheckout::TfrmNumpadCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured)
    : TfrmPagedCheckout(AOwner, TScreenLayout::Numpad, std::move(AServices), std::move(AConfigured), 5, 2) {
  Initialize();
}

void TfrmNumpadCheckout::PlaceControls() {
  QHBoxLayout* body = HeaderAndBody(this, pnlHeader);
  auto* left = new QVBoxLayout();
  left->addWidget(pnlSearchBar);
  left->addWidget(CartGrid(), 1);
  QFrame* bottom = Panel(this, "pnlBottom");
  bottom->setFixedHeight(250);
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  FKeypad = new TQtyKeypad(bottom, true);
  FKeypad->Decimals = TAppSession::QtyDecimals;
  FKeypad->setFixedWidth(340);
  // There are two ways to apply the box: Enter on the keyboard arrives through eventFilter, the
  // keypad's own Enter through OnEnter. Both end in ApplyQtyBox and must stay in step.
  FKeypad->QtyBox()->installEventFilter(this);
  FKeypad->OnEnter = [this] { Guarded([this] { ApplyQtyBox(*this, *FKeypad->QtyBox()); }); };
  bottomRow->addWidget(FKeypad);
  bottomRow->addWidget(pnlPurchaseInfo, 1);
  left->addWidget(bottom);
  body->addLayout(left, 1);
  body->addWidget(ButtonsOverPayment());
}

// FKeypad is tested because events can be filtered before PlaceControls has created it. The base
// sees each key first, and a key it consumes never applies the quantity.
bool TfrmNumpadCheckout::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (FKeypad && AWatched == FKeypad->QtyBox() && AEvent->type() == QEvent::KeyPress) {
    if (TfrmPagedCheckout::eventFilter(AWatched, AEvent)) return true;
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    // Returning here rather than falling through keeps the base from handling the same key press
    // twice. Other keys go on to the box as ordinary typing.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    Guarded([this] { ApplyQtyBox(*this, *FKeypad->QtyBox()); });
    return true;
  }
  return TfrmPagedCheckout::eventFilter(AWatched, AEvent);
}

// --- Catalogue ---

TfrmCatalogueCheckout::TfrmCatalogueCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured)
    : TfrmPagedCheckout(AOwner, TScreenLayout::Catalogue, std::move(AServices), std::move(AConfigured), 9, 1) {
  Initialize();
}

// From left to right: the catalogue, the cart column and a narrow button panel. Catalogue and cart
// share a splitter so that the border between them can be dragged.
void TfrmCatalogueCheckout::PlaceControls() {
  QHBoxLayout* body = HeaderAndBody(this, pnlHeader);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  // Keeps either side from being dragged down to nothing.
  FSplitter->setChildrenCollapsible(false);
  FCatalogue = new TCatalogueView(FSplitter);
  FCatalogue->OnItem = [this](const TItem& item) {
    Guarded([&] { Controller().AddItemToCart(item, true, false, ""); });
  };
  auto* middle = new QWidget(FSplitter);
  auto* middleLayout = Column(middle);
  middleLayout->addWidget(pnlSearchBar);
  middleLayout->addWidget(CartGrid(), 1);
  auto* totalsBox = new QWidget(middle);
  totalsBox->setFixedHeight(160);
  auto* totals = new QHBoxLayout(totalsBox);
  totals->setContentsMargins(0, 0, 0, 0);
  totals->addWidget(pnlPurchaseInfo, 1);
  pnlPayment->setFixedWidth(300);
  totals->addWidget(pnlPayment);
  middleLayout->addWidget(totalsBox);
  FSplitter->addWidget(FCatalogue);
  FSplitter->addWidget(middle);
  // Only the cart side has a stretch factor, so a change of window width goes to it while the
  // catalogue keeps its width.
  FSplitter->setStretchFactor(1, 1);
  body->setContentsMargins(4, 8, 8, 8);
  body->addWidget(FSplitter, 1);
  pnlItemButton->setFixedWidth(120);
  MakeButtonPages();
  HideCartColumns({"gvItemCartDISC_VALUE", "gvItemCartNETPRICEEXTAX", "gvItemCartTAXAMT"});
  body->addWidget(pnlItemButton);
}

// An empty catalogue leaves the splitter as it is. Otherwise the cart side gets the remainder: a
// splitter of 1000 with a restored width of 300 is split 300 to 700. The lower bound of 1 keeps
// the second size positive when the restored width reaches the splitter's own.
void TfrmCatalogueCheckout::RebuildCatalogue() {
  const TCheckoutState& state = Controller().State();
  FCatalogue->BuildUI(state.ItemsByCode(), state.CategoryList(), ScreenWidth());
  if (FCatalogue->Model().rowCount() == 0) return;
  const int width = FCatalogue->RestoredWidth(ScreenWidth());
  FSplitter->setSizes({width, std::max(FSplitter->width() - width, 1)});
}

void TfrmCatalogueCheckout::LayoutShow() {
  TfrmPagedCheckout::LayoutShow();
  RebuildCatalogue();
}

void TfrmCatalogueCheckout::BuildUI() {
  // ShowLoading and FreeLoading must stay paired around the rebuild, or the busy window would
  // remain open.
  ShowLoading(this, "HOURGLASS", "Loading catalogue...");
  Guarded([this] { RebuildCatalogue(); });
  FreeLoading();
}

// The counterpart of RestoredWidth in RebuildCatalogue: the width in use when the window is hidden
// is the one saved.
void TfrmCatalogueCheckout::hideEvent(QHideEvent* AEvent) {
  TfrmPagedCheckout::hideEvent(AEvent);
  Guarded([this] { FCatalogue->SaveWidth(); });
}

// --- Simple touch ---

TfrmSimpleTouchCheckout::TfrmSimpleTouchCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured)
    : TfrmPagedCheckout(AOwner, TScreenLayout::SimpleTouch, std::move(AServices), std::move(AConfigured), 5, 2) {
  Initialize();
}

void TfrmSimpleTouchCheckout::PlaceControls() {
  QHBoxLayout* body = HeaderAndBody(this, pnlHeader);
  auto* left = new QVBoxLayout();
  left->addWidget(CartGrid(), 1);
  // The bottom grid: the strip beside the search bar and the move buttons.
  QFrame* grdPayment = Panel(this, "grdPayment");
  auto* bottom = new QGridLayout(grdPayment);
  bottom->setContentsMargins(0, 0, 0, 0);
  // Stretch factors are weights: the move buttons and the search bar share the upper row 40 to 60,
  // and the payment strip spans both columns in the lower, taller row.
  bottom->setColumnStretch(0, 40);
  bottom->setColumnStretch(1, 60);
  bottom->setRowStretch(0, 30);
  bottom->setRowStretch(1, 70);
  QFrame* navigation = Panel(this, "pnlBtnNavigation");
  auto* nav = new QHBoxLayout(navigation);
  nav->setContentsMargins(0, 0, 0, 0);
  nav->addStretch(1);
  nav->addWidget(btnMoveUp);
  nav->addWidget(btnMoveDown);
  bottom->addWidget(pnlSearchBar, 0, 1);
  bottom->addWidget(navigation, 0, 0);
  bottom->addWidget(pnlPayment, 1, 0, 1, 2);
  grdPayment->setFixedHeight(200);
  left->addWidget(grdPayment);
  body->addLayout(left, 1);
  // Gets no width here. LayoutResize finds this widget as pnlItemButton's parent, so the button
  // panel must stay a direct child of it.
  auto* side = new QWidget(this);
  side->setObjectName("pnlSide");
  auto* sideLayout = Column(side);
  MakeButtonPages();
  sideLayout->addWidget(pnlItemButton, 1);
  sideLayout->addWidget(pnlPurchaseInfo);
  body->addWidget(side);

  MakeQtyCellEditable(true);
  HideCartColumns({"gvItemCartNETPRICEEXTAX", "gvItemCartTAXAMT"});
}

// A window 1200 wide gives a side panel of 360, one of 1920 is held at 380. The totals take 30 %
// of the side's height but at least 150: a height of 1000 gives 300, while 400 would give 120 and
// is raised. The strip is null until LayoutShow has created it, and a quarter of its width stands
// for one button.
void TfrmSimpleTouchCheckout::LayoutResize() {
  QWidget* side = pnlItemButton->parentWidget();
  side->setFixedWidth(SimpleTouchButtonPanelWidth(width()));
  pnlPurchaseInfo->setFixedHeight(std::max(SimpleTouchPurchaseInfoHeight(side->height()), 150));
  if (PaymentButtons()) {
    const bool top = SimpleTouchStripImageOnTop(PaymentButtons()->width() / 4, devicePixelRatioF());
    PaymentButtons()->SetImagePos(top ? TImagePos::ipTop : TImagePos::ipLeft);
  }
}

// A resize that came before the strip existed could not set its image position, so the sizes are
// worked out again now.
void TfrmSimpleTouchCheckout::LayoutShow() {
  TfrmPagedCheckout::LayoutShow();
  LayoutResize();
}

// --- Touch ---

TfrmTouchCheckout::TfrmTouchCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured)
    : TfrmPagedCheckout(AOwner, TScreenLayout::Touch, std::move(AServices), std::move(AConfigured), 5, 2) {
  Initialize();
}

void TfrmTouchCheckout::PlaceControls() {
  QHBoxLayout* body = HeaderAndBody(this, pnlHeader);
  auto* left = new QVBoxLayout();
  left->addWidget(CartGrid(), 1);
  QFrame* bottom = Panel(this, "pnlBottom");
  bottom->setFixedHeight(230);
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  QFrame* bottomLeft = Panel(bottom, "pnlBottomLeft");
  auto* bottomLeftLayout = Column(bottomLeft);
  bottomLeftLayout->addWidget(pnlSearchBar);
  bottomLeftLayout->addWidget(pnlPurchaseInfo, 1);
  bottomRow->addWidget(bottomLeft, 1);
  FKeypad = new TQtyKeypad(bottom, false);
  FKeypad->setFixedWidth(320);
  bottomRow->addWidget(FKeypad);
  left->addWidget(bottom);
  body->addLayout(left, 1);
  body->addWidget(ButtonsOverPayment());

  MakeQtyCellEditable(false);
  // The keypad types into the grid's quantity cell, which it opens on the current line.
  QTableView* view = CartGrid()->View();
  // Opens the quantity editor on the selected row and reports whether it could. It gives up
  // without a current line, without a quantity column or without a selected cell.
  const auto openQtyCell = [this, view] {
    const int column = CartGrid()->Model().ColumnIndex("gvItemCartQTY");
    if (Controller().CurrentLineNo() == -1 || column < 0 || !view->currentIndex().isValid()) return false;
    view->setFocus();
    const QModelIndex cell = view->model()->index(view->currentIndex().row(), column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    return true;
  };
  // Once the cell is open the focus should be on its editor; if it is still on the grid, the digit
  // is dropped. The character travels as the event's text, so the key code can be 0. postEvent
  // takes ownership of the event and delivers it after this handler has returned.
  FKeypad->OnDigit = [view, openQtyCell](char key) {
    if (!openQtyCell()) return;
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != view)
      QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key))));
  };
  // Sends one Backspace to an editor that is already open and does not open the cell itself.
  FKeypad->OnClear = [view] {
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != view)
      QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
  };
  // Return ends the edit as it would from a keyboard, after which the column's Validate takes over
  // the typed quantity.
  FKeypad->OnEnter = [this, view] {
    if (Controller().CurrentLineNo() == -1) return;
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != view)
      QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  };
}

std::unique_ptr<TfrmBaseCheckout> MakeCheckoutLayout(TScreenLayout ALayout, QWidget* AOwner, TCheckoutServices AServices,
                                                     TConfiguredButtonsFunc AConfigured) {
  auto s = std::move(AServices);
  auto b = std::move(AConfigured);
  // Exactly one case runs, so the services and the button source are moved from only once. With no
  // default label, compilers can warn when a new layout value is not handled.
  switch (ALayout) {
    case TScreenLayout::Classic: return std::make_unique<TfrmClassicCheckout>(AOwner, std::move(s), std::move(b));
    case TScreenLayout::Numpad: return std::make_unique<TfrmNumpadCheckout>(AOwner, std::move(s), std::move(b));
    case TScreenLayout::Catalogue: return std::make_unique<TfrmCatalogueCheckout>(AOwner, std::move(s), std::move(b));
    case TScreenLayout::SimpleTouch: return std::make_unique<TfrmSimpleTouchCheckout>(AOwner, std::move(s), std::move(b));
    case TScreenLayout::Touch: return std::make_unique<TfrmTouchCheckout>(AOwner, std::move(s), std::move(b));
  }
  return nullptr;
}
