#pragma once

struct TStartupHooks;

// Puts the shell's own windows into the start-up hooks that are still empty: the database
// switching window of the sign-in gear, the backup folders window of the close confirmation and
// the customer display; and registers the user list as the main window's user module.
void InstallShellWindows(TStartupHooks& hooks);
