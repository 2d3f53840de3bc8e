#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where removable drives come from: the real system (mount table) or a fake in tests.
// A drive is named by its root, its mount point on this system ("/media/kassora/BACKUP").
class IDriveSource {
public:
  virtual ~IDriveSource() = default;
  // Roots of the removable drives mounted now, in mount-table order.
  virtual std::vector<std::string> RemovableDrives() = 0;
  // The volume label of a mounted drive; "" when it has none; "Unknown" when it cannot be read.
  virtual std::string VolumeName(const std::string& root) = 0;
  // Calls `changed` on the UI thread whenever drives may have come or gone; replaces an earlier call.
  virtual void Watch(std::function<void()> changed) = 0;
};

// The system's source: /proc/self/mounts, removable devices by their kernel flags, labels from
// /dev/disk/by-label. Watching uses the mount table's change notification (no polling).
std::shared_ptr<IDriveSource> SystemDriveSource();

// Tells which removable drives are attached and, when watching, reports drives that are plugged in
// (OnInsert: root and label) or removed (OnRemove: root) while the program runs. UI thread only.
class TUSBDetector {
public:
  explicit TUSBDetector(bool watch = false, std::shared_ptr<IDriveSource> source = SystemDriveSource());
  ~TUSBDetector();
  TUSBDetector(const TUSBDetector&) = delete;
  TUSBDetector& operator=(const TUSBDetector&) = delete;

  // Clears the list, adds each removable drive and raises OnInsert for it. Nothing without a list.
  void ScanAvailableDrives(std::vector<std::string>* list);
  std::string GetVolumeName(const std::string& root);
  // Compares the drives now with those seen last and raises the events for the differences.
  void Refresh();

  std::function<void(const std::string& root, const std::string& volumeName)> OnInsert;
  std::function<void(const std::string& root)> OnRemove;

private:
  std::shared_ptr<IDriveSource> FSource;
  std::vector<std::string> FKnown;
  std::shared_ptr<bool> FAlive;
};

// The removable entries of a mount table text (the /proc/self/mounts format, octal escapes
// decoded), for a given test of "this device is removable".
std::vector<std::string> ParseRemovableMounts(const std::string& mountTable,
                                              const std::function<bool(const std::string& device)>& isRemovable);
