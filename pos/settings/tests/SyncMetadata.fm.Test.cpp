/*
 * Drives the PIN dialog through its widgets, and its controller also without a window. The file
 * chooser is replaced by a callback that returns ChosenFile and counts its calls, and message
 * boxes are recorded.
 */
#include <SyncMetadata.fm.h>

#include <TestApp.h>
#include <WindowsTestSupport.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SyncMetadataDialogTest : public TWindowsTest {
protected:
  // Qt needs its application object before any widget is made.
  void SetUp() override { TestApp(); }

  TSyncMetadataDialogServices Chooser() {
    return {.ChooseZipFile = [this] {
      ++ChooserShown;
      return ChosenFile;
    }};
  }

  std::string ChosenFile;
  int ChooserShown = 0;
};

TEST_F(SyncMetadataDialogTest, OkNeedsAPin) {
  TfrmSyncMetadata window(nullptr, Chooser());
  EXPECT_EQ(window.windowTitle(), "Sync Metadata");
  EXPECT_EQ(window.edPinField->placeholderText(), "Enter PIN");

  // Blanks alone count as no PIN.
  QTest::keyClicks(window.edPinField, "   ");
  window.btnOK->click();
  EXPECT_EQ(Texts(), std::vector<std::string>{"PIN is empty"});
  EXPECT_EQ(window.result(), 0) << "the dialog stays open";

  QTest::keyClicks(window.edPinField, " 4821 ");
  window.btnOK->click();
  EXPECT_EQ(window.result(), mrOk);
  // The answer comes without the blanks typed around the digits.
  EXPECT_EQ(window.Controller().Answer(), "4821");
}

TEST_F(SyncMetadataDialogTest, TryOtherTakesAChosenFileInsteadOfThePin) {
  TSyncMetadataController controller(Chooser());
  EXPECT_TRUE(controller.Confirm("4821"));

  // ChosenFile is still empty, which stands for a cancelled chooser, so the earlier PIN must
  // survive.
  EXPECT_FALSE(controller.TryOther()) << "the file dialog was cancelled";
  EXPECT_EQ(controller.Answer(), "4821");

  ChosenFile = "/media/usb/POS_Metadata/package.zip";
  EXPECT_TRUE(controller.TryOther());
  EXPECT_EQ(controller.Answer(), ChosenFile);
  EXPECT_EQ(ChooserShown, 2);
}

TEST_F(SyncMetadataDialogTest, CancelClosesWithoutAnAnswer) {
  TfrmSyncMetadata window(nullptr, Chooser());
  // A typed PIN makes no difference to Cancel, which closes without a message.
  QTest::keyClicks(window.edPinField, "4821");
  window.btnCancel->click();
  EXPECT_EQ(window.result(), mrCancel);
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
