/*
 * Drives the confirmation and progress windows and the picture loader without anyone at the
 * screen. Message boxes are answered by a hook that is global to the program, so each test that
 * sets one clears it before returning; one hook also writes to a local string.
 */
#include "Confirmation.fm.h"
#include "ImageResources.h"
#include "ProgressScreen.fm.h"
#include "TestApp.h"

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

int RunAndPress(TfrmConfirmation& form, Qt::Key key) {
  // Queued before ShowModal because that call returns only once the window closes; the key arrives
  // inside its loop.
  QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, key); });
  return form.ShowModal();
}

TEST(CommonDialogs, ConfirmationEnterIsYesEscapeIsNo) {
  TestApp();
  SetPosMessageHook([](const TPosMessage&) { return int(mrOk); });  // pictures may be absent here
  TfrmConfirmation form(nullptr, "Void Bill", "Void this bill?");
  EXPECT_EQ(RunAndPress(form, Qt::Key_Return), mrOk);
  EXPECT_EQ(RunAndPress(form, Qt::Key_Escape), mrCancel);
  SetPosMessageHook({});
}

TEST(CommonDialogs, ProgressCountPercentAndBar) {
  TestApp();
  struct TCase { int Current, Total; const char* Count; const char* Percent; int Width; };
  // A total of 0 counts as finished. The bar is cut to whole pixels while the percentage is
  // rounded: 2 of 3 gives 256 of 385 and 67%.
  const TCase cases[] = {{3, 0, "3 / 0", "100%", 385}, {1, 3, "1 / 3", "33%", 128}, {0, 5, "0 / 5", "0%", 0},
                         {2, 3, "2 / 3", "67%", 256}};
  TfrmProgressScreen form;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Count);
    form.SetProgress(c.Current, c.Total);
    EXPECT_EQ(form.lblProgressCount->text(), c.Count);
    EXPECT_EQ(form.lblProgressPercent->text(), c.Percent);
    EXPECT_EQ(form.pnlFiller->width(), c.Width);
  }
  form.SetProgress(1, 2, "Processing SL-0001...");
  EXPECT_EQ(form.lblSubtitle->text(), "Processing SL-0001...");
  form.ResetProgress();
  EXPECT_EQ(form.lblProgressCount->text(), "");
  EXPECT_EQ(form.lblProgressPercent->text(), "0%");
  EXPECT_EQ(form.pnlFiller->width(), 0);
}

TEST(CommonDialogs, MissingPictureReportsAndLeavesControlUnchanged) {
  TestApp();
  std::string shown;
  SetPosMessageHook([&](const TPosMessage& m) { shown = m.Text; return int(mrOk); });
  QLabel label;
  label.setText("unchanged");
  LoadImageResource(&label, "NO_SUCH_PICTURE");
  EXPECT_EQ(shown, "Error loading resource: Resource NO_SUCH_PICTURE not found");
  EXPECT_EQ(label.text(), "unchanged");
  QFrame frame;
  // The name is missing here too, yet the control type is what gets reported.
  LoadImageResource(&frame, "NO_SUCH_PICTURE");
  EXPECT_EQ(shown, "Error loading resource: Unsupported control type for loading resource: QFrame");
  SetPosMessageHook({});
}

}  // namespace
