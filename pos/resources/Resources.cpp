#include "Resources.h"

#include <string>

namespace {

// ASCII only: the C library's toupper follows the user's locale, which Qt sets at start-up, and in
// a Turkish locale "vendra_script" would not match VENDRA_SCRIPT.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace

const TResource* FindResource(std::string_view name, std::string_view type) {
  for (const TResource& r : AllResources())
    if (SameText(r.Name, name) && SameText(r.Type, type)) return &r;
  return nullptr;
}

std::string_view LoadResourceData(std::string_view name, std::string_view type) {
  if (const TResource* r = FindResource(name, type)) return r->Data;
  throw EResNotFound("Resource " + std::string(name) + " of type " + std::string(type) + " not found.");
}
