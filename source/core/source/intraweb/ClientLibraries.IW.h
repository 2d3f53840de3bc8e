#pragma once

#include "ResourceCache.IW.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Where the client files the pages name (Lib.IW.h) lie among the npm packages of the root
// package.json: pairs of a name below the versioned web root and a path below node_modules. A
// name ending in "/" maps a folder (the fonts the style sheets load). The DataTables Editor is
// licensed separately and not among them (its files come only from the folder its setting names,
// DataTable.Editor.Files.h), nor are the host's own files (app.css, navbar.js).
const std::vector<std::pair<std::string, std::string>>& ClientLibraryFiles();

// A loader for the resource cache: a mapped name from the packages under `nodeModules`, any
// other name from `fallback` (the host's own web root), when given.
TLoadResourceEvent ClientLibraryLoader(std::filesystem::path nodeModules, TLoadResourceEvent fallback = {});
