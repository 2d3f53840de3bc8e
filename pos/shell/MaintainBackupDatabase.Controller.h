#pragma once

#include <functional>
#include <string>
#include <vector>

// One folder the database may be backed up into.
struct TBackupPath {
  std::string Path;
  bool IsSelected = false;  // ticked for the next backup
  bool IsDefault = false;   // the program's own backup folder (data folder + "/Backup")
  friend bool operator==(const TBackupPath&, const TBackupPath&) = default;
};

// The backup folders window: the folder list kept in POS_REGISTRY "backup.FolderPath" (RTYPE 10,
// RDATA a UTF-8 JSON array of {"Path", "IsSelected", "IsDefault"}, ROWVER raised by each save),
// always holding the default folder, and a backup of the open database into every ticked folder.
// Messages go through the program's message box; database errors propagate.
class TMaintainBackupDatabaseController {
public:
  // Backs the open database up into a folder; true when the archive was written.
  using TBackupFunction = std::function<bool(const std::string& folder)>;
  explicit TMaintainBackupDatabaseController(TBackupFunction backup = {});

  // Reads the stored list (creating the row on first use; unreadable JSON counts as an empty
  // list) and makes sure the current default folder is in it, saving when it was not.
  void Load();

  const std::vector<TBackupPath>& Paths() const { return FPaths; }
  // "CONFIGURED BACKUP FOLDER PATHS (n)".
  std::string HeaderText() const;

  // Ticks or unticks a folder. Kept in memory only: stored with the next add, removal or repair.
  void ToggleSelected(int index);
  // "+ Add": true when the text box is to be emptied (added, or already listed).
  bool AddFolder(const std::string& text);
  // The delete cell: the default folder stays; any other goes after "Remove path "<path>"?".
  bool RemoveFolder(int index);
  // "Backup": into every ticked folder, in list order, then the summary. True when the window is
  // to close (a backup was tried); false when nothing was ticked. A failing engine step propagates.
  bool Backup();

private:
  void Save();

  TBackupFunction FBackup;
  std::vector<TBackupPath> FPaths;
};
