/*
 * Drives the real checkout windows with key presses and mouse clicks against a test database,
 * while the payment screens and the clock are fakes. A scan goes through the search box into the
 * controller's cart, from there to the grid and total label, and on payment into the sales tables,
 * which are read back from outside the program. The fixture shares the folders and the catalogue
 * between its tests and resets session and bill before each one. Services must be complete before
 * Open(), which hands them to the window.
 */
#include <CheckoutLayouts.fm.h>
#include <PaymentMethodStrip.fm.h>
#include <QtyKeypad.fm.h>

#include <CheckoutDbRows.h>
#include <CheckoutScreenFakes.h>
#include <ScreensTestCatalogue.h>

#include <AppConfig.h>
#include <AppSession.h>
#include <DBTable.h>
#include <DataGrid.h>
#include <MessageRecorder.h>
#include <Screenshot.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The seeded configured rows the shortcut tests need.
std::vector<TPosButton> SeededButtons() {
  // All three rows are of type TC, so custom mode shows three title buttons and no item buttons.
  // Their keys also reach the windows' default sets, which is where the Ctrl+C and Ctrl+H of the
  // tests below come from.
  return {{1, "Clear Bill", "CLEAR BILL", true, "Ctrl+C", {}, "TC"},
          {2, "Hold Bill", "HOLD BILL", true, "Ctrl+H", {}, "TC"},
          {8, "Cash In/Out", "CASH IN/OUT", true, "Ctrl+A", {}, "TC"}};
}

// Fixture for tests that need a window. The database and folders last for the whole suite, so what
// one test stores or configures can reach the next: a test that writes CheckoutMode puts "0" back
// at its end.
class CheckoutWindow : public testing::Test {
protected:
  static void SetUpTestSuite() {
    TestApp();
    Folders = new TIsolatedFolders("kassora-checkout-window");
    Catalogue = new TScreensTestCatalogue();
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation, so the catalogue never outlives the folders.
    delete Catalogue;
    delete Folders;
  }

  void SetUp() override {
    TScreensTestCatalogue::ResetSession();
    TScreensTestCatalogue::ResetBill();
    Services = Fakes.Services();
    // The fake payment screen pays the whole amount in cash.
    Services.MultiPaymentScreen = [this](const std::string& docNo, Currency amount, const TProceedPaymentProc& proceed) {
      // Records the call before paying, so a test can check the order of calls, the document
      // number and the amount. proceed() runs before this returns, which means the sale is
      // finished by the time the key press that opened the screen comes back.
      Fakes.Calls.push_back("MultiPayment");
      Fakes.PaymentDocNos.push_back(docNo);
      Fakes.PaymentAmounts.push_back(amount);
      TPayment cash;
      cash.Code = "CASH";
      cash.Amount = amount;
      proceed({cash}, Currency(), Currency(), amount);
      return true;
    };
  }

  // Builds the window with the configured rows passed as a function, shows it and lets Qt handle
  // events for 20 ms, so that layout and visibility are settled before a test looks at them. The
  // caller owns the window, which goes before the fixture whose members its services use.
  template <class T>
  std::unique_ptr<T> Open(int width = 1366, int height = 768) {
    auto window = std::make_unique<T>(nullptr, Services, SeededButtons);
    window->resize(width, height);
    window->show();
    QTest::qWait(20);
    return window;
  }

  QLineEdit* SearchBox(QWidget& w) { return w.findChild<QLineEdit*>("btnSearchEdit"); }
  QString Label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
  // Buttons are found by object name, "btn" plus the action, blanks included, as in "btnCLEAR
  // BILL". The result is null if the window has no such button.
  QToolButton* ActionButton(QWidget& w, const char* action) {
    return w.findChild<QToolButton*>(QString("btn") + action);
  }

  void Scan(QWidget& w, const char* code) {
    // Moves the fake clock well past the previous Return. A Return that follows too soon can be
    // swallowed as a repeat, and the scanned line would then be missing.
    Fakes.Ticks += 1000;
    QTest::keyClicks(SearchBox(w), code);
    QTest::keyClick(SearchBox(w), Qt::Key_Return);
  }

  static inline TIsolatedFolders* Folders = nullptr;
  static inline TScreensTestCatalogue* Catalogue = nullptr;
  TMessageRecorder Messages;
  TScriptedRights Rights;
  TFakeCheckoutServices Fakes;
  TCheckoutServices Services;
};

TEST_F(CheckoutWindow, ClassicScansPaysAndClears) {
  auto window = Open<TfrmClassicCheckout>();
  TMemDataSet& cart = window->Controller().Cart();
  Scan(*window, "9551000000011");
  Scan(*window, "9552000000010");
  Scan(*window, "9553000000019");
  ASSERT_EQ(cart.RecordCount(), 3);
  EXPECT_EQ(window->CartGrid()->View()->model()->rowCount(), 3);
  EXPECT_EQ(cart.Row(1).AsString("CODE"), "B200");
  EXPECT_TRUE(SearchBox(*window)->text().isEmpty());
  EXPECT_EQ(Label(*window, "lblTotalAmount").toStdString(), window->Controller().TotalsTexts().Total);
  EXPECT_TRUE(Fakes.Calls.empty());
  // The label is formatted for display, so thousands separators have to go before parsing:
  // "1,234.50" becomes "1234.50".
  const Currency total = Currency::Parse(Label(*window, "lblTotalAmount").remove(',').toStdString());
  EXPECT_EQ(total, Currency::Parse("7.50"));
  Shoot(*window, "checkout_classic_filled_1366x768");

  // Return, and Return again 100 ms later: the payment screen, and the second Return never
  // reaches the search box.
  Fakes.Ticks += 1000;
  // The search box is empty after the last scan, so Return asks for payment instead of looking up
  // a code.
  QTest::keyClick(SearchBox(*window), Qt::Key_Return);
  Fakes.Ticks += 100;
  QTest::keyClick(SearchBox(*window), Qt::Key_Return);
  ASSERT_EQ(Fakes.Calls, std::vector<std::string>{"MultiPayment"});
  EXPECT_EQ(Fakes.PaymentAmounts[0], total);
  EXPECT_EQ(cart.RecordCount(), 0);
  EXPECT_EQ(Label(*window, "lblTotalAmount"), "0.00");
  EXPECT_TRUE(Messages.Texts().empty());

  // The sale as stored, read by isql-fb on an attachment of its own; the next number shows.
  const std::string docNo = Fakes.PaymentDocNos.at(0);
  EXPECT_FALSE(Label(*window, "lblBillNo").isEmpty());
  EXPECT_NE(Label(*window, "lblBillNo").toStdString(), docNo);
  const auto sales = IsqlRows(Catalogue->DatabasePath(),
      "SELECT AUTOKEY, \"TYPE\", AMOUNT, TENDER FROM " + TDBTable::SALES + " WHERE DOCNO = '" + docNo + "'");
  // Stops here if the sale is missing, since the lines below read its first row and use its
  // AUTOKEY to find the items and payments.
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0].at("TYPE"), "SL");
  EXPECT_EQ(sales[0].at("AMOUNT"), "7.50");
  EXPECT_EQ(sales[0].at("TENDER"), "7.50");
  const std::string id = sales[0].at("AUTOKEY");
  const auto items = IsqlRows(Catalogue->DatabasePath(),
      "SELECT ITEMCODE FROM " + TDBTable::SALES_ITEMS + " WHERE SALESID = " + id + " ORDER BY SEQ");
  EXPECT_EQ(items.size(), 3u);
  const auto payments = IsqlRows(Catalogue->DatabasePath(),
      "SELECT PMCODE, AMOUNT FROM " + TDBTable::SALES_PAYMENT + " WHERE SALESID = " + id);
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0].at("PMCODE"), "CASH");
  EXPECT_EQ(payments[0].at("AMOUNT"), "7.50");
}

TEST_F(CheckoutWindow, ConfiguredShortcutFiresFromTheSearchBoxOnlyWhileShown) {
  Messages.Answer = mrYes;  // clearing the bill asks first
  auto window = Open<TfrmClassicCheckout>();
  TMemDataSet& cart = window->Controller().Cart();
  Scan(*window, "9551000000011");
  ASSERT_EQ(cart.RecordCount(), 1);
  QTest::keyClick(SearchBox(*window), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(cart.RecordCount(), 0);

  Scan(*window, "9551000000011");
  window->hide();
  // The key goes straight to the search box, although the window is hidden. The line staying in
  // the cart shows that the shortcut is off while its window is not visible.
  QTest::keyClick(SearchBox(*window), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(cart.RecordCount(), 1);
}

TEST_F(CheckoutWindow, ClassicModesBuildTheirGroups) {
  struct TCase {
    const char* Name;
    const char* Mode;
    int Sys, Items;
  };
  // Custom mode takes its 3 from SeededButtons. An unknown number and a text that is no whole
  // number both leave the window without buttons, and the item panel hides when it has none.
  const TCase cases[] = {{"standard", "0", 0, 8}, {"complex", "1", 8, 8}, {"custom", "2", 3, 0},
                         {"unknown", "5", 0, 0},  {"not a number", "1.0", 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written before the window is opened, so that the new window is built in this mode.
    WriteConfig("CheckoutLayout", "CheckoutMode", c.Mode);
    auto window = Open<TfrmClassicCheckout>();
    EXPECT_EQ(window->SysButtons().size(), c.Sys);
    EXPECT_EQ(window->ItemButtons().size(), c.Items);
    EXPECT_EQ(window->findChild<QWidget*>("pnlItemButton")->isVisible(), c.Items > 0);
    for (QToolButton* button : window->ItemButtons()) EXPECT_FALSE(button->icon().isNull());
  }
  WriteConfig("CheckoutLayout", "CheckoutMode", "0");
}

// Eight title buttons on a small screen leave no room for captions: the icons show alone (never
// an elided "C..."), the caption stays in each tip; a wide screen shows the captions.
TEST_F(CheckoutWindow, NarrowTitleButtonsShowTheirIconsAndKeepTheCaptionInTheTip) {
  WriteConfig("CheckoutLayout", "CheckoutMode", "1");
  for (const int width : {1024, 1920}) {
    SCOPED_TRACE(width);
    auto window = Open<TfrmClassicCheckout>(width, 768);
    QTest::qWait(20);
    ASSERT_EQ(window->SysButtons().size(), 8);
    for (QToolButton* button : window->SysButtons()) {
      EXPECT_EQ(button->toolButtonStyle(), width == 1024 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon)
          << button->objectName().toStdString() << " " << button->width();
      // simplified() turns the line break in a caption into a blank, so "Hold Bill\n[Ctrl+H]"
      // reads "Hold Bill [Ctrl+H]" in the tip.
      EXPECT_EQ(button->toolTip(), button->text().simplified());
    }
    // Compares the first 10 characters, the length of "Clear Bill", and leaves out the shortcut
    // that may follow.
    EXPECT_EQ(ActionButton(*window, "CLEAR BILL")->toolTip().toStdString().substr(0, 10), "Clear Bill");
  }
  WriteConfig("CheckoutLayout", "CheckoutMode", "0");
}

TEST_F(CheckoutWindow, MoreAndPreviousFlipThePages) {
  auto window = Open<TfrmNumpadCheckout>();
  auto* pages = window->findChild<QStackedWidget*>();
  ASSERT_TRUE(pages);
  EXPECT_FALSE(window->SysButtonPageShown());
  QTest::mouseClick(ActionButton(*window, "MORE"), Qt::LeftButton);
  QTest::qWait(10);
  EXPECT_TRUE(window->SysButtonPageShown());
  // The blank button before "Previous" does nothing; "Previous" stands in the right-hand column.
  QToolButton* blank = window->SysButtons()[6];
  EXPECT_TRUE(blank->text().isEmpty());
  QTest::mouseClick(blank, Qt::LeftButton);
  EXPECT_TRUE(window->SysButtonPageShown());
  QToolButton* previous = ActionButton(*window, "PREVIOUS");
  // A larger x than the blank button's proves the column: without the blank entry, "Previous"
  // would move one place forward, to the left.
  EXPECT_GT(previous->x(), blank->x());
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_FALSE(window->SysButtonPageShown());
  // A rebuild on the next show keeps the page in front.
  QTest::mouseClick(ActionButton(*window, "MORE"), Qt::LeftButton);
  window->hide();
  window->show();
  EXPECT_TRUE(window->SysButtonPageShown());
}

TEST_F(CheckoutWindow, TouchSetTakesTheConfiguredHoldShortcut) {
  auto window = Open<TfrmTouchCheckout>();
  EXPECT_EQ(ActionButton(*window, "HOLD BILL")->text(), "Hold Bill\n[Ctrl+H]");
}

TEST_F(CheckoutWindow, NumpadEnterRefusesATextThatIsNoNumber) {
  TAppSession::QtyDecimals = 3;
  auto window = Open<TfrmNumpadCheckout>();
  Scan(*window, "9551000000011");
  TQtyKeypad& pad = window->Keypad();
  // A lone point can be typed but is no number. Enter then reports it, keeps the text for
  // correction and leaves the line at its quantity of 1.
  pad.DigitClick('.');
  pad.OnEnter();
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Invalid quantity."});
  EXPECT_EQ(pad.QtyBox()->text(), ".");
  EXPECT_EQ(window->Controller().CurrentLineQty(), Currency(1));

  pad.ClearClick();
  // With three decimals allowed, the keys build "2.500"; the 1 would be a fourth decimal and the
  // last point a second one, so both are ignored. Enter accepts 2.5 and empties the box.
  for (char key : {'2', '.', '5', '0', '0', '1', '.'}) pad.DigitClick(key);
  EXPECT_EQ(pad.QtyBox()->text(), "2.500");
  pad.OnEnter();
  EXPECT_EQ(window->Controller().CurrentLineQty(), Currency::Parse("2.5"));
  EXPECT_TRUE(pad.QtyBox()->text().isEmpty());
}

TEST_F(CheckoutWindow, SimpleTouchKeepsItsButtonPanelAt380) {
  auto window = Open<TfrmSimpleTouchCheckout>(1500, 900);
  // The parent of pnlItemButton carries the width, the same 380 that SimpleTouchButtonPanelWidth
  // gives for 1500.
  EXPECT_EQ(window->findChild<QWidget*>("pnlItemButton")->parentWidget()->width(), 380);
}

TEST_F(CheckoutWindow, PaymentStripBlankButtonsDoNothing) {
  auto window = Open<TfrmClassicCheckout>();
  Scan(*window, "9551000000011");
  TfrmPaymentButtons* strip = window->PaymentButtons();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->Button(0)->text(), "Cash\n[F5]");
  EXPECT_TRUE(strip->Button(1)->text().isEmpty());
  QTest::mouseClick(strip->Button(1), Qt::LeftButton);
  EXPECT_TRUE(Fakes.Calls.empty());
  Fakes.PaymentCompletes = false;  // the bill stays for the second button
  QTest::mouseClick(strip->Button(0), Qt::LeftButton);
  QTest::mouseClick(strip->Button(3), Qt::LeftButton);
  // The cash button pays directly with its own method, while the fourth button opens the payment
  // screen. The blank button clicked earlier has left no entry.
  EXPECT_EQ(Fakes.Calls, (std::vector<std::string>{"SinglePayment CASH", "MultiPayment"}));
}

TEST(PaymentStrip, IconsAndCaptions) {
  struct TCase {
    const char* Name;
    std::int32_t PMType;
    const char* Icon;
  };
  // Types 2 and 3 share the wallet icon, and a type without an icon of its own, such as 7, falls
  // back to MORE_WHITE.
  const TCase cases[] = {{"cash", 0, "CASH"}, {"card", 1, "CREDIT_CARD"}, {"scan wallet", 2, "EWALLET"},
                         {"wallet", 3, "EWALLET"}, {"other", 7, "MORE_WHITE"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_STREQ(TfrmPaymentButtons::IconName(c.PMType), c.Icon);
  }
  TPayment method;
  method.Name = "Card";
  method.ShortcutKey = "F9";
  // A key alone is not enough: the caption shows it once ShortcutActive is set.
  EXPECT_EQ(TfrmPaymentButtons::Caption(method), "Card");
  method.ShortcutActive = true;
  EXPECT_EQ(TfrmPaymentButtons::Caption(method), "Card\n[F9]");
}

}  // namespace
