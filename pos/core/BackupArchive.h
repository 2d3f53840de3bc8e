#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The ZIP side of database backups: an archive holds one backup file, stored under its bare file
// name and compressed with Deflate.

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
