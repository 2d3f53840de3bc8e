/*
 * Builds the menu's nine tiles and feeds their clicks and keys to the controller. AddTile records
 * each tile's widgets with a controller method in FTileActions; eventFilter looks the clicked
 * widget up there, while keyPressEvent goes through the controller's KeyDown, so both routes end
 * in the same methods. Showing the form re-reads the counter state and the backup-drive hint and
 * takes the focus; resizing asks the controller for the grid's height and places the panel.
 */
#include "MainMenu.fm.h"

#include "MainWindow.Intf.h"
#include "USBDetector.h"

#include <AppColor.h>
#include <ControlHelpers.h>
#include <ImageResources.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// "&Checkout" -> "<u>C</u>heckout": the tile's key letter underlined.
QString MnemonicText(const char* title) {
  const QString text(title);
  const int amp = text.indexOf('&');
  // Without '&', or with one at the very end, there is no letter to underline and the text is only
  // escaped. "P&romotion" has amp = 1, so it splits into "P", the underlined "r" and "omotion".
  if (amp < 0 || amp + 1 >= text.size()) return text.toHtmlEscaped();
  // The parts are escaped one by one; escaping the joined string would turn the underline tags
  // into visible text.
  return text.left(amp).toHtmlEscaped() + "<u>" + text.mid(amp + 1, 1).toHtmlEscaped() + "</u>" +
         text.mid(amp + 2).toHtmlEscaped();
}

QLabel* Badge(QWidget* parent, const char* text, std::uint32_t fill, std::uint32_t ink) {
  auto* badge = new QLabel(text, parent);
  badge->setStyleSheet(QString("background: %1; color: %2; border-radius: 10px; padding: 2px 10px; font-weight: 600;")
                           .arg(ColorText(fill), ColorText(ink)));
  return badge;
}

}  // namespace

// The order of the steps matters: the grid layout must exist before AddTile runs, the checkout
// tile before its badges and layout box, and the box's items before its signal is connected.
TfrmMainMenu::TfrmMainMenu(QWidget* owner, IMainWindow& mainWindow, TMainMenuServices services)
    : TBaseForm(owner), FMain(mainWindow), FController(mainWindow, std::move(services)) {
  setObjectName("frmMainMenu");
  setFocusPolicy(Qt::StrongFocus);
  // A QWidget subclass may leave its style-sheet background unpainted without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#frmMainMenu { background: %1; }").arg(ColorText(TAppColor::SurfaceMuted)));

  GridPanel1 = new QWidget(this);
  // The heights 530 and 628 match the limits in TMainMenuController::GridPlacement and must change
  // with them, since setGeometry cannot take a widget past its own minimum and maximum.
  GridPanel1->setMinimumSize(688, 530);
  GridPanel1->setMaximumSize(1020, 628);
  auto* grid = new QGridLayout(GridPanel1);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  for (int i = 0; i < 3; ++i) {
    grid->setRowStretch(i, 1);
    grid->setColumnStretch(i, 1);
  }

  QFrame* checkout = AddTile(0, 0, "&Checkout", "Process Sales Transactions", "MENU_CHECKOUT", &TMainMenuController::CheckOutClick);
  AddTile(0, 1, "&Transaction", "View Transaction History", "MENU_TRANSACTION", &TMainMenuController::TransactionClick);
  AddTile(0, 2, "Counter &Management", "View Counter Report Summary", "MENU_COUNTER_MANAGEMENT",
          &TMainMenuController::CounterManagementClick);
  AddTile(1, 0, "Vendra &Posting", "Vendra Account Synchronization", "MENU_VENDRA_POSTING", &TMainMenuController::PostingClick);
  AddTile(1, 1, "Stock &Item", "View Stock Details", "MENU_STOCK_ITEM", &TMainMenuController::StockItemClick);
  AddTile(1, 2, "P&romotion", "View Discounts and Special Offers", "MENU_PROMOTION", &TMainMenuController::PromotionClick);
  AddTile(2, 0, "&Setting", "System Configuration", "MENU_SETTING", &TMainMenuController::SettingClick);
  AddTile(2, 1, "&Lock Counter", "Secure Terminal", "MENU_LOCK_COUNTER", &TMainMenuController::LockCounterClick);
  AddTile(2, 2, "L&ogout", "Exit System", "MENU_LOGOUT", &TMainMenuController::LogOutClick);

  // The checkout tile's extras: the counter badges in its picture row, the layout box by its title.
  auto* imageRow = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(checkout->layout())->itemAt(0)->layout());
  // Both badges exist from the start; UpdateCounterStatus shows one and hides the other.
  pnlStatusOpen = Badge(checkout, "Opened", 0xDCFCE7, 0x15803D);
  pnlStatusClose = Badge(checkout, "Closed", 0xFEE2E2, 0xB91C1C);
  imageRow->addWidget(pnlStatusOpen, 0, Qt::AlignRight | Qt::AlignTop);
  imageRow->addWidget(pnlStatusClose, 0, Qt::AlignRight | Qt::AlignTop);
  // Items 0 and 1 of the tile's layout are the picture row and the title row, in the order AddTile
  // adds them. The unchecked casts here and above rely on that order.
  auto* titleRow = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(checkout->layout())->itemAt(1)->layout());
  cbxScreenLayout = new QComboBox(checkout);
  // The position in this list is the layout number read from ScreenLayout and passed to
  // SaveScreenLayout, so reordering the names changes what a stored number selects.
  cbxScreenLayout->addItems({"Classic", "Numpad", "Catalogue", "SimpleTouch", "Touch"});
  // Tab cannot reach the box, which keeps the letter keys with the form until the box is clicked.
  cbxScreenLayout->setFocusPolicy(Qt::ClickFocus);
  cbxScreenLayout->setCursor(Qt::PointingHandCursor);
  cbxScreenLayout->setStyleSheet(QString("QComboBox { border: 1px solid %1; border-radius: 8px; padding: 4px 10px;"
                                         " background: white; min-width: 110px; }"
                                         "QComboBox::drop-down { border: none; width: 22px; }"
                                         "QComboBox::down-arrow { image: url(:/images/CHEVRON_DOWN.svg); width: 12px; height: 12px; }")
                                     .arg(ColorText(TAppColor::Border)));
  titleRow->addWidget(cbxScreenLayout, 0, Qt::AlignRight);
  // Connected after addItems, because adding the first item already moves the current index from
  // -1 to 0.
  connect(cbxScreenLayout, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!FInitializing) FController.ScreenLayoutChanged(index);
  });

  FDetector = std::make_unique<TUSBDetector>();
  const TMainMenuServices& s = FController.Services();
  FDetector->ScanAvailableDrives(s.USBDrives ? s.USBDrives() : nullptr);
  // Selecting the stored layout can emit currentIndexChanged too; the flag keeps that from asking
  // for the right and saving the layout again.
  FInitializing = true;
  cbxScreenLayout->setCurrentIndex(s.ScreenLayout ? s.ScreenLayout() : 0);
  FInitializing = false;
}

// Defined here, where TUSBDetector is a complete type, as the deleter of FDetector needs.
TfrmMainMenu::~TfrmMainMenu() = default;

// Returns the frame so that the constructor can extend the checkout tile. The widgets are children
// of the tile, which owns and frees them.
QFrame* TfrmMainMenu::AddTile(int row, int column, const char* title, const char* description, const char* image,
                              void (TMainMenuController::*action)()) {
  auto* tile = new QFrame(GridPanel1);
  tile->setObjectName("menuTile");
  tile->setCursor(Qt::PointingHandCursor);
  tile->setStyleSheet(QString("#menuTile { background: white; border: 1px solid %1; border-radius: 16px; }"
                              "#menuTile:hover { border-color: %2; }")
                          .arg(ColorText(TAppColor::Border), ColorText(TAppColor::Primary)));
  auto* picture = new QLabel(tile);
  picture->setFixedSize(56, 56);
  LoadImageResource(picture, image);
  auto* caption = new QLabel(MnemonicText(title), tile);
  caption->setTextFormat(Qt::RichText);
  caption->setStyleSheet(QString("font-size: 15pt; font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  auto* text = new QLabel(description, tile);
  text->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  FDescriptions.push_back(text);

  auto* imageRow = new QHBoxLayout;
  imageRow->addWidget(picture, 0, Qt::AlignLeft | Qt::AlignTop);
  imageRow->addStretch();
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(caption);
  titleRow->addStretch();
  auto* layout = new QVBoxLayout(tile);
  layout->setContentsMargins(24, 22, 24, 22);
  layout->addLayout(imageRow);
  layout->addLayout(titleRow);
  layout->addWidget(text);
  layout->addStretch();
  static_cast<QGridLayout*>(GridPanel1->layout())->addWidget(tile, row, column);

  // A release over a label is delivered to the label first, so the labels carry the tile's action
  // as well.
  for (QWidget* w : std::initializer_list<QWidget*>{tile, picture, caption, text}) {
    w->installEventFilter(this);
    FTileActions.emplace_back(w, action);
  }
  return tile;
}

// Returning true ends the release here; otherwise a click on a label would go on to the tile and
// could run the action a second time. Other events and unlisted widgets go to the base form.
bool TfrmMainMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (const auto& [widget, action] : FTileActions)
      if (widget == watched) {
        (FController.*action)();
        return true;
      }
  }
  return TBaseForm::eventFilter(watched, event);
}

void TfrmMainMenu::UpdateCounterStatus() {
  FController.UpdateCounterStatus();
  pnlStatusOpen->setVisible(FController.CounterOpenBadge());
  pnlStatusClose->setVisible(!FController.CounterOpenBadge());
}

// The counter may have been opened or closed while another module was in front, so its state is
// read again at each showing. Taking the focus brings the letter keys to keyPressEvent.
void TfrmMainMenu::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  UpdateCounterStatus();
  const TMainMenuServices& s = FController.Services();
  FMain.UpdateUSBHint(s.USBPath ? s.USBPath() : std::string());
  setFocus();
}

// Descriptions come and go with the height: at 729 the grid would get 529, below its minimum of
// 530, and they are hidden; at 730 they show again.
void TfrmMainMenu::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  const THorizontalPlacement across = CenterWithMargin(width(), GridPanel1->minimumWidth(), GridPanel1->maximumWidth());
  const auto placement = TMainMenuController::GridPlacement(height());
  GridPanel1->setGeometry(across.Left, placement.Top, across.Width, placement.Height);
  for (QLabel* d : FDescriptions) d->setVisible(!placement.Compact);
}

void TfrmMainMenu::keyPressEvent(QKeyEvent* event) {
  const bool held = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ||
                    QApplication::mouseButtons() != Qt::NoButton;
  // Qt's codes for A to Z equal the upper-case ASCII letters, so the cast gives 'C' whichever case
  // was typed. A letter stops here even when no tile uses it; other keys go to the base form.
  if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) FController.KeyDown(char(event->key()), held);
  else TBaseForm::keyPressEvent(event);
}
