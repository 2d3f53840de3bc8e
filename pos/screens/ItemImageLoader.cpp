#include "ItemImageLoader.h"

#include <GeneralHelpers.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

QRect FitRect(QSize ASource, QSize ABox) {
  if (ASource.width() <= 0 || ASource.height() <= 0) return {};
  const double scale = std::min(double(ABox.width()) / ASource.width(), double(ABox.height()) / ASource.height());
  // A side that rounds to nothing keeps one pixel, so a hairline picture still shows.
  const int w = std::max(1, int(std::lround(ASource.width() * scale)));
  const int h = std::max(1, int(std::lround(ASource.height() * scale)));
  // Centred as ImageMagick's "-gravity center -extent" places it: half the box less half the
  // picture, each halved on its own.
  return QRect(ABox.width() / 2 - w / 2, ABox.height() / 2 - h / 2, w, h);
}

QImage MakeThumbnail(const std::vector<std::uint8_t>& ABytes, QSize ASize) {
  QImageReader::setAllocationLimit(ItemImageAllocationLimitMb);
  QByteArray data(reinterpret_cast<const char*>(ABytes.data()), qsizetype(ABytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.width() > MaxItemImageSide || size.height() > MaxItemImageSide) return {};
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) return {};
  QImage thumbnail(ASize, QImage::Format_ARGB32);
  thumbnail.fill(Qt::white);
  QPainter painter(&thumbnail);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(FitRect(picture.size(), ASize), picture);
  return thumbnail;
}

TItemImageLoader::TItemImageLoader(std::vector<TItem> ASnapshot, TWindowToken AToken,
                                   std::function<void(std::vector<TImageResult>)> AOnBatch, std::function<void()> AOnEnd)
    : FToken(std::move(AToken)), FOnBatch(std::move(AOnBatch)), FOnEnd(std::move(AOnEnd)) {
  FThread = std::thread([this, snapshot = std::move(ASnapshot)]() mutable { Run(std::move(snapshot)); });
}

TItemImageLoader::~TItemImageLoader() {
  FStop = true;
  FThread.join();
}

void TItemImageLoader::Run(std::vector<TItem> ASnapshot) {
  std::vector<TImageResult> results;
  for (const TItem& item : ASnapshot) {
    if (FStop || *FToken) break;
    if (item.Picture.empty()) continue;
    QImage thumbnail = MakeThumbnail(item.Picture);
    if (thumbnail.isNull()) {
      ++FFailures;
      continue;
    }
    results.push_back({MakeItemUomKey(item.Code, item.UOM), std::move(thumbnail)});
    if (results.size() >= BatchSize) {
      HandOver(results);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!results.empty()) HandOver(results);
  // The queued work runs on the UI thread, where the window sets its token, so the test there is
  // final; the application object outlives every window.
  QMetaObject::invokeMethod(
      qApp, [token = FToken, onEnd = FOnEnd] {
        if (!*token && onEnd) onEnd();
      },
      Qt::QueuedConnection);
}

void TItemImageLoader::HandOver(std::vector<TImageResult>& AResults) {
  std::vector<TImageResult> batch;
  batch.swap(AResults);
  if (*FToken) return;
  QMetaObject::invokeMethod(
      qApp, [token = FToken, onBatch = FOnBatch, batch = std::move(batch)]() mutable {
        if (!*token && onBatch) onBatch(std::move(batch));
      },
      Qt::QueuedConnection);
}
