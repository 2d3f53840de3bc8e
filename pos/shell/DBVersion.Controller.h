#pragma once

#include <DateTime.h>

#include <optional>
#include <string>
#include <vector>

// One stored set of versioned master tables.
struct TDBVersion {
  std::string GMTTimestamp;                 // the 14 digits (UTC)
  std::optional<TDateTime> LocalDateTime;   // in the computer's zone; none unless 14 characters
  std::string DisplayName;                  // "yyyy-mm-dd hh:nn:ss" of LocalDateTime
  bool IsLatest = false;
  bool IsCurrentUsed = false;
};

// The table-version chooser: which complete set of versioned tables the program uses, and the
// deletion of an archived set. Works on the shared connection, which is open on the listed file.
// Database errors propagate.
class TDbVersionController {
public:
  // Lists the complete sets of `dbPath` newest first (a set with fewer tables than the largest,
  // such as one left by a failed import, is never offered) and selects the one in use
  // ([Database] DBTable_Timestamp), else the newest. Nothing when the file does not exist.
  void GetVersionFromDB(const std::string& dbPath);

  const std::vector<TDBVersion>& Versions() const { return FVersions; }
  int SelectedIndex() const { return FSelected; }
  // -1 for none.
  void Select(int index);
  // The 14 digits of the selected set, "" when none.
  const std::string& SelectedVersion() const { return FSelectedVersion; }

  std::string StatusText() const;
  std::string HintText() const;
  bool CanApply() const { return FSelected >= 0; }
  // Never the newest set nor the one in use.
  bool CanDelete() const;

  // "Delete Version": after "Are you sure you want to delete this record?" drops the selected set
  // (DropTableSet), then lists again. False when not confirmed or not allowed.
  bool DeleteVersion();

  // "yyyy-mm-dd hh:nn:ss" of a UTC time stamp in the computer's zone; "" unless 14 digits.
  static std::string DisplayNameOf(const std::string& timestamp);

private:
  std::string FCurrentDBPath;
  std::vector<TDBVersion> FVersions;
  int FSelected = -1;
  std::string FSelectedVersion;
};

// Names of the user tables (not views) of the shared connection's database, trimmed.
std::vector<std::string> UserTableNames();

// Drops, in one transaction, exactly the tables whose name ends in "_" and the 14 digits `stamp`,
// and answers how many. A failing drop undoes them all and throws EDatabaseError "Failed to drop
// table <name>: <reason>".
int DropTableSet(const std::string& stamp);
