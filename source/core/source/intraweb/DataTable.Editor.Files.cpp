/*
 * Holds one folder setting for the whole process and serves a fixed list of three files from it.
 * FileNames and LoadFile work on their own copy of the path, taken under the lock, so a SetFolder
 * call during their run affects only later calls.
 */
#include "DataTable.Editor.Files.h"

#include "Lib.IW.h"
#include "ResourceCache.IW.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace DataTable::Editor {
namespace {

constexpr std::array<const char*, 3> EditorFiles = {"css/editor.dataTables.min.css", "js/dataTables.editor.min.js",
                                                    "js/editor.dataTables.min.js"};

// A static inside a function is created on first use, so the setting works even during the
// start-up of other static objects.
std::mutex& FolderLock() {
  static std::mutex lock;
  return lock;
}

std::filesystem::path& FolderValue() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

void SetFolder(std::filesystem::path folder) {
  std::lock_guard lock(FolderLock());
  FolderValue() = std::move(folder);
}

std::filesystem::path Folder() {
  std::lock_guard lock(FolderLock());
  return FolderValue();
}

std::vector<std::string> FileNames() {
  const std::filesystem::path folder = Folder();
  std::vector<std::string> names;
  if (folder.empty()) return names;
  for (const char* name : EditorFiles) {
    // The error_code overload counts an unreadable path as absent instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / name, error)) names.emplace_back(name);
  }
  return names;
}

bool IsEditorFile(const std::string& name) {
  return std::any_of(EditorFiles.begin(), EditorFiles.end(), [&](const char* file) { return name == file; });
}

std::optional<std::string> LoadFile(const std::string& name) {
  const std::filesystem::path folder = Folder();
  // The name must be on the fixed list before it is joined to the folder, so a name such as "../x"
  // gives nothing.
  if (folder.empty() || !IsEditorFile(name)) return std::nullopt;
  return FolderResourceLoader(folder)(name);
}

}  // namespace DataTable::Editor

std::vector<std::string> Lib_DataTablesEditor::Value() const { return DataTable::Editor::FileNames(); }
