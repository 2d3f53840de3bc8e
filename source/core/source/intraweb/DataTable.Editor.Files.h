#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The DataTables Editor is licensed per installation and is not among the client packages the
// project installs. An installation holding a licence names the folder of its files in the web
// setting below; the files are looked up there by their names below the versioned web root
// ("js/dataTables.editor.min.js" at <folder>/js/dataTables.editor.min.js). Without the setting
// none of them is served, and pages listing Lib_DataTablesEditor reference none of them.
namespace DataTable::Editor {

// The key of the setting in the host's web settings.
inline constexpr const char* FolderSetting = "DataTablesEditorFolder";

// Host set-up: the folder of the licensed files; empty turns the Editor off. Safe to call while
// requests are served.
void SetFolder(std::filesystem::path folder);
std::filesystem::path Folder();

// The Editor's file names the folder holds, in page order; empty without the setting.
std::vector<std::string> FileNames();

// True for the names of the Editor's files: they come from the folder of the setting or not at all.
bool IsEditorFile(const std::string& name);
// The bytes of an Editor file from the folder, or nothing (no setting, no such file, not an
// Editor file name).
std::optional<std::string> LoadFile(const std::string& name);

}  // namespace DataTable::Editor
