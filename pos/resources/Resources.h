#pragma once

#include <ResourceError.h>

#include <string_view>
#include <vector>

// The files built into the program (schema scripts, shortcut table, images), each found by its
// name and type as listed in pos/resources/CMakeLists.txt. Names and types are compared without
// regard to letter case: "vendra_script" finds a resource of type VENDRA_SCRIPT.

struct TResource {
  std::string_view Name;
  std::string_view Type;
  std::string_view Data;  // the file's bytes as they stand; valid for the life of the program
};

// Every resource, in the order of the list.
const std::vector<TResource>& AllResources();

// Null when there is no such resource.
const TResource* FindResource(std::string_view name, std::string_view type);
// Throws EResNotFound ("Resource INIT_SCHEMA of type VENDRA_SCRIPT not found.") when missing.
std::string_view LoadResourceData(std::string_view name, std::string_view type);
