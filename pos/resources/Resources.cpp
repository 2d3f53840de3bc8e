/*
 * Looks built-in resources up by walking through the whole list, where the first match wins;
 * FindResource answers a miss with null, which LoadResourceData turns into an exception.
 */
#include "Resources.h"

#include <AsciiText.h>

#include <string>

const TResource* FindResource(std::string_view name, std::string_view type) {
  for (const TResource& r : AllResources())
    if (SameTextAscii(r.Name, name) && SameTextAscii(r.Type, type)) return &r;
  return nullptr;
}

std::string_view LoadResourceData(std::string_view name, std::string_view type) {
  if (const TResource* r = FindResource(name, type)) return r->Data;
  throw EResNotFound("Resource " + std::string(name) + " of type " + std::string(type) + " not found.");
}
