/*
 * Packs one file into a ZIP archive and unpacks entries from archives whose contents are not taken
 * at their word. Packing builds the archive in a private temporary folder next to the target, then
 * renames it into place. Both extraction functions open the archive through TArchive, screen the
 * entry's name and type, and leave the copying to WriteEntry, which enforces the byte budget and
 * removes its own partial file. They differ on bad entries: ExtractFirstEntry mostly answers an
 * empty path, while ExtractEntries throws and undoes the whole run.
 */
#include "BackupArchive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Entry names may come from Windows ("Backup\x.fbk") or carry folders ("../x", "/tmp/x").
std::string BaseName(const std::string& name) {
  // Both separators count on every system. A name ending in one, such as "data/", gives an empty
  // base name, which callers treat as unusable.
  const auto slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base == "." || base == "..")
    return {};
  return base;
}

bool IsRegularFileEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
    return false;
  if (opsys != ZIP_OPSYS_UNIX)
    return true;  // other systems keep no file type; the name decides (a trailing "/" is a folder)
  // Unix tools keep st_mode in the upper 16 bits: 0x81A40000 gives 0x81A4, octal 100644, a regular
  // file, while 0xA1FF0000 gives octal 120777, a symbolic link, which is refused.
  const mode_t mode = attributes >> 16;
  return (mode & S_IFMT) == 0 || S_ISREG(mode);  // some tools store permissions without a type
}

struct TArchive {
  zip_t* A;
  explicit TArchive(const std::string& zipPath) {
    int code = 0;
    A = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
    if (!A)
      throw std::runtime_error("Cannot open " + zipPath + ": " + ZipErrorText(code));
  }
  // The archive was opened read-only, so there are no changes to write and discarding is enough to
  // free it.
  ~TArchive() { zip_discard(A); }
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;
};

enum class TWriteResult { Written, CannotCreate, TooLarge, Failed };

// Writes entry `index` to the new file `path` (never through an existing file or link), counting
// what really comes out: the size in the header is only a claim. `budget` is what this entry may
// still unpack to; on return `written` holds what came out. Nothing stays behind unless Written.
TWriteResult WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& path, std::uint64_t budget,
                        std::uint64_t& written, std::string& error) {
  written = 0;
  // O_EXCL makes the call fail if the name is already taken, so the unlink further down can only
  // remove a file created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return TWriteResult::CannotCreate;
  }
  TWriteResult result = TWriteResult::Failed;
  if (zip_file_t* entry = zip_fopen_index(archive, index, 0)) {
    std::vector<char> buffer(1 << 16);
    zip_int64_t n = 0;
    result = TWriteResult::Written;
    while (result == TWriteResult::Written && (n = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
      written += std::uint64_t(n);
      // The budget is checked before the chunk is written, so the file never grows past it. With a
      // budget of 100000, the first 65536 bytes are written; a second full chunk raises the count
      // to 131072 and ends the loop unwritten.
      if (written > budget) result = TWriteResult::TooLarge;
      else if (::write(fd, buffer.data(), size_t(n)) != n) result = TWriteResult::Failed;
    }
    if (n < 0) {
      error = zip_file_strerror(entry);
      result = TWriteResult::Failed;
    }
    zip_fclose(entry);
  } else {
    error = zip_strerror(archive);
  }
  // Some file systems report a failed write only on close, so an entry counts as written only
  // after close succeeds.
  if (::close(fd) != 0 && result == TWriteResult::Written) result = TWriteResult::Failed;
  if (result != TWriteResult::Written) ::unlink(path.c_str());
  return result;
}

}  // namespace

TPrivateTempFolder::TPrivateTempFolder(const fs::path& parent) {
  std::string pattern = (parent / ".kassora-tmp-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("Cannot write in " + parent.string() + ": " + std::strerror(errno));
  FPath = pattern;
}

TPrivateTempFolder::~TPrivateTempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(FPath, ec);
}

void WriteBackupArchive(const std::string& file, const std::string& zipPath) {
  const fs::path target(zipPath);
  // libzip writes a temporary file and renames it over its name on close, with a mode taken from
  // the umask; inside a private folder nobody else can read it before it is made owner-only.
  TPrivateTempFolder work(fs::absolute(target).parent_path());
  // Staying below the target's own parent folder keeps both names on one file system, which the
  // final rename needs.
  const std::string tempZip = (work.Path() / target.filename()).string();
  int code = 0;
  zip_t* archive = zip_open(tempZip.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!archive)
    throw std::runtime_error("Cannot create " + zipPath + ": " + ZipErrorText(code));
  zip_source_t* source = zip_source_file_create(file.c_str(), 0, -1, nullptr);
  const std::string entry = fs::path(file).filename().string();
  // On success the archive owns the source; on failure it still belongs to this function, hence
  // the zip_source_free below for a negative index only.
  zip_int64_t index = source ? zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
  // libzip reads and compresses the input during zip_close, so errors in reading it can surface
  // here. A failed zip_close leaves the archive allocated, so it must still be discarded.
  if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
      zip_close(archive) != 0) {
    // The reason must be copied before zip_discard frees the archive that holds it.
    const std::string reason = zip_strerror(archive);
    if (index < 0 && source)
      zip_source_free(source);
    zip_discard(archive);
    throw std::runtime_error("Cannot write " + zipPath + ": " + reason);
  }
  // The mode is set before the rename, so the archive never appears under its final name with
  // wider permissions. RENAME_NOREPLACE makes the kernel refuse an existing target in the same
  // step, leaving no gap between check and rename.
  if (::chmod(tempZip.c_str(), 0600) != 0 || ::renameat2(AT_FDCWD, tempZip.c_str(), AT_FDCWD, zipPath.c_str(),
                                                         RENAME_NOREPLACE) != 0)
    throw std::runtime_error("Cannot write " + zipPath + ": " + std::strerror(errno));
}

std::string ExtractFirstEntry(const std::string& zipPath, const std::string& folder, std::uint64_t maxBytes) {
  TArchive archive(zipPath);
  if (zip_get_num_entries(archive.A, 0) <= 0)
    return {};
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.A, 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
    return {};
  const std::string name = BaseName(stat.name);
  if (name.empty() || !IsRegularFileEntry(archive.A, 0))
    return {};
  // A declared size over the limit saves the unpacking; a smaller or absent one proves nothing, so
  // WriteEntry still counts the bytes.
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxBytes)
    return {};

  const std::string path = (fs::path(folder) / name).string();
  std::uint64_t written = 0;
  std::string error;
  switch (WriteEntry(archive.A, 0, path, maxBytes, written, error)) {
    case TWriteResult::Written:
      return path;
    case TWriteResult::CannotCreate:
      throw std::runtime_error("Cannot unpack " + zipPath + ": " + error);
    case TWriteResult::TooLarge:
    case TWriteResult::Failed:
      return {};
  }
  return {};
}

std::vector<std::string> ExtractEntries(const std::string& zipPath, const std::string& folder,
                                        const TArchiveEntryFilter& filter, const TArchiveLimits& limits) {
  TArchive archive(zipPath);
  const zip_int64_t count = zip_get_num_entries(archive.A, 0);
  if (count < 0)
    throw std::runtime_error("Cannot read " + zipPath + ": " + zip_strerror(archive.A));
  // Entries the filter would leave out count towards this limit too, since it is checked before
  // the loop.
  if (std::uint64_t(count) > limits.MaxEntries)
    throw std::runtime_error("Cannot unpack " + zipPath + ": it holds " + std::to_string(count) +
                             " entries, more than " + std::to_string(limits.MaxEntries));
  std::vector<std::string> written;
  struct TUndo {
    std::vector<std::string>& Files;
    bool Keep = false;
    // Runs on every exit by exception and deletes the files finished so far. It is declared after
    // the list it refers to, so it is destroyed first.
    ~TUndo() {
      if (!Keep)
        for (const std::string& file : Files) ::unlink(file.c_str());
    }
  } undo{written};

  std::uint64_t total = 0;
  for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
    const char* entryName = zip_get_name(archive.A, index, ZIP_FL_ENC_GUESS);
    if (!entryName || !IsRegularFileEntry(archive.A, index))
      continue;
    const std::string target = filter(entryName);
    // A bare name of this system: no folder, no drive ("C:x" names a file elsewhere on Windows).
    if (target.empty() || BaseName(target) != target || target.find(':') != std::string::npos)
      continue;
    const std::string path = (fs::path(folder) / target).string();
    // symlink_status does not follow links, so even a dangling link counts as a taken name.
    if (fs::exists(fs::symlink_status(path)))
      throw std::runtime_error("Cannot unpack " + zipPath + ": it holds two entries named " + target);
    // Each size stays within its budget, so total never exceeds MaxTotalBytes and the subtraction
    // cannot wrap. With the default limits and 1800 MiB already written, the next entry may use
    // min(512, 248) = 248 MiB.
    const std::uint64_t budget = std::min(limits.MaxEntryBytes, limits.MaxTotalBytes - total);
    std::uint64_t size = 0;
    std::string error;
    switch (WriteEntry(archive.A, index, path, budget, size, error)) {
      case TWriteResult::Written:
        total += size;
        written.push_back(path);
        break;
      case TWriteResult::TooLarge:
        throw std::runtime_error("Cannot unpack " + zipPath + ": the entry " + entryName +
                                 " unpacks to more than the allowed size");
      case TWriteResult::CannotCreate:
      case TWriteResult::Failed:
        throw std::runtime_error("Cannot unpack " + std::string(entryName) + " of " + zipPath + ": " + error);
    }
  }
  // Set only once every entry has been handled; from here the files belong to the caller.
  undo.Keep = true;
  return written;
}
