#pragma once

#include <string>

// The embedded engine keeps its lock files and sort files in the folders that FIREBIRD_LOCK and
// FIREBIRD_TMP name, by default /tmp/firebird, which all users of the machine share: a folder there
// made first by another user stops this user's program from opening any database.

// This user's folder for the engine's files: $XDG_RUNTIME_DIR/kassora/firebird when that variable
// is set, else $XDG_CACHE_HOME (or ~/.cache)/kassora/firebird. Every process that opens the same
// database must use the same folder, so the engine and the program see each other's locks there.
std::string PrivateEngineFolder();

// Points FIREBIRD_LOCK and FIREBIRD_TMP at "lock" and "tmp" inside PrivateEngineFolder, each made
// with mode 0700, unless the environment names them already. Once per process: the database layer
// calls it before it first loads the engine; a program calls it first thing in main, before any
// thread exists, as it sets environment variables. Throws EDatabaseError when a folder cannot be
// made or belongs to another user.
void UsePrivateEngineFolders();
