#pragma once

#include "PreparedPages.h"

#include <QDialog>

class QLabel;
class TReportPreview;

// The report's own preview window: the pages with zoom buttons and the page count; the user
// closes it. Used when a caller previews without a preview control of its own.
class TfrmReportPreviewWindow : public QDialog {
  Q_OBJECT
public:
  TfrmReportPreviewWindow(const TPreparedPages& pages, const QString& title, QWidget* parent = nullptr);
  TReportPreview& Preview() { return *FPreview; }

  // Shows the window modally over the active window and returns when the user closes it.
  static void Execute(const TPreparedPages& pages, const QString& title);

private:
  TReportPreview* FPreview;
  QLabel* FZoomLabel;
};
