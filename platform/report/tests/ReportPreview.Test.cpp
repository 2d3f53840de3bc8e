/*
 * Runs the sample reports through the preview widget and its window, checks page count, title and
 * zoom, and hands both widgets to Shoot. A report has to be prepared before its pages go to a
 * preview.
 */
#include "ReportFixtures.h"
#include "ReportPreview.h"
#include "ReportPreviewWindow.fm.h"

#include <Screenshot.h>
#include <TestApp.h>

#include <QPushButton>

TEST(ReportPreview, ShowsThePreparedPagesInItsWindow) {
  TestApp();
  TReport report;
  TReportData data;
  LoadReceipt(report, data);
  report.PrepareReport();
  TfrmReportPreviewWindow window(report.PreparedPages(), "POS Receipt - 80mm");
  EXPECT_EQ(window.Preview().PageCount(), 1);
  EXPECT_EQ(window.windowTitle(), "Preview - POS Receipt - 80mm");
  Shoot(window, "ReportPreviewWindow");

  QPushButton* zoomIn = nullptr;
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (button->text() == "Zoom In") zoomIn = button;
  ASSERT_NE(zoomIn, nullptr);
  // Taken before the click, so the last check compares the page widget's width at zoom 1.25 with
  // the earlier one.
  const int width = window.Preview().widget()->width();
  zoomIn->click();
  EXPECT_DOUBLE_EQ(window.Preview().Zoom(), 1.25);
  EXPECT_GT(window.Preview().widget()->width(), width);
}

TEST(ReportPreview, GroupedPagesStackInTheWidget) {
  TestApp();
  TReport report;
  TReportData data;
  LoadGrouped(report, data);
  report.PrepareReport();
  TReportPreview preview;
  preview.SetPages(report.PreparedPages());
  preview.SetZoom(0.75);
  preview.resize(500, 700);
  EXPECT_EQ(preview.PageCount(), 2);
  Shoot(preview, "ReportPreviewGrouped");
}
