#pragma once

#include <set>
#include <string>
#include <vector>

// The table script of a data package (CREATE_TABLE.sql): one CREATE TABLE statement per master
// table, named base name + "_" + the package's 14-digit stamp, and CREATE INDEX statements on
// them.
//
// Reading the text: blank lines and lines starting with "--" are skipped (inside a statement
// too); a line starting with CREATE TABLE or CREATE [UNIQUE] [ASC|DESC] INDEX (any letter case)
// starts a statement, which takes the following lines until one whose text without blanks ends
// with ");". The first "_" + 14 digits on the first line of a statement, while none has been seen,
// is the package's stamp. Any other text outside a statement is kept in StrayLines.

struct TScriptStatement {
  std::string Text;  // the trimmed lines, each followed by "\n"
  bool IsIndex = false;
};

struct TCreateTableScript {
  std::string Suffix;  // the 14 digits, "" when the script has none
  std::vector<TScriptStatement> Statements;
  std::vector<std::string> StrayLines;
};

TCreateTableScript ParseCreateTableScript(const std::string& text);

// A statement checked and ready to run: the names mapped to the names the database keeps
// (TDBTable), "TIMESTAMP WITH TIME ZONE" made a plain TIMESTAMP (which holds UTC), and the
// trailing ";" removed.
struct TCheckedStatement {
  std::string Sql;
  bool IsIndex = false;
  std::string Table;                          // stored name: created, or indexed
  std::vector<std::string> TimeZoneColumns;   // columns declared WITH TIME ZONE (upper case)
  // A table of that name may be dropped to make room: a table of the package's set, or without a
  // suffix the bare name of a versioned master table. Other existing tables make the statement fail.
  bool MayReplace = false;
};

// Checks a table statement: CREATE TABLE, one unquoted identifier, then "(". With a suffix the
// name must end in "_" + suffix; the base name is never a local table's (sales, registry,
// reports and the others that synchronisation must not touch). Throws std::runtime_error with the
// reason otherwise.
TCheckedStatement CheckTableStatement(const std::string& text, const std::string& suffix);
// Checks an index statement: CREATE [UNIQUE] [ASC|DESC] INDEX name ON table, where the table (as
// the package names it) is one of `createdTables` (stored names). An index name longer than
// Firebird allows is shortened the way the table names are. Throws std::runtime_error otherwise.
TCheckedStatement CheckIndexStatement(const std::string& text, const std::set<std::string>& createdTables);

// Whether `name` is a valid unquoted identifier of at most 31 characters.
bool IsPlainIdentifier(const std::string& name);
