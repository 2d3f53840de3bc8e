#pragma once
// Firebird's command-line tool in tests: what the program writes must read back with it, and what
// it writes must read back in the program.

#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

// Runs an SQL script with isql-fb on the database file (embedded access; the program must not hold
// the file open) and returns what it printed, errors included.
inline std::string RunIsql(const std::string& database, const std::string& script) {
  const std::string input = database + ".isql.sql";
  std::ofstream(input) << script;
  const std::string output =
      ShellOutput("isql-fb -q -ch UTF8 -user SYSDBA -i " + ShellQuote(input) + " " + ShellQuote(database) + " 2>&1");
  std::filesystem::remove(input);
  return output;
}
