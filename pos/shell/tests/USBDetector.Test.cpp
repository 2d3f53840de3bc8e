/*
 * Checks the mount-table parser and the drive detector without any hardware. The parser gets its
 * table and its test for removable devices as arguments. The detector gets a fake drive source
 * whose list and labels the tests edit before calling Changed, as a plug event would.
 */
#include "USBDetector.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class TFakeDrives : public IDriveSource {
public:
  std::vector<std::string> Drives;
  std::map<std::string, std::string> Labels;
  std::function<void()> Changed;

  std::vector<std::string> RemovableDrives() override { return Drives; }
  std::string VolumeName(const std::string& root) override {
    auto it = Labels.find(root);
    // A root without a label reads "Unknown", while a label stored as empty stays empty; the tests
    // expect both.
    return it == Labels.end() ? "Unknown" : it->second;
  }
  // The callback is only kept, so the test decides when a change is noticed.
  void Watch(std::function<void()> changed) override { Changed = std::move(changed); }
};

TEST(USBDetector, ParseMountTableKeepsRemovableEntries) {
  const std::string table =
      "/dev/sda2 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "/dev/sdb1 /media/kassora/BACKUP\\040DRIVE vfat rw 0 0\n"
      "/dev/mmcblk0p1 /media/kassora/CARD vfat rw 0 0\n"
      "/dev/sdb1 /media/kassora/BACKUP\\040DRIVE vfat rw 0 0\n";
  // The predicate accepts sdb1 and mmcblk0p1, so the cdrom line is dropped. Mount tables write a
  // blank as \040, which must be decoded, and the repeated sdb1 line yields one root.
  const auto roots = ParseRemovableMounts(table, [](const std::string& device) {
    return device == "/dev/sdb1" || device == "/dev/mmcblk0p1";
  });
  EXPECT_EQ(roots, (std::vector<std::string>{"/media/kassora/BACKUP DRIVE", "/media/kassora/CARD"}));
}

TEST(USBDetector, ScanListsDrivesAndRaisesInsertWithLabels) {
  auto fake = std::make_shared<TFakeDrives>();
  fake->Drives = {"/media/a", "/media/b"};
  fake->Labels = {{"/media/a", "BACKUP"}};
  TUSBDetector detector(false, fake);
  std::vector<std::pair<std::string, std::string>> inserted;
  detector.OnInsert = [&](const std::string& r, const std::string& v) { inserted.emplace_back(r, v); };
  // The old entry must disappear: a scan replaces the list and does not append to it.
  std::vector<std::string> list = {"stale"};
  detector.ScanAvailableDrives(&list);
  EXPECT_EQ(list, (std::vector<std::string>{"/media/a", "/media/b"}));
  EXPECT_EQ(inserted, (std::vector<std::pair<std::string, std::string>>{{"/media/a", "BACKUP"}, {"/media/b", "Unknown"}}));
  detector.ScanAvailableDrives(nullptr);  // nothing happens
}

TEST(USBDetector, WatchReportsPluggedAndRemovedDrives) {
  auto fake = std::make_shared<TFakeDrives>();
  fake->Drives = {"/media/a"};
  TUSBDetector detector(true, fake);
  std::vector<std::string> events;
  detector.OnInsert = [&](const std::string& r, const std::string& v) { events.push_back("+" + r + "=" + v); };
  detector.OnRemove = [&](const std::string& r) { events.push_back("-" + r); };
  // Being set shows that the constructor asked the source to watch.
  ASSERT_TRUE(fake->Changed);

  fake->Drives = {"/media/a", "/media/f"};
  fake->Labels["/media/f"] = "";
  fake->Changed();
  fake->Drives = {"/media/f"};
  fake->Changed();
  fake->Changed();  // no difference, no event
  // Drive a was there from the start and raises no insert; each change is compared with the list
  // before it, giving +f and then -a.
  EXPECT_EQ(events, (std::vector<std::string>{"+/media/f=", "-/media/a"}));
}

}  // namespace
