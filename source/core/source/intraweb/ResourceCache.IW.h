#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include <WebContent.h>
#include <WebPaths.h>

// Loads a resource's bytes by name, or nothing when there is no such resource.
using TLoadResourceEvent = std::function<std::optional<std::string>(const std::string& name)>;

// The static resources the host serves from its web root (scripts, style sheets, images), kept in
// memory once loaded. Scripts and style sheets (".js", ".css", any letter case) are kept
// compressed with the web layer's compression routine, so repeated requests cost one copy. Items
// are never evicted. Many threads may look up at once; a miss loads under an exclusive lock.
class TResourceCache {
public:
  static TResourceCache& Instance();

  // Host set-up, before requests are served.
  void SetOnLoadResource(TLoadResourceEvent loader);
  void SetPreCompressionLevel(std::uint8_t level);

  // Fills aStream with a copy of the resource's bytes (the caller's own) and aCompressed with
  // whether they are compressed, and returns true; false when the loader has no such resource or
  // the name is not a plain relative name (empty, absolute, with "\\", a NUL or a ".." segment).
  // A name not yet cached is loaded and stored under that name (letter case ignored). Throws
  // EIWAssertion ("ResourceCache.IW") when a script or style sheet must be compressed and the
  // compression routine is not set; loader and compression errors pass on and nothing is stored.
  bool TryGetStream(const std::string& aName, std::string& aStream, bool& aCompressed);

  // Empties the cache; for tests.
  void Clear();

private:
  struct TResourceCacheItem {
    bool FCompressed = false;
    std::string FStream;
  };
  using TItem = std::shared_ptr<const TResourceCacheItem>;

  std::string PreCompress(const std::string& bytes) const;

  mutable std::shared_mutex FLock;
  std::map<std::string, TItem, TCaseInsensitiveLess> FList;
  TLoadResourceEvent FOnLoadResource;
  std::uint8_t FPreCompressionLevel = 0;
};

// A loader over a folder: the bytes of the regular file at folder/name, or nothing when there is
// none or the name, links followed, leads outside the folder.
TLoadResourceEvent FolderResourceLoader(std::filesystem::path folder);
