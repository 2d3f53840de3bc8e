/*
 * Checks TBaseForm's scaling and modal sizing together with the colour, placement and grid height
 * helpers. The helpers are plain functions run through tables of inputs and wanted results. The
 * two window tests need TestApp first and register a local widget as the main form, which they
 * must unregister before it is destroyed.
 */
#include "BaseForm.h"

#include "AppColor.h"
#include "ControlHelpers.h"
#include "MainForm.h"
#include "TestApp.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(BaseForm, FontScaleFollowsMainWindowWidth) {
  struct TCase { int Width; double Want; };
  // The widths sit on both sides of each step, so a bound moved by one pixel fails: 1023 still
  // gives 0.9, 1024 gives 1.0.
  const TCase cases[] = {{800, 0.9}, {1023, 0.9}, {1024, 1.0}, {1365, 1.0}, {1366, 1.1},
                         {1919, 1.1}, {1920, 1.2}, {2559, 1.2}, {2560, 1.25}, {3840, 1.25}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    EXPECT_DOUBLE_EQ(TBaseForm::FontScaleForWidth(c.Width), c.Want);
  }
}

TEST(BaseForm, ButtonScaledFromDesignSizeOnEveryShow) {
  TestApp();
  QWidget main;
  main.resize(1920, 1080);
  SetApplicationMainForm(&main);
  TBaseForm form;
  auto* button = new QPushButton("Pay", &form);
  QFont font = button->font();
  font.setPointSizeF(10);
  font.setBold(true);
  button->setFont(font);
  // The second round shows that scaling starts from the design size: 10 pt at factor 1.2 is 12
  // each time, where scaling the scaled font would give 14.4.
  for (int i = 0; i < 2; ++i) {
    form.show();
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 12);
    EXPECT_FALSE(button->font().bold());
    form.hide();
  }
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(button->styleSheet().contains("border-radius: 8px"));
  SetApplicationMainForm(nullptr);
}

// A modal window keeps the size it was designed with (a grid of several columns fits), bounded by
// the main window; a window without one takes its contents' size.
TEST(BaseForm, ShowModalKeepsADesignedSizeWithinTheMainWindow) {
  TestApp();
  QWidget main;
  main.resize(1024, 768);
  SetApplicationMainForm(&main);
  struct TCase { QSize Designed, Want; };
  const TCase cases[] = {{{820, 520}, {820, 520}}, {{1280, 800}, {1024, 768}}, {{}, {}}};
  for (const TCase& c : cases) {
    TBaseForm form;
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QPushButton("Complete", &form));
    if (c.Designed.isValid()) form.resize(c.Designed);
    QSize shown;
    // ShowModal blocks, so the size is read by a callback queued beforehand, which runs inside the
    // modal loop and then ends it with reject.
    QTimer::singleShot(0, &form, [&] {
      shown = form.size();
      form.reject();
    });
    form.ShowModal();
    EXPECT_EQ(shown, c.Want.isValid() ? c.Want : form.sizeHint()) << c.Designed.width();
  }
  SetApplicationMainForm(nullptr);
}

TEST(BaseForm, LightenMovesEachComponentTowardsWhiteOrBlack) {
  struct TCase { std::uint32_t In; double F; std::uint32_t Want; };
  // A positive factor covers that share of the way to 255: 0x6B is 107, and 107 + 0.6 * 148 rounds
  // to 196, 0xC4. Factors above 1 stop at white.
  const TCase cases[] = {
      {0x000000, 0.15, 0x262626}, {0x6B4EE1, 0.6, 0xC4B8F3}, {0xFFFFFF, 0.5, 0xFFFFFF},
      {0x808080, -0.5, 0x404040}, {0x123456, 2.0, 0xFFFFFF}, {0x123456, 0, 0x123456}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.F);
    EXPECT_EQ(LightenColor(c.In, c.F), c.Want);
  }
}

TEST(BaseForm, CenterWithMargin) {
  struct TCase { int Available, Min, Max, WantLeft, WantWidth; };
  // A maximum of 0 means no limit, leaving 40 on each side. In the last case 700 - 80 = 620 is
  // below the minimum, so 688 wins and the margin shrinks to 6.
  const TCase cases[] = {{1000, 0, 800, 100, 800}, {1000, 0, 0, 40, 920}, {700, 688, 1020, 6, 688}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Available);
    const THorizontalPlacement p = CenterWithMargin(c.Available, c.Min, c.Max);
    EXPECT_EQ(p.Left, c.WantLeft);
    EXPECT_EQ(p.Width, c.WantWidth);
  }
}

TEST(BaseForm, GridHeightForRows) {
  struct TCase { const char* Name; TGridHeightInput In; int Want; };
  const TCase cases[] = {
      {"fixed rows and header", {3, 24, 30, 15, 2, 96, 0, 0}, 30 + 72 + 2 + 2},
      {"no header, rows from text", {2, 0, -1, 15, 0, 96, 0, 0}, 2 * 21 + 2},
      {"header from text at 192 dpi", {1, 20, 0, 15, 0, 192, 0, 0}, (16 + 15) + 20 + 4},
      {"minimum", {0, 24, -1, 15, 0, 96, 100, 0}, 100},
      {"maximum", {50, 24, 30, 15, 0, 96, 0, 300}, 300},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(GridHeightForRows(c.In), c.Want);
  }
}

}  // namespace
