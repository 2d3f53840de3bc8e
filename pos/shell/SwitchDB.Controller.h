#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One database file offered by the switching window.
struct TDBPath {
  std::string Text;      // the file name, or the full path of an open database outside the data folder
  std::string FullPath;
};

// What the switching window asks of the user besides message boxes.
struct TSwitchDBServices {
  // The verification code typed into "Verification Code - Developer Access"; none when cancelled.
  std::function<std::optional<std::string>()> AskVerificationCode;
  // The script chosen in an open-file dialog starting in `folder`; "" when cancelled.
  std::function<std::string(const std::string& folder)> PickScriptFile;
  // Default: the time-based one-time code of the installation.
  std::function<bool(const std::string& answer)> VerifyCode;
  // Default: BackupDatabaseFile.
  std::function<bool(const std::string& dbPath, const std::string& folder)> BackupDatabaseFile;
};

// "Switch Database": lists the database files of the data folder, takes over a selection with its
// newest table time stamp, restores a backup archive as a new file, and runs an SQL script on a
// listed file after a developer's one-time code. Messages go through the program's message box.
// Engine errors of a restore or a script run propagate.
class TSwitchDBController {
public:
  explicit TSwitchDBController(TSwitchDBServices services = {});

  // The "*.fdb" files directly in the data folder (any letter case), by name, then the open
  // database when it is elsewhere; the open one is taken over as the selection.
  void FillList();
  const std::vector<TDBPath>& Entries() const { return FEntries; }
  // The entry of the open database.
  int OpenIndex() const { return FOpenIndex; }

  // A double click or a right press on an entry: it becomes the selection.
  void TakeOver(int index);
  // A double click: true (close with OK) when a database is selected, else "Please select a
  // database.".
  bool Choose(int index);
  const std::string& SelectedDBPath() const { return FSelectedDBPath; }
  const std::string& SelectedVersion() const { return FSelectedVersion; }

  // "Restore": the archive in the path box becomes the next free "Kassora-NNNN.FDB"; the list is
  // filled again. Never switches to it.
  void Restore(const std::string& zipPath);

  // "Execute Script..." on the highlighted entry (-1 for none).
  void ExecuteScript(int highlighted);

private:
  TSwitchDBServices FServices;
  std::vector<TDBPath> FEntries;
  int FOpenIndex = -1;
  std::string FSelectedDBPath;
  std::string FSelectedVersion;
};
