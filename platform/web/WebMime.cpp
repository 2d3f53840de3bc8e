/*
 * Looks up media types in an in-memory table keyed by lower-case extension. The first lookup fills
 * it from the system file unless LoadMimeTypes came before. Both public functions take the mutex
 * before they call Load, which does not lock by itself.
 */
#include "WebMime.h"

#include <AsciiText.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

std::mutex Lock;
std::map<std::string, std::string> Types;
bool Loaded = false;

std::string Lower(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

void Load(const std::filesystem::path& file) {
  Types.clear();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string type;
    words >> type;
    for (std::string ext; words >> ext;) Types.emplace(Lower(ext), type);
  }
  // Set even when the file could not be opened: the table is then empty and later lookups do not
  // try again.
  Loaded = true;
}

}  // namespace

void LoadMimeTypes(const std::filesystem::path& file) {
  std::lock_guard lock(Lock);
  Load(file);
}

std::string MimeTypeOfFile(const std::string& fileName) {
  std::lock_guard lock(Lock);
  if (!Loaded) Load("/etc/mime.types");
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  const auto it = Types.find(Lower(fileName.substr(dot + 1)));
  return it == Types.end() ? "application/octet-stream" : it->second;
}
