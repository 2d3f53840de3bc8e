#pragma once

#include <string>

// Running an SQL script file against a database file, and backing a database file up before.

// Runs the statements of the script file (UTF-8, separated by ";") on the database file `dbPath`
// in order, each committed on its own; the first failing statement stops the run and its engine
// error propagates. The open database uses the shared connection; any other file gets a
// connection of its own with the shared connection's parameters. False with `error` set when
// either file is missing.
bool ExecuteScriptFile(const std::string& dbPath, const std::string& scriptPath, std::string& error);

// Backs the database file `dbPath` up into a new archive in `folder`, named like the backups of
// the open database. The open database goes through BackupDatabase (its connection is closed
// meanwhile); another file is backed up as it stands. False after "Failed to create backup
// folder: ..." when the folder cannot be made, or when the engine wrote nothing; engine and archive
// errors propagate.
bool BackupDatabaseFile(const std::string& dbPath, const std::string& folder);

// Whether two paths name the same file (the open database among the listed ones).
bool IsSameDatabaseFile(const std::string& a, const std::string& b);
