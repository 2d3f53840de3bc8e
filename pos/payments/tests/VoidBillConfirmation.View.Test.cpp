/*
 * Drives the void confirmation window through simulated keys and clicks and reads back its labels,
 * result code and remark. The first test follows the counter up to the 150 character limit and
 * back, the second compares the two ways of closing the window, and the last takes a screenshot.
 * Each window is built after TestApp(), because Qt widgets need an application object.
 */
#include "VoidBillConfirmation.fm.h"

#include <AppColor.h>
#include <Screenshot.h>
#include <TestApp.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(VoidBillConfirmationTest, TheCounterFollowsTheRemarkAndTurnsRedAtTheLimit) {
  TestApp();
  TfrmVoidBillConfirmation window;
  EXPECT_EQ(window.windowTitle(), "Void Bill");
  EXPECT_EQ(window.lblCounter->text(), "0/150");
  const QString normal = ColorText(TAppColor::TextPrimary);
  const QString red = ColorText(TAppColor::OfflineRed);
  EXPECT_TRUE(window.lblCounter->styleSheet().contains(normal));

  // Stops one character short of the limit, so the next key shows that the colour changes at 150
  // itself and not only beyond it.
  QTest::keyClicks(window.mmoRemark, QString(149, 'x'));
  EXPECT_EQ(window.lblCounter->text(), "149/150");
  EXPECT_TRUE(window.lblCounter->styleSheet().contains(normal));
  QTest::keyClicks(window.mmoRemark, "y");
  EXPECT_EQ(window.lblCounter->text(), "150/150");
  EXPECT_TRUE(window.lblCounter->styleSheet().contains(red));
  QTest::keyClicks(window.mmoRemark, "z");
  EXPECT_EQ(window.mmoRemark->toPlainText(), QString(149, 'x') + "y") << "a 151st character cannot be typed";
  // setPlainText goes past the keyboard, so this shows that the limit holds for the content and
  // not just for key presses.
  window.mmoRemark->setPlainText(QString(200, 'p'));  // pasted text is cut at the limit as well
  EXPECT_EQ(window.mmoRemark->toPlainText().size(), 150);
  EXPECT_EQ(window.lblCounter->text(), "150/150");
  QTest::keyClick(window.mmoRemark, Qt::Key_Backspace);
  EXPECT_EQ(window.lblCounter->text(), "149/150");
  EXPECT_TRUE(window.lblCounter->styleSheet().contains(normal));
}

TEST(VoidBillConfirmationTest, VoidKeepsTheRemarkAndCancelDropsIt) {
  TestApp();
  struct TCase {
    const char* Name;
    bool Void;
    const char* Typed;
    int Result;
    std::string Remark;
  };
  // An empty remark does not block the void. On cancel the typed text must not reach VoidRemark,
  // although it was in the box when the button was clicked.
  const TCase cases[] = {{"void with a remark", true, "customer changed mind", mrOk, "customer changed mind"},
                         {"void without one", true, "", mrOk, ""},
                         {"cancel", false, "typed then dropped", mrCancel, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new window for each case keeps the remark and result of the previous one out of this one.
    TfrmVoidBillConfirmation window;
    window.show();
    QTest::keyClicks(window.mmoRemark, c.Typed);
    QTest::mouseClick(c.Void ? window.btnVoid : window.btnCancel, Qt::LeftButton);
    EXPECT_EQ(window.result(), c.Result);
    EXPECT_EQ(window.VoidRemark(), c.Remark);
  }
}

TEST(VoidBillConfirmationTest, Screenshot) {
  TestApp();
  TfrmVoidBillConfirmation window;
  QTest::keyClicks(window.mmoRemark, "Customer paid twice; second card payment to be voided.");
  Shoot(window, "VoidBillConfirmation");
}

}  // namespace
