#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// ZIP archives: database backups (one backup file, stored under its bare file name and compressed
// with Deflate) and the unpacking of archives that come from outside.

// A new folder only the owner can enter (mode 0700) inside `parent`, removed with everything in
// it when the object goes. Throws std::runtime_error when it cannot be made.
class TPrivateTempFolder {
public:
  explicit TPrivateTempFolder(const std::filesystem::path& parent);
  ~TPrivateTempFolder();
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

// Largest backup file that a restore unpacks (the uncompressed size).
inline constexpr std::uint64_t MaxBackupEntryBytes = std::uint64_t(16) << 30;

// Packs `file` into a new archive at `zipPath`, readable by the owner only (mode 0600). The
// archive is written under a private temporary name in the same folder and appears under
// `zipPath` only when complete; an existing file of that name is never replaced. Throws
// std::runtime_error with the reason when the archive cannot be written, leaving nothing behind.
void WriteBackupArchive(const std::string& file, const std::string& zipPath);

// Unpacks the first entry of `zipPath` into `folder` (which the caller keeps private), under the
// entry's base name, and answers the full path of the unpacked file. Answers "" and writes
// nothing when the archive has no entries or its first entry is not a regular file (a folder, a
// link), has no usable name, or is larger than `maxBytes` once unpacked. Throws
// std::runtime_error when the archive cannot be read.
std::string ExtractFirstEntry(const std::string& zipPath, const std::string& folder,
                              std::uint64_t maxBytes = MaxBackupEntryBytes);

// What an archive from outside may unpack to at most.
struct TArchiveLimits {
  std::uint64_t MaxEntries = 20000;
  std::uint64_t MaxEntryBytes = std::uint64_t(512) << 20;
  std::uint64_t MaxTotalBytes = std::uint64_t(2) << 30;
};

// Answers the file name (a bare name) an entry of the archive is unpacked to, or "" to leave the
// entry out. Gets the entry's name as stored: it may hold "/", "\", "..", a drive or be absolute.
using TArchiveEntryFilter = std::function<std::string(const std::string& entryName)>;

// Unpacks the regular-file entries that `filter` names into `folder` (which the caller keeps
// private) and answers the paths written, in archive order. Links, folders and entries whose
// target is not a plain file name are left out; no file is ever written outside `folder` or
// through a link. Throws std::runtime_error, after removing what it wrote, when the archive
// cannot be read, holds more entries than the limits allow, an entry or the whole unpacks to more
// bytes than they allow (counted as they come out, not as the archive claims), or two entries
// go to the same file.
std::vector<std::string> ExtractEntries(const std::string& zipPath, const std::string& folder,
                                        const TArchiveEntryFilter& filter, const TArchiveLimits& limits = {});
