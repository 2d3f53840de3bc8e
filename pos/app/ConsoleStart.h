#pragma once

#include <iosfwd>
#include <string>

// The program's start for now, without windows: takes the database administrator password from
// the machine settings, makes sure the data folder exists and is private (mode 0700), opens the
// local database (creating it complete when it is missing) and writes one line describing it.
// Returns the process exit code: 0, or 1 after writing the error to `err`.
int RunConsoleStart(std::ostream& out, std::ostream& err);

// "<path>: <n> tables, db.version <v>" for the open shared connection.
std::string DescribeDatabase(const std::string& path);
