/*
 * Tests the customer-facing window from its pure rules up to its place on a real second monitor.
 * The first test calls static functions only; the others use a database fixture, write the media
 * settings to the registry and let the controller or the window load them. The cart reaches the
 * display through SetCustomerDisplayCartModel, a setting that outlasts a single window, so tests
 * that set it clear it again before their local model goes away.
 */
#include "CustomerDisplay.Controller.h"
#include "CustomerDisplay.fm.h"
#include <TestApp.h>
#include <WindowsTestSupport.h>

#include <DataSetModel.h>
#include <MemDataSet.h>
#include <PosRegistry.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(CustomerDisplay, RotationTimeIsClampedAndMonitorIsTheFirstSecondaryOne) {
  // Stored is the registry text in seconds, or nullopt when there is no row; Want is in
  // milliseconds, so "10" becomes 10000.
  struct TCase { const char* Name; std::optional<std::string> Stored; int Want; };
  const TCase cases[] = {
      {"no row: design interval", std::nullopt, 3000},
      {"ten seconds", "10", 10000},
      {"blanks around", " 7 ", 7000},
      {"zero stops after the first picture", "0", 0},
      {"negative counts as zero", "-5", 0},
      {"not a number: design interval", "abc", 3000},
      {"an hour at most", "999999999999", 3600000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TCustomerDisplayController::RotationIntervalMs(c.Stored), c.Want);
  }
  // The arguments are the number of monitors and the index of the primary one. With a single
  // monitor the result is that one, 0; with primary 0 it is 1, and with primary 1 of two it is 0.
  EXPECT_EQ(TCustomerDisplayController::FindCustomerMonitor(1, 0), 0);
  EXPECT_EQ(TCustomerDisplayController::FindCustomerMonitor(2, 0), 1);
  EXPECT_EQ(TCustomerDisplayController::FindCustomerMonitor(3, 0), 1);
  EXPECT_EQ(TCustomerDisplayController::FindCustomerMonitor(2, 1), 0);
  // The low byte is red in the stored form, so 0x0000FF comes out as 0xFF0000.
  EXPECT_EQ(StoredColorToRgb(0x0000FF), 0xFF0000u);  // stored blue-green-red
}

class CustomerDisplayDbTest : public TWindowsDbTest {
protected:
  // Lays out one file for each rule of the media search: an upper-case extension, a wrong
  // extension, a right extension with unreadable content, and a good picture in a subfolder. Only
  // a.JPG and c.png are expected in the list, so files are chosen by extension without regard to
  // case, and subfolders are not entered.
  std::string MediaFolder() {
    const std::string folder = Temp.File("media");
    fs::create_directories(folder + "/sub");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString(folder + "/a.JPG"), "JPG");
    std::ofstream(folder + "/b.txt") << "text";
    // Gets into the list by its name and fails only when it is to be shown, which the window test
    // relies on.
    std::ofstream(folder + "/c.png") << "not really a picture";
    red.save(QString::fromStdString(folder + "/sub/d.png"), "PNG");
    return folder;
  }
};

TEST_F(CustomerDisplayDbTest, MediaFolderAndRotationComeFromTheRegistry) {
  const std::string folder = MediaFolder();
  UpsertRegistryValue("cd.mediaPath", folder, rtText);
  UpsertRegistryValue("cd.rotateSec", "10", rtInteger);
  TCustomerDisplayController c;
  c.Load();
  EXPECT_EQ(c.MediaFiles(), (std::vector<std::string>{folder + "/a.JPG", folder + "/c.png"}));
  EXPECT_EQ(c.IntervalMs(), 10000);
  EXPECT_TRUE(c.TimerEnabled());
  EXPECT_EQ(c.NextMedia(), folder + "/a.JPG");
  EXPECT_EQ(c.NextMedia(), folder + "/c.png");
  // After the last file the list starts again from the first.
  EXPECT_EQ(c.NextMedia(), folder + "/a.JPG");

  // Loading again must drop the earlier list: with the folder gone there are no files, no timer
  // and no next picture.
  UpsertRegistryValue("cd.mediaPath", Temp.File("gone"), rtText);
  c.Load();
  EXPECT_TRUE(c.MediaFiles().empty());
  EXPECT_FALSE(c.TimerEnabled());
  EXPECT_EQ(c.NextMedia(), std::nullopt);
}

TEST_F(CustomerDisplayDbTest, WindowShowsTheCartNumberedAndTheSlideShow) {
  TestApp();
  TMemDataSet cart;
  // The values passed to AppendRecord follow the order of these definitions.
  cart.AddFieldDef("DESCRIPTION", TFieldType::String);
  cart.AddFieldDef("REF_PRICE", TFieldType::Currency);
  cart.AddFieldDef("QTY", TFieldType::Currency);
  cart.AddFieldDef("DISCOUNT", TFieldType::String);
  cart.AddFieldDef("NET_PRICE", TFieldType::Currency);
  cart.AddFieldDef("IS_PROMOTION_HEADER", TFieldType::Boolean);
  cart.CreateDataSet();
  TDataSetModel cartModel(&cart);
  SetCustomerDisplayCartModel(&cartModel);

  TfrmCustomerDisplay window;
  window.resize(1000, 600);
  window.LoadFromSettings();  // no media folder
  window.show();
  EXPECT_TRUE(window.lblWelcome->isVisible());
  EXPECT_FALSE(window.TimerRotation->isActive());
  EXPECT_EQ(window.grItemCart->model()->rowCount(), 0);

  // A promotion header has a description only; its other columns are null and the flag is true.
  cart.AppendRecord({std::string("Buy 2 save 10%"), std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, true});
  cart.AppendRecord({std::string("Milk"), Currency::Parse("1234.5"), Currency::Parse("1.5"), std::string("10%"),
                     Currency::Parse("1666.58"), false});
  // The flag is left null here to check further down that null counts as no header.
  cart.AppendRecord({std::string("Rice"), Currency::Parse("3"), Currency::Parse("2.125"), std::string(""), Currency::Parse("6.38"),
                     std::monostate{}});
  // Fetched once and used to the end, so the last check also proves that this object survives the
  // removal of the cart model.
  QAbstractItemModel* shown = window.grItemCart->model();
  ASSERT_EQ(shown->rowCount(), 3);
  auto cell = [&](int row, int column) { return shown->index(row, column).data().toString().toStdString(); };
  // Column 0 holds the row number, so the three cells joined read "123"; the header row is counted
  // too.
  EXPECT_EQ(cell(0, 0) + cell(1, 0) + cell(2, 0), "123");
  EXPECT_EQ(cell(1, 1), "Milk");
  EXPECT_EQ(cell(1, 2), "1,234.50");
  EXPECT_EQ(cell(1, 3), "1.50");
  // Quantities show at least two decimals but keep a third: 1.5 gives "1.50", while 2.125 is not
  // rounded.
  EXPECT_EQ(cell(2, 3), "2.125");
  EXPECT_EQ(cell(1, 4), "10%");
  EXPECT_EQ(cell(1, 5), "1,666.58");
  // The user role of a cell tells whether its row is a promotion header.
  EXPECT_TRUE(shown->index(0, 1).data(Qt::UserRole).toBool());
  EXPECT_FALSE(shown->index(1, 1).data(Qt::UserRole).toBool());
  EXPECT_FALSE(shown->index(2, 1).data(Qt::UserRole).toBool());
  EXPECT_EQ(shown->headerData(1, Qt::Horizontal).toString(), "Item");

  // A picture that cannot be read is skipped; the next one shows.
  const std::string folder = MediaFolder();
  UpsertRegistryValue("cd.mediaPath", folder, rtText);
  UpsertRegistryValue("cd.rotateSec", "10", rtInteger);
  window.LoadFromSettings();
  // The first picture shows at once on loading, without waiting for the 10 second timer.
  EXPECT_TRUE(window.imgQR->isVisible());
  EXPECT_FALSE(window.lblWelcome->isVisible());
  EXPECT_EQ(window.TimerRotation->interval(), 10000);
  EXPECT_TRUE(window.TimerRotation->isActive());
  window.ShowNextMedia();  // c.png is no picture
  EXPECT_EQ(window.Controller().CurrentImageIndex(), 1);
  EXPECT_TRUE(window.imgQR->isVisible());

  // Two places hold the model: the shared setting for displays and this window. Both are cleared.
  SetCustomerDisplayCartModel(nullptr);
  window.SetCartModel(nullptr);
  EXPECT_EQ(shown->rowCount(), 0);
}

// The display is a window of its own: closing the main window must still end the event loop, and
// the display must be gone before the application object is.
TEST_F(CustomerDisplayDbTest, ClosingTheMainWindowEndsTheProgramAndFreesTheDisplay) {
  QApplication& app = TestApp();
  // Qt ends the loop when the last visible window closes, so a window left over from another test
  // would keep it running.
  for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  QWidget main;
  main.show();
  ShowCustomerDisplay();
  ASSERT_NE(CustomerDisplayForm(), nullptr);
  ASSERT_TRUE(CustomerDisplayForm()->isVisible());
  bool timedOut = false;
  // With a delay of 0 the close happens once the loop is running; closing before exec would not
  // test its end.
  QTimer::singleShot(0, &main, [&] { main.close(); });
  // Ends the loop after 3 seconds if nothing else does, so a failure is reported instead of
  // hanging the run.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &app, [&] {
    timedOut = true;
    QApplication::quit();
  });
  guard.start(3000);
  app.exec();
  EXPECT_FALSE(timedOut) << "the event loop went on after the main window closed";
  // Checked before CloseCustomerDisplay, so the display must have gone with the end of the loop,
  // not through that call.
  EXPECT_EQ(CustomerDisplayForm(), nullptr);
  CloseCustomerDisplay();
}

// Needs an X server with two monitors, e.g.
//   xvfb-run -a -s "+xinerama -screen 0 1280x800x24 -screen 1 1024x768x24" kassora_shell_tests
// with QT_QPA_PLATFORM=xcb; skipped elsewhere unless KASSORA_EXPECT_SCREENS says two are there.
TEST_F(CustomerDisplayDbTest, LandsOnTheSecondMonitor) {
  TestApp();
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2) {
    // With the variable set, a missing second monitor is a failure; without it the test is
    // skipped.
    ASSERT_EQ(std::getenv("KASSORA_EXPECT_SCREENS"), nullptr) << "the X server shows one monitor only";
    GTEST_SKIP() << "one monitor";
  }
  TMemDataSet cart;
  // Quantity and discount are both text here and come before the prices, so the records below use
  // a different order from the window test.
  for (const char* field : {"DESCRIPTION", "QTY", "DISCOUNT"}) cart.AddFieldDef(field, TFieldType::String);
  cart.AddFieldDef("REF_PRICE", TFieldType::Currency);
  cart.AddFieldDef("NET_PRICE", TFieldType::Currency);
  cart.AddFieldDef("IS_PROMOTION_HEADER", TFieldType::Boolean);
  cart.CreateDataSet();
  cart.AppendRecord({std::string("Buy 2 Milk, save 10%"), {}, {}, {}, {}, true});
  cart.AppendRecord({std::string("Fresh Milk 1L"), std::string("2"), std::string("10%"), Currency::Parse("6.90"),
                     Currency::Parse("12.42"), false});
  cart.AppendRecord({std::string("Jasmine Rice 5kg"), std::string("1"), std::string(""), Currency::Parse("28.50"),
                     Currency::Parse("28.50"), false});
  TDataSetModel cartModel(&cart);
  SetCustomerDisplayCartModel(&cartModel);
  ShowCustomerDisplay();
  TfrmCustomerDisplay* display = CustomerDisplayForm();
  ASSERT_NE(display, nullptr);
  QScreen* primary = QGuiApplication::primaryScreen();
  // The target comes from the same function the first test covers, with Qt's screen list supplying
  // count and primary index; the check that it differs from the primary keeps the comparison
  // meaningful.
  QScreen* expected = screens[TCustomerDisplayController::FindCustomerMonitor(int(screens.size()), int(screens.indexOf(primary)))];
  // Waits up to 50 times 20 ms, one second, for the window to appear, then 300 ms more for its
  // position to settle.
  for (int i = 0; i < 50 && !display->isVisible(); ++i) QTest::qWait(20);
  QTest::qWait(300);
  EXPECT_NE(expected, primary);
  EXPECT_EQ(display->screen(), expected);
  // The centre is tested rather than the whole frame, so a small overlap at the edge does not fail
  // the test.
  EXPECT_TRUE(expected->geometry().contains(display->geometry().center()));
  if (const char* dir = std::getenv("KASSORA_SCREENSHOT_DIR")) display->grab().save(QString(dir) + "/customer-display.png");
  // The display is closed before its cart model is cleared, and both happen before the local model
  // is destroyed.
  CloseCustomerDisplay();
  SetCustomerDisplayCartModel(nullptr);
  EXPECT_EQ(CustomerDisplayForm(), nullptr);
}

}  // namespace
