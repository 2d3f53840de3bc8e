#pragma once

#include "PreparedPages.h"

#include <QScrollArea>

// Shows prepared pages one below the other on a grey desk, at a zoom where 1.0 is the paper's
// real size on a 96 dpi screen. Keeps its own copy of the pages.
class TReportPreview : public QScrollArea {
  Q_OBJECT
public:
  explicit TReportPreview(QWidget* parent = nullptr);

  void SetPages(const TPreparedPages& pages);
  const TPreparedPages& Pages() const { return FPages; }
  int PageCount() const { return int(FPages.Pages.size()); }
  void SetZoom(double zoom);  // clamped to 0.25 .. 4
  double Zoom() const { return FZoom; }

private:
  class TDesk;
  TDesk* FDesk;
  TPreparedPages FPages;
  double FZoom = 1;
};
