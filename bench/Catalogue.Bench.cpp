// The catalogue layout with 5,000 item units that all have pictures: how soon the tiles can be
// touched, and the UI thread's longest stall while the pictures arrive.

#include <CatalogueView.fm.h>

#include <TestApp.h>
#include <TestSupport.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Encodes a separate JPEG for each item in memory, so no picture is shared between tiles. Hues
// step by 7 degrees: item 52 gets 364 % 360 = 4, and a hue comes back only after 360 items.
// Reference prices run from 1 to 50.
std::unordered_map<std::string, TItem> CatalogueItems(int ACount) {
  std::unordered_map<std::string, TItem> items;
  for (int i = 0; i < ACount; ++i) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 7 % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    TItem item;
    item.Code = "SKU" + std::to_string(i);
    item.Name = "Catalogue item " + std::to_string(i);
    item.UOM = "PCS";
    item.RefPrice = Currency(i % 50 + 1);
    item.Picture.assign(bytes.begin(), bytes.end());
    // The key joins code and unit, as in "SKU3|PCS". The move only takes effect in the assignment,
    // after the key has been built from item.Code.
    items[item.Code + "|PCS"] = std::move(item);
  }
  return items;
}

void BM_CatalogueOf5000WithPictures(benchmark::State& AState) {
  TestApp();
  TIsolatedFolders folders("kassora-bench-catalogue");
  const std::unordered_map<std::string, TItem> items = CatalogueItems(5000);
  double usableMs = 0, stallMs = 0, loadedMs = 0;
  for (auto _ : AState) {
    TCatalogueView view(nullptr);
    view.resize(542, 700);
    view.show();
    QElapsedTimer clock;
    clock.start();
    view.BuildUI(items, {}, 1366);
    QCoreApplication::processEvents();  // the first paint with the default pictures
    // Covers BuildUI and one pass of the event loop, but not show(), which ran before the clock
    // started.
    usableMs = double(clock.nsecsElapsed()) / 1e6;
    stallMs = 0;
    // Each pass of the event loop is timed alone and the longest is kept. Passes of 4, 19 and 7 ms
    // give a stall of 19, while loadedMs counts from the same start as usableMs and so includes
    // it.
    while (view.IsLoadingImages()) {
      QElapsedTimer turn;
      turn.start();
      QCoreApplication::processEvents();
      stallMs = std::max(stallMs, double(turn.nsecsElapsed()) / 1e6);
    }
    loadedMs = double(clock.nsecsElapsed()) / 1e6;
  }
  // The variables are overwritten in each iteration, so the counters show the last of the two
  // runs, not an average.
  AState.counters["usable_ms"] = usableMs;
  AState.counters["longest_ui_stall_ms"] = stallMs;
  AState.counters["all_pictures_ms"] = loadedMs;
}
BENCHMARK(BM_CatalogueOf5000WithPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
