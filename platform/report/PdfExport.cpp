#include "PdfExport.h"

#include "ReportPainter.h"

#include <AtomicFile.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
constexpr int PdfDpi = 1200;

QPageLayout LayoutOf(const TPreparedPage& page) {
  const QPageSize size(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}
}  // namespace

std::string PreparedPagesToPdf(const TPreparedPages& pages, const std::string& title) {
  if (pages.Pages.empty()) throw EReportError("The report has no prepared page to write as PDF");
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(PdfDpi);
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator("Kassora");
    writer.setPageLayout(LayoutOf(pages.Pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) throw EReportError("The PDF writer could not start");
    for (size_t i = 0; i < pages.Pages.size(); ++i) {
      if (i > 0) {
        writer.setPageLayout(LayoutOf(pages.Pages[i]));
        writer.newPage();
      }
      PaintPreparedPage(painter, pages.Pages[i], PdfDpi);
    }
    painter.end();
  }
  return bytes.toStdString();
}

void ExportPreparedPagesToPdf(const TPreparedPages& pages, const std::string& path, const std::string& title) {
  const std::string error = WriteFileAtomically(path, PreparedPagesToPdf(pages, title));
  if (!error.empty()) throw EReportError("The PDF '" + path + "' could not be written: " + error);
}
