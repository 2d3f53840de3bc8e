#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The logic of the customer display on a second monitor: the slide show of a media folder, its
// rotation time, the settings it shows with, and which monitor it takes.
class TCustomerDisplayController {
public:
  static constexpr int DefaultIntervalMs = 3000;
  static constexpr int MaxRotateSeconds = 3600;

  // The pictures (".jpg", ".jpeg", ".png", ".bmp" in any letter case) directly in `folder`, by
  // name; nothing for an empty or missing folder.
  static std::vector<std::string> ListMediaFiles(const std::string& folder);

  // Milliseconds per picture for the stored `cd.rotateSec` text: none stored or not a number keeps
  // DefaultIntervalMs; 0 or less stops the slide show after the first picture (0); more than
  // MaxRotateSeconds is held at that, so a typing slip cannot freeze or flood the display.
  static int RotationIntervalMs(const std::optional<std::string>& rotateSec);

  // The monitor to use: the first that is not the primary one; 0 when there is only one.
  static int FindCustomerMonitor(int screenCount, int primaryIndex);

  // Reads `cd.mediaPath` and `cd.rotateSec` from POS_REGISTRY and lists the pictures. Database
  // errors propagate.
  void Load();
  // For tests and the settings page: a given folder and interval.
  void SetMedia(std::vector<std::string> files, int intervalMs);

  const std::vector<std::string>& MediaFiles() const { return FImageFiles; }
  int IntervalMs() const { return FIntervalMs; }
  // The slide show runs while there are pictures and an interval.
  bool TimerEnabled() const { return !FImageFiles.empty() && FIntervalMs > 0; }
  // The next picture, round the list; none when there are no pictures.
  std::optional<std::string> NextMedia();
  int CurrentImageIndex() const { return FCurrentImageIndex; }

  // `cd.logo` picture bytes; empty when none.
  static std::string LogoBytes();

private:
  std::vector<std::string> FImageFiles;
  int FCurrentImageIndex = -1;
  int FIntervalMs = DefaultIntervalMs;
};

// A colour as the settings store it (0x00BBGGRR) as 0xRRGGBB.
std::uint32_t StoredColorToRgb(int stored);
