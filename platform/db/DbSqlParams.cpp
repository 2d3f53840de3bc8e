#include "DbSqlParams.h"

#include <AsciiText.h>

namespace {

// ASCII classes whatever the user's locale (which Qt sets at start-up): parameter names are plain
// SQL identifiers, and a UTF-8 byte never belongs to one.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool NameStart(char c) { return IsAsciiLetter(c) || c == '_'; }
bool NamePart(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$'; }

}  // namespace

TParsedSql ParseNamedParams(std::string_view sql) {
  TParsedSql out;
  out.Sql.reserve(sql.size());
  std::size_t i = 0;
  const std::size_t n = sql.size();
  // Copies a quoted run up to and including its closing quote; a doubled quote is part of the run.
  auto copyQuoted = [&](char quote) {
    out.Sql += sql[i++];
    while (i < n) {
      const char c = sql[i++];
      out.Sql += c;
      if (c == quote) {
        if (i < n && sql[i] == quote) out.Sql += sql[i++];
        else return;
      }
    }
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      copyQuoted(c);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = end == std::string_view::npos ? n : end;
      out.Sql.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? n : end + 2;
      out.Sql.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == ':' && i + 1 < n && NameStart(sql[i + 1])) {
      std::size_t end = i + 1;
      while (end < n && NamePart(sql[end])) ++end;
      std::string name(sql.substr(i + 1, end - i - 1));
      out.Names.push_back(UpperAsciiText(name));
      out.Sql += '?';
      i = end;
    } else {
      out.Sql += c;
      ++i;
    }
  }
  return out;
}

std::string QuotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}
