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
// memory once loaded, and files the application makes itself and puts here to be served the same
// way to every session (the company's icons). Scripts and style sheets (".js", ".css", any letter
// case) loaded from the web root are kept compressed with the web layer's compression routine, so
// repeated requests cost one copy. Loaded items are never evicted. Many threads may look up at
// once; a miss loads under an exclusive lock.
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

  // Serves the bytes as they are under the name (a plain relative name, as above) until removed,
  // in place of any item of that name. The web root is not asked for it. Since responses are cached
  // by browsers for good, the name must change whenever the bytes do.
  void Put(const std::string& aName, std::string aBytes);
  // Forgets the item of the name; an absent name is ignored.
  void Remove(const std::string& aName);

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
