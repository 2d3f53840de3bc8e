/*
 * Serves named byte strings from a process-wide map that fills itself through a replaceable
 * loader. A lookup first tries the map under a shared lock; a miss takes the exclusive lock,
 * loads, compresses scripts and style sheets, and stores the result. FolderResourceLoader supplies
 * a loader that reads from one folder and refuses paths that resolve outside it.
 */
#include "ResourceCache.IW.h"

#include "Common.IW.h"

#include <AsciiText.h>
#include <WebCompression.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace {

bool EndsWith(const std::string& text, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && SameTextAscii(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

bool IsPreCompressed(const std::string& name) { return EndsWith(name, ".css") || EndsWith(name, ".js"); }

}  // namespace

TResourceCache& TResourceCache::Instance() {
  static TResourceCache instance;
  return instance;
}

void TResourceCache::SetOnLoadResource(TLoadResourceEvent loader) {
  std::unique_lock lock(FLock);
  FOnLoadResource = std::move(loader);
}

void TResourceCache::SetPreCompressionLevel(std::uint8_t level) {
  std::unique_lock lock(FLock);
  FPreCompressionLevel = level;
}

bool TResourceCache::TryGetStream(const std::string& aName, std::string& aStream, bool& aCompressed) {
  if (!IsPlainResourceName(aName)) return false;
  // Copying the shared pointer keeps the item alive after the lock is released, even if Remove or
  // Clear drops it from the map meanwhile.
  TItem item;
  {
    std::shared_lock lock(FLock);
    const auto it = FList.find(aName);
    if (it != FList.end()) item = it->second;
  }
  if (!item) {
    // The loader runs under this exclusive lock, so it must not call back into the cache: the
    // mutex is not recursive and the thread would block itself.
    std::unique_lock lock(FLock);
    if (!FOnLoadResource) return false;
    std::optional<std::string> loaded = FOnLoadResource(aName);
    if (!loaded) return false;
    auto fresh = std::make_shared<TResourceCacheItem>();
    if (IsPreCompressed(aName)) {
      fresh->FStream = PreCompress(*loaded);
      fresh->FCompressed = true;
    } else {
      fresh->FStream = std::move(*loaded);
    }
    // A thread that loaded the same name first keeps its entry; this caller still gets its own.
    FList.emplace(aName, fresh);
    item = std::move(fresh);
  }
  // Items never change once stored, so the copy needs no lock.
  aStream = item->FStream;
  aCompressed = item->FCompressed;
  return true;
}

void TResourceCache::Put(const std::string& aName, std::string aBytes) {
  IWAssert(IsPlainResourceName(aName), "ResourceCache.IW", "a resource name must be a plain relative name");
  auto item = std::make_shared<TResourceCacheItem>();
  item->FStream = std::move(aBytes);
  std::unique_lock lock(FLock);
  FList.insert_or_assign(aName, std::move(item));
}

void TResourceCache::Remove(const std::string& aName) {
  std::unique_lock lock(FLock);
  FList.erase(aName);
}

void TResourceCache::Clear() {
  std::unique_lock lock(FLock);
  FList.clear();
}

// Reads the level without locking; TryGetStream already holds the exclusive lock when it calls
// this.
std::string TResourceCache::PreCompress(const std::string& bytes) const {
  IWAssert(bool(IWCompressStreamProc), "ResourceCache.IW", "IWCompressStreamProc is not assigned");
  return IWCompressStreamProc(bytes, FPreCompressionLevel);
}


TLoadResourceEvent FolderResourceLoader(std::filesystem::path folder) {
  return [root = std::move(folder)](const std::string& name) -> std::optional<std::string> {
    if (!IsPlainResourceName(name)) return std::nullopt;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(root, error);
    if (error) return std::nullopt;
    const std::filesystem::path file = std::filesystem::canonical(base / name, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto [rootEnd, fileIt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (rootEnd != base.end()) return std::nullopt;  // a link led out of the folder
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
}
