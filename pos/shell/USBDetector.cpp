/*
 * Works out which removable drives are mounted by reading the kernel's mount table, and reports
 * the ones that come and go. ParseRemovableMounts turns the table's text into mount points, with
 * IsRemovableDevice as the test for each device. TUSBDetector keeps the last set of roots in
 * FKnown, and both a scan and Refresh replace it, so each Refresh reports differences from
 * whichever ran last. When watching, a change of the mount table reaches Refresh through the
 * callback given to the source's Watch.
 */
#include "USBDetector.h"

#include <QSocketNotifier>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Mount tables write blanks and a few other characters as "\ooo".
std::string DecodeOctal(const std::string& text) {
  // Decodes in one pass: "\040" gives 0*64 + 4*8 + 0 = 32, a blank. A backslash without three
  // octal digits after it is copied as it stands.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Labels under /dev/disk/by-label write special characters as "\xHH".
std::string DecodeHex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() && std::isxdigit((unsigned char)text[i + 2]) &&
        std::isxdigit((unsigned char)text[i + 3])) {
      // Both digits were checked above, so stoi cannot throw here; "\x20" gives 32, a blank.
      out += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A file that cannot be opened gives "", which callers see as "not the expected value" rather than
// as an error.
std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A block device counts as removable when the kernel flags it so, or when it sits on a USB bus
// (USB disks often report themselves as fixed).
bool IsRemovableDevice(const std::string& device) {
  // Entries such as proc or tmpfs name no device node and drop out here.
  if (!device.starts_with("/dev/")) return false;
  std::error_code ec;
  // Follows links such as those under /dev/disk to the real node, because /sys/class/block is
  // looked up by the node's own name.
  const fs::path resolved = fs::canonical(device, ec);
  if (ec) return false;
  // The entry in /sys/class/block is itself a link; resolved, it spells out the chain of buses the
  // device hangs on, which the "/usb" search below relies on.
  fs::path sys = fs::canonical(fs::path("/sys/class/block") / resolved.filename(), ec);
  if (ec) return false;
  if (sys.string().find("/usb") != std::string::npos) return true;
  // A partition's flags live on its disk, one folder up.
  if (!fs::exists(sys / "removable")) sys = sys.parent_path();
  return ReadFirstLine(sys / "removable") == "1";
}

class TSystemDriveSource : public IDriveSource {
public:
  std::vector<std::string> RemovableDrives() override {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    return ParseRemovableMounts(text.str(), IsRemovableDevice);
  }

  std::string VolumeName(const std::string& root) override {
    const std::string device = DeviceOf(root);
    std::error_code ec;
    const fs::path resolved = fs::canonical(device, ec);
    // "Unknown" covers a root that is not in the mount table and a device path that does not
    // resolve. A drive without a label gives "" further down instead.
    if (device.empty() || ec) return "Unknown";
    // With the error code passed in, a missing by-label folder yields an empty range, so the
    // result is "" and no exception.
    for (const auto& entry : fs::directory_iterator("/dev/disk/by-label", ec)) {
      std::error_code ec2;
      // Each label is a link to its device node, so the match is made on the resolved paths and
      // the link's name is the label. The separate ec2 lets one broken link be passed over without
      // ending the search.
      if (fs::canonical(entry.path(), ec2) == resolved && !ec2) return DecodeHex(entry.path().filename().string());
    }
    return {};
  }

  void Watch(std::function<void()> changed) override {
    // Stored before the check below, so a second call swaps the callback while the existing
    // notifier and descriptor stay in use.
    FChanged = std::move(changed);
    if (FNotifier) return;
    FFd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (FFd < 0) return;
    // The kernel marks the mount table "exceptional" whenever a mount comes or goes.
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Exception);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] {
      ::lseek(FFd, 0, SEEK_SET);
      char buffer[4096];
      // The contents are read to the end and dropped; RemovableDrives opens the table afresh when
      // the callback asks for the drives.
      while (::read(FFd, buffer, sizeof buffer) > 0) {
      }
      if (FChanged) FChanged();
    });
  }

  ~TSystemDriveSource() override {
    // The notifier watches FFd, so it has to go before the descriptor is closed.
    FNotifier.reset();
    if (FFd >= 0) ::close(FFd);
  }

private:
  static std::string DeviceOf(const std::string& root) {
    std::ifstream in("/proc/self/mounts");
    std::string device, mountPoint, rest;
    // The getline swallows the remaining fields, so the next pass starts at the following line's
    // device. The first entry with this mount point wins.
    while (in >> device >> mountPoint && std::getline(in, rest))
      if (DecodeOctal(mountPoint) == root) return DecodeOctal(device);
    return {};
  }

  std::function<void()> FChanged;
  std::unique_ptr<QSocketNotifier> FNotifier;
  int FFd = -1;
};

}  // namespace

std::vector<std::string> ParseRemovableMounts(const std::string& mountTable,
                                              const std::function<bool(const std::string&)>& isRemovable) {
  std::vector<std::string> roots;
  std::istringstream lines(mountTable);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    // Blank lines and lines with fewer than two fields are skipped.
    if (!(fields >> device >> mountPoint)) continue;
    const std::string root = DecodeOctal(mountPoint);
    // A root mounted twice is listed once, at its first position. Both fields are decoded before
    // use, so the test and the callers see real paths.
    if (isRemovable(DecodeOctal(device)) && std::find(roots.begin(), roots.end(), root) == roots.end())
      roots.push_back(root);
  }
  return roots;
}

std::shared_ptr<IDriveSource> SystemDriveSource() { return std::make_shared<TSystemDriveSource>(); }

TUSBDetector::TUSBDetector(bool watch, std::shared_ptr<IDriveSource> source)
    : FSource(std::move(source)), FAlive(std::make_shared<bool>(true)) {
  // Drives already attached become the baseline and raise no event; call ScanAvailableDrives after
  // setting the handlers to have them reported.
  FKnown = FSource->RemovableDrives();
  if (watch) {
    // The source is shared and may outlive this object, so the callback checks the token before it
    // touches `this`.
    std::weak_ptr<bool> alive = FAlive;
    FSource->Watch([this, alive] {
      if (alive.lock()) Refresh();
    });
  }
}

TUSBDetector::~TUSBDetector() {
  FAlive.reset();
}

void TUSBDetector::ScanAvailableDrives(std::vector<std::string>* list) {
  if (!list) return;
  list->clear();
  // Also moves the baseline, so the next Refresh does not report these drives again.
  FKnown = FSource->RemovableDrives();
  for (const std::string& root : FKnown) {
    list->push_back(root);
    if (OnInsert) OnInsert(root, GetVolumeName(root));
  }
}

std::string TUSBDetector::GetVolumeName(const std::string& root) { return FSource->VolumeName(root); }

void TUSBDetector::Refresh() {
  const std::vector<std::string> now = FSource->RemovableDrives();
  auto contains = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  // FKnown is updated before any event is raised, and the loops walk local copies. With A and B
  // before and B and C now, OnRemove(A) comes first, then OnInsert(C). Only roots are compared, so
  // a different drive found at the same root raises nothing.
  const std::vector<std::string> before = std::exchange(FKnown, now);
  for (const std::string& root : before)
    if (!contains(now, root) && OnRemove) OnRemove(root);
  for (const std::string& root : now)
    if (!contains(before, root) && OnInsert) OnInsert(root, GetVolumeName(root));
}
