#pragma once

#include <POSModels.h>

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Item pictures into the catalogue's 64 x 64 thumbnails, on a thread of their own, so that the
// catalogue is usable at once with the default picture. Decoding uses QImage only; the window makes
// pixmaps of the results on the UI thread.

inline constexpr int ThumbnailSize = 64;
// Pictures come from synchronised data: larger ones are skipped, and the decoder's allocation is capped.
inline constexpr int MaxItemImageSide = 8000;
inline constexpr int ItemImageAllocationLimitMb = 128;

// Where a picture of ASource goes inside ABox: scaled to fit, keeping its proportions (sides
// rounded, at least one pixel), centred as ImageMagick's "-resize WxH -gravity center -extent WxH"
// places it. An empty source gives an empty rectangle.
QRect FitRect(QSize ASource, QSize ABox);
// The picture on a white ASize square; a null image for bytes that are no readable picture or a
// picture beyond the size limit.
QImage MakeThumbnail(const std::vector<std::uint8_t>& ABytes, QSize ASize = {ThumbnailSize, ThumbnailSize});

struct TImageResult {
  std::string Key;  // the item unit key
  QImage Thumbnail;
};

// Marks a window gone for the work it queued: the window sets it in its destructor; queued work
// reads it on the UI thread before touching the window.
using TWindowToken = std::shared_ptr<std::atomic<bool>>;

// One picture load over a snapshot of the items. Batches of 10 thumbnails (the rest at the end)
// are handed to OnBatch on the UI thread, with a 10 ms pause on the loader's thread after each;
// OnEnd runs on the UI thread when the load ends. Neither runs once the token is set. A picture that
// cannot be decoded keeps the default picture and the load goes on. Destroying the loader stops
// the thread at the next item and waits for it.
class TItemImageLoader {
public:
  static constexpr std::size_t BatchSize = 10;

  TItemImageLoader(std::vector<TItem> ASnapshot, TWindowToken AToken,
                   std::function<void(std::vector<TImageResult>)> AOnBatch, std::function<void()> AOnEnd);
  ~TItemImageLoader();
  TItemImageLoader(const TItemImageLoader&) = delete;
  TItemImageLoader& operator=(const TItemImageLoader&) = delete;

  // Pictures that could not be decoded so far.
  int Failures() const { return FFailures; }

private:
  void Run(std::vector<TItem> ASnapshot);
  void HandOver(std::vector<TImageResult>& AResults);

  TWindowToken FToken;
  std::function<void(std::vector<TImageResult>)> FOnBatch;
  std::function<void()> FOnEnd;
  std::atomic<bool> FStop{false};
  std::atomic<int> FFailures{0};
  std::thread FThread;
};
