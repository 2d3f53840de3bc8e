/*
 * Builds a dialog around a preview control and drives its zoom from two buttons. The preview holds
 * the zoom; the label is only a copy, refreshed by showZoom after each click and once at the
 * start.
 */
#include "ReportPreviewWindow.fm.h"

#include "ReportPreview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmReportPreviewWindow::TfrmReportPreviewWindow(const TPreparedPages& pages, const QString& title, QWidget* parent)
    : QDialog(parent), FPreview(new TReportPreview(this)), FZoomLabel(new QLabel(this)) {
  setWindowTitle(title.isEmpty() ? tr("Preview") : tr("Preview - %1").arg(title));
  auto* zoomOut = new QPushButton(tr("Zoom Out"), this);
  auto* zoomIn = new QPushButton(tr("Zoom In"), this);
  auto* close = new QPushButton(tr("Close"), this);
  auto* pageCount = new QLabel(tr("%n page(s)", nullptr, int(pages.Pages.size())), this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(zoomOut);
  bar->addWidget(zoomIn);
  bar->addWidget(FZoomLabel);
  bar->addStretch();
  bar->addWidget(pageCount);
  bar->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(FPreview, 1);
  FPreview->SetPages(pages);
  // Reads the zoom back from the preview, so the label shows the clamped value: two clicks on Zoom
  // In give 156%, and the seventh stops at 400%.
  auto showZoom = [this] { FZoomLabel->setText(QString("%1%").arg(qRound(FPreview->Zoom() * 100))); };
  connect(zoomIn, &QPushButton::clicked, this, [this, showZoom] {
    FPreview->SetZoom(FPreview->Zoom() * 1.25);
    showZoom();
  });
  connect(zoomOut, &QPushButton::clicked, this, [this, showZoom] {
    FPreview->SetZoom(FPreview->Zoom() / 1.25);
    showZoom();
  });
  // Ends the exec loop in Execute.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  showZoom();
  resize(520, 720);
}

void TfrmReportPreviewWindow::Execute(const TPreparedPages& pages, const QString& title) {
  // The window lives on the stack, so it and its copy of the pages are gone when Execute returns.
  TfrmReportPreviewWindow window(pages, title, QApplication::activeWindow());
  window.exec();
}
