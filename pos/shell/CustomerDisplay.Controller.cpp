/*
 * Turns the stored display settings into a picture list and an interval, then hands out the
 * pictures in a circle. Load reads the settings and passes them through the static helpers to
 * SetMedia, which restarts the circle; NextMedia then moves on by one per call.
 */
#include "CustomerDisplay.Controller.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <PosRegistry.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

std::vector<std::string> TCustomerDisplayController::ListMediaFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string ext = entry.path().extension().string();
    for (const char* wanted : {".jpg", ".jpeg", ".png", ".bmp"})
      if (SameTextAscii(ext, wanted)) files.push_back(entry.path().string());
  }
  // Directory order is unspecified, so sorting fixes the show's order. It compares characters, not
  // numbers: "10.jpg" comes before "2.jpg".
  std::sort(files.begin(), files.end());
  return files;
}

int TCustomerDisplayController::RotationIntervalMs(const std::optional<std::string>& rotateSec) {
  if (!rotateSec) return DefaultIntervalMs;
  const std::string text = TrimText(*rotateSec);
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a number: "5" gives 5000 ms, but "5s" stops early and keeps the
  // default, as does a number too big for long long.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return DefaultIntervalMs;
  if (seconds <= 0) return 0;
  // Clamping comes before the multiplication, so the result is at most 3,600,000 and fits an int.
  return int(std::min<long long>(seconds, MaxRotateSeconds) * 1000);
}

int TCustomerDisplayController::FindCustomerMonitor(int screenCount, int primaryIndex) {
  // With two screens, primary 0 gives 1 and primary 1 gives 0.
  for (int i = 0; i < screenCount; ++i)
    if (i != primaryIndex) return i;
  return 0;
}

void TCustomerDisplayController::Load() {
  const auto query = NewQuery();
  query->SetSQL("SELECT RNAME, RVALUE FROM " + TDBTable::POS_REGISTRY + " WHERE RNAME LIKE 'cd.%'");
  query->Open();
  std::optional<std::string> rotateSec;
  std::string mediaPath;
  for (; !query->Eof(); query->Next()) {
    const std::string name = query->FieldByName("RNAME").AsString();
    if (SameTextAscii(name, "cd.rotateSec")) rotateSec = query->FieldByName("RVALUE").AsString();
    else if (SameTextAscii(name, "cd.mediaPath")) mediaPath = query->FieldByName("RVALUE").AsString();
  }
  // Reached only after the query has succeeded, so a database error leaves the previous list and
  // interval in place.
  SetMedia(ListMediaFiles(TrimText(mediaPath)), RotationIntervalMs(rotateSec));
}

void TCustomerDisplayController::SetMedia(std::vector<std::string> files, int intervalMs) {
  FImageFiles = std::move(files);
  FIntervalMs = intervalMs;
  // One before the first picture, because NextMedia increments before it reads.
  FCurrentImageIndex = -1;
}

std::optional<std::string> TCustomerDisplayController::NextMedia() {
  if (FImageFiles.empty()) return std::nullopt;
  // Three pictures give 0, 1, 2, 0; a single picture is returned every time.
  if (++FCurrentImageIndex >= int(FImageFiles.size())) FCurrentImageIndex = 0;
  return FImageFiles[FCurrentImageIndex];
}

std::string TCustomerDisplayController::LogoBytes() { return GetRegistryBytes("cd.logo"); }

std::uint32_t StoredColorToRgb(int stored) {
  const auto c = std::uint32_t(stored);
  // Swaps the outer two bytes, keeps the middle one and drops the top one: 0x00FF8000 becomes
  // 0x0080FF.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
