/*
 * A data package's table script is split into statements and checked one by one, so that only
 * tables and indexes of the expected form are passed on. ParseCreateTableScript finds the stamp
 * and the statements; the stamp goes to CheckTableStatement, and the stored table names that come
 * back are what CheckIndexStatement needs. A table therefore has to be checked before the indexes
 * on it. The checks build the SQL but do not run it, and a refusal is an exception.
 */
#include "CreateTableScript.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <GeneralHelpers.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::size_t MaxNameLength = 31;

// Group 1 is TABLE or the whole INDEX phrase, which is how the parser tells the two apart. The
// expression is built once, on first use.
const std::regex& StatementStart() {
  static const std::regex re(R"(^CREATE\s+(TABLE|(UNIQUE\s+)?((ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX)\b)",
                             std::regex::icase);
  return re;
}

// Identifiers are ASCII whatever the locale the user interface has set.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The statement as the engine takes it: without the closing ";".
std::string WithoutTerminator(std::string sql) {
  sql = TrimText(sql);
  if (!sql.empty() && sql.back() == ';') sql.pop_back();
  return TrimText(sql);
}

// The comparison is exact, so the name has to come in already in upper case.
bool IsLocalTable(const std::string& baseName) {
  for (const TDBTable::TTableInfo& table : TDBTable::Tables())
    if (!table.Versioned && baseName == table.BaseName) return true;
  return false;
}

bool IsVersionedTable(const std::string& baseName) {
  for (const TDBTable::TTableInfo& table : TDBTable::Tables())
    if (table.Versioned && baseName == table.BaseName) return true;
  return false;
}

}  // namespace

bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || name.size() > MaxNameLength || !IsAsciiLetter(name[0]))
    return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$'; });
}

TCreateTableScript ParseCreateTableScript(const std::string& text) {
  static const std::regex stamp(R"(_(\d{14}))");
  TCreateTableScript script;
  std::istringstream in(text);
  std::string raw;
  bool open = false;
  TScriptStatement current;
  while (std::getline(in, raw)) {
    const std::string line = TrimText(raw);
    if (line.empty() || line.starts_with("--")) continue;
    std::smatch start;
    if (std::regex_search(line, start, StatementStart())) {
      current = {};
      current.IsIndex = UpperAsciiText(start[1].str()).find("INDEX") != std::string::npos;
      open = true;
      std::smatch found;
      // The first stamp wins; a table with another one is refused later by CheckTableStatement.
      if (script.Suffix.empty() && std::regex_search(line, found, stamp)) script.Suffix = found[1].str();
    }
    if (!open) {
      script.StrayLines.push_back(line);
      continue;
    }
    current.Text += line + "\n";
    // A closing line may hold blanks, as in ") ;". A line such as "NAME VARCHAR(10)," ends in "),"
    // and leaves the statement open.
    std::string packed = line;
    std::erase_if(packed, [](unsigned char c) { return c == ' ' || c == '\t'; });
    if (packed.ends_with(");")) {
      script.Statements.push_back(std::move(current));
      open = false;
    }
  }
  // A statement the script never closes is not run as if the script were complete.
  if (open) script.StrayLines.push_back(FirstLine(current.Text));
  return script;
}

TCheckedStatement CheckTableStatement(const std::string& text, const std::string& suffix) {
  // The name must be followed by the column list: nothing else (EXTERNAL FILE, a second name)
  // may sit between them.
  static const std::regex head(R"(^CREATE\s+TABLE\s+([A-Za-z][A-Za-z0-9_$]*)\s*\()", std::regex::icase);
  std::smatch m;
  if (!std::regex_search(text, m, head))
    throw std::runtime_error("Refused statement in the table script: " + FirstLine(text));
  const std::string name = UpperAsciiText(m[1].str());
  // With the stamp 12345678901234 the ending has 15 characters, so ITEM_12345678901234, 19 long,
  // leaves the base ITEM. Local and versioned tables are looked up by that base.
  const std::string ending = "_" + suffix;
  if (!suffix.empty() && (!name.ends_with(ending) || name.size() == ending.size()))
    throw std::runtime_error("Table " + name + " does not carry the package's time stamp " + suffix);
  const std::string base = suffix.empty() ? name : name.substr(0, name.size() - ending.size());
  if (IsLocalTable(base))
    throw std::runtime_error("The table script may not create the local table " + base);
  TCheckedStatement checked;
  // With a 15-character ending, a base over 16 characters passes the limit of 31, so it is the
  // stored, possibly shortened name that gets checked and used.
  checked.Table = TDBTable::StoredName(name);
  if (!IsPlainIdentifier(checked.Table))
    throw std::runtime_error("Invalid table name " + name + " in the table script");
  checked.MayReplace = !suffix.empty() || IsVersionedTable(base);

  std::string sql = text;
  // The positions in m were found in text; they fit sql because it is still an unchanged copy.
  sql.replace(std::size_t(m.position(1)), std::size_t(m.length(1)), checked.Table);
  // Columns are collected before the types are rewritten, since afterwards nothing tells a zoned
  // column from a plain one. WITHOUT TIME ZONE is rewritten too but not collected.
  static const std::regex zoned(R"(([A-Za-z][A-Za-z0-9_$]*)\s+TIMESTAMP\s+WITH\s+TIME\s+ZONE)", std::regex::icase);
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), zoned); it != std::sregex_iterator(); ++it)
    checked.TimeZoneColumns.push_back(UpperAsciiText((*it)[1].str()));
  static const std::regex zone(R"(TIMESTAMP\s+WITH(OUT)?\s+TIME\s+ZONE)", std::regex::icase);
  checked.Sql = WithoutTerminator(std::regex_replace(sql, zone, "TIMESTAMP"));
  return checked;
}

TCheckedStatement CheckIndexStatement(const std::string& text, const std::set<std::string>& createdTables) {
  static const std::regex head(
      R"(^CREATE\s+(UNIQUE\s+)?((ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+([A-Za-z][A-Za-z0-9_$]*)\s+ON\s+([A-Za-z][A-Za-z0-9_$]*)\s*(\(|COMPUTED\b))",
      std::regex::icase);
  std::smatch m;
  if (!std::regex_search(text, m, head))
    throw std::runtime_error("Refused statement in the table script: " + FirstLine(text));
  TCheckedStatement checked;
  checked.IsIndex = true;
  checked.Table = TDBTable::StoredName(UpperAsciiText(m[5].str()));
  if (!createdTables.contains(checked.Table))
    throw std::runtime_error("The table script may only index the tables it creates, not " + UpperAsciiText(m[5].str()));
  // Only a name over the limit is shortened, by swapping the first matching base name for its
  // stored form. If it is still too long, the identifier check below refuses it.
  std::string index = UpperAsciiText(m[4].str());
  if (index.size() > MaxNameLength)
    for (const TDBTable::TShortName& name : TDBTable::ShortNames)
      if (const auto at = index.find(name.BaseName); at != std::string::npos) {
        index.replace(at, name.BaseName.size(), name.StoredBase);
        break;
      }
  if (!IsPlainIdentifier(index))
    throw std::runtime_error("Invalid index name " + UpperAsciiText(m[4].str()) + " in the table script");

  std::string sql = text;
  // The table name stands after the index name, so it is replaced first; the other order could
  // shift the table name before its position is used.
  sql.replace(std::size_t(m.position(5)), std::size_t(m.length(5)), checked.Table);
  sql.replace(std::size_t(m.position(4)), std::size_t(m.length(4)), index);
  checked.Sql = WithoutTerminator(sql);
  return checked;
}
