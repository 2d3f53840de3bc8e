#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Framework {

// Where the attachment controllers keep their files and how large one upload may be. The host
// sets them at start-up; tests point the folder at a temporary one.
struct TAttachmentSettings {
  std::filesystem::path Folder;  // empty: storing and loading fail
  std::uint64_t MaxFileSize = 25ull * 1024 * 1024;
};

void SetAttachmentSettings(TAttachmentSettings settings);
TAttachmentSettings AttachmentSettings();

// A file the controller will not take (too large); nothing was stored. The message is for the user.
class EAttachmentRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Stores the files attached to records and finds them again by the URI it hands out: the
// controller's prefix and an id it generates. The name the file was uploaded under is kept only
// as data beside the content, so no part of it ever becomes part of a path. Storing, naming and
// loading throw std::runtime_error when the folder is not set, the URI is not one of the
// controller's, or the files cannot be read or written.
class TAttachmentController {
public:
  virtual ~TAttachmentController() = default;

  virtual std::string Id() const = 0;
  virtual std::string URIPrefix() const = 0;
  bool Owns(const std::string& aURI) const { return aURI.rfind(URIPrefix(), 0) == 0; }

  // Keeps the bytes under a new id and returns its URI. EAttachmentRefused above the size setting.
  std::string Store(const std::string& aFileName, const std::string& aBytes);
  // The name the file was stored under.
  std::string FileName(const std::string& aURI) const;
  std::string Load(const std::string& aURI) const;

protected:
  // The folder below the settings' folder that holds this controller's files.
  virtual const char* SubFolder() const = 0;

private:
  std::filesystem::path PathOf(const std::string& aURI, const char* extension) const;
};

// Files kept for the company in its attachment store.
class TCloudAttachmentController : public TAttachmentController {
public:
  static constexpr const char* ClassId = "Cloud";
  static constexpr const char* ClassURIPrefix = "cloud://attachment/";
  std::string Id() const override { return ClassId; }
  std::string URIPrefix() const override { return ClassURIPrefix; }

protected:
  const char* SubFolder() const override { return "cloud"; }
};

// Files kept on the machine's file store.
class TFileAttachmentController : public TAttachmentController {
public:
  static constexpr const char* ClassId = "File";
  static constexpr const char* ClassURIPrefix = "file://attachment/";
  std::string Id() const override { return ClassId; }
  std::string URIPrefix() const override { return ClassURIPrefix; }

protected:
  const char* SubFolder() const override { return "file"; }
};

}  // namespace Framework
