/*
 * Stacks the pages on a desk widget that the scroll area moves about. The desk holds no page data:
 * it reads the owner's pages and zoom each time it measures or paints. A change to either must
 * therefore be followed by Relayout, which resizes the desk and asks for a repaint.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr double ScreenDpi = 96;
constexpr int Gap = 12;  // pixels around and between pages
}  // namespace

class TReportPreview::TDesk : public QWidget {
public:
  explicit TDesk(TReportPreview& owner) : FOwner(owner) { setAutoFillBackground(false); }

  // Rounds page sizes exactly as paintEvent does, so the pages fill the fixed size. One 210 by 297
  // mm page at zoom 1 is 794 by 1123 pixels and makes a desk of 818 by 1147.
  void Relayout() {
    const double k = Dpi() / 25.4;
    int width = 0, height = Gap;
    for (const TPreparedPage& page : FOwner.FPages.Pages) {
      width = std::max(width, int(page.Width * k + 0.5));
      height += int(page.Height * k + 0.5) + Gap;
    }
    setFixedSize(width + 2 * Gap, height);
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const double dpi = Dpi();
    const double k = dpi / 25.4;
    int top = Gap;
    for (const TPreparedPage& page : FOwner.FPages.Pages) {
      const QSize size(int(page.Width * k + 0.5), int(page.Height * k + 0.5));
      const int left = (width() - size.width()) / 2;
      // The page goes through an image because its resolution can be set to the zoomed dpi, which
      // makes point-sized fonts grow with the millimetre positions.
      QImage image(size, QImage::Format_RGB32);
      image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
      image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
      image.fill(Qt::white);
      {
        // The inner scope ends this painter before the image is drawn on the desk.
        QPainter pagePainter(&image);
        PaintPreparedPage(pagePainter, page, dpi);
      }
      painter.fillRect(QRect(QPoint(left + 3, top + 3), size), QColor(80, 80, 80));
      painter.drawImage(QPoint(left, top), image);
      top += size.height() + Gap;
    }
  }

private:
  double Dpi() const { return ScreenDpi * FOwner.FZoom; }
  TReportPreview& FOwner;
};

TReportPreview::TReportPreview(QWidget* parent) : QScrollArea(parent), FDesk(new TDesk(*this)) {
  setWidget(FDesk);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setBackgroundRole(QPalette::Dark);
  // Relayout waits for the constructor body because FDesk is initialised before FPages and FZoom,
  // which it reads.
  FDesk->Relayout();
}

void TReportPreview::SetPages(const TPreparedPages& pages) {
  FPages = pages;
  FDesk->Relayout();
}

void TReportPreview::SetZoom(double zoom) {
  FZoom = std::clamp(zoom, 0.25, 4.0);
  FDesk->Relayout();
}
