/*
 * Keeps each attachment as two files named after a random id, one with the content and one with
 * the original file name. Store makes the id and returns it inside a URI; FileName and Load turn
 * that URI back into a path through PathOf, which accepts nothing but a well-formed id. The
 * settings are shared by all controllers and are read and replaced under one lock.
 */
#include "Framework.Attachments.h"

#include <AtomicFile.h>

#include <openssl/rand.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace Framework {

namespace {

// Guards Settings. Readers get a copy, so they use it without holding the lock and a later change
// does not reach them.
std::mutex SettingsLock;
TAttachmentSettings Settings;

constexpr std::size_t IdLength = 32;

// Sixteen random bytes become 32 digits, high half first: the byte 0xAF gives "af".
std::string NewId() {
  unsigned char bytes[IdLength / 2];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("No random bytes for an attachment id");
  static const char digits[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += digits[b >> 4];
    id += digits[b & 15];
  }
  return id;
}

// Accepts just what NewId produces. Since no dot or slash passes, an id taken from a URI cannot
// lead out of the folder.
bool IsId(const std::string& text) {
  if (text.size() != IdLength) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("The attachment cannot be read.");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void SetAttachmentSettings(TAttachmentSettings settings) {
  std::lock_guard lock(SettingsLock);
  Settings = std::move(settings);
}

TAttachmentSettings AttachmentSettings() {
  std::lock_guard lock(SettingsLock);
  return Settings;
}

std::filesystem::path TAttachmentController::PathOf(const std::string& aURI, const char* extension) const {
  // A URI with a foreign prefix leaves the id empty, which IsId rejects, so both kinds of bad URI
  // end in the same error.
  const std::string id = Owns(aURI) ? aURI.substr(URIPrefix().size()) : std::string();
  if (!IsId(id)) throw std::runtime_error("Not an attachment of this store: " + aURI);
  const std::filesystem::path folder = AttachmentSettings().Folder;
  if (folder.empty()) throw std::runtime_error("No attachment folder is set.");
  return folder / SubFolder() / (id + extension);
}

std::string TAttachmentController::Store(const std::string& aFileName, const std::string& aBytes) {
  const TAttachmentSettings settings = AttachmentSettings();
  // A file of exactly the maximum size is still accepted. The test comes before anything is
  // written, so a refusal leaves no trace.
  if (aBytes.size() > settings.MaxFileSize)
    throw EAttachmentRefused("The file is larger than the " + std::to_string(settings.MaxFileSize / 1024) +
                             " KB an attachment may have.");
  const std::string uri = URIPrefix() + NewId();
  const std::filesystem::path content = PathOf(uri, ".bin");
  std::error_code ec;
  std::filesystem::create_directories(content.parent_path(), ec);
  if (ec) throw std::runtime_error("The attachment folder cannot be made: " + ec.message());
  // The name goes first, and the content is written only if that succeeded, so stored content has
  // its name beside it.
  std::string error = WriteFileAtomically(PathOf(uri, ".name"), aFileName);
  if (error.empty()) error = WriteFileAtomically(content, aBytes);
  if (!error.empty()) throw std::runtime_error("The attachment cannot be stored: " + error);
  return uri;
}

std::string TAttachmentController::FileName(const std::string& aURI) const { return ReadAll(PathOf(aURI, ".name")); }

std::string TAttachmentController::Load(const std::string& aURI) const { return ReadAll(PathOf(aURI, ".bin")); }

}  // namespace Framework
