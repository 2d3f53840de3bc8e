#pragma once

#include <functional>
#include <string>

// The database-version check at sign-in and the upgrade of an older database by numbered scripts.
// Used on the UI thread; messages go through the program's message box.

// True when the open database has the program's version. An older one: asks whether to upgrade,
// upgrades on Yes and answers whether the versions now agree (false on No). A newer one throws
// EDatabaseVersionError (AppInfo.h).
bool CheckDatabaseVersion();

// Backs the open database up into the default backup folder, then runs the upgrade script of each
// version above the stored one up to the program's, re-reading the stored version after each.
// Shows the outcome: "Upgrade version N successfully!", "Failed to backup database. Upgrade
// aborted." or "Failed to upgrade: <reason>" (a missing script, a failing statement, or a script
// that left the version where it was). The database keeps what the completed scripts did.
void UpgradeDatabase();

// The text of the upgrade script that brings the database to `version`; throws when there is none.
using TUpgradeScriptSource = std::function<std::string(int version)>;
// UpgradeDatabase with another script source and program version.
void UpgradeDatabase(const TUpgradeScriptSource& loadScript, int programVersion);
