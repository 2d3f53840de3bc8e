#pragma once

// Reading back what the checkout stored: counts through the shared connection, and whole rows
// through isql-fb, Firebird's own tool, column by column as it prints them.

#include <DbQuery.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <IsqlSupport.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::int64_t CountRows(const std::string& ASql) {
  auto q = NewQuery();
  q->SetSQL(ASql);
  q->Open();
  return q->Fields(0).AsInt64();
}

// The rows a SELECT gives, read with isql-fb ("<null>" for NULL, numbers at their column's scale).
// The shared connection is closed meanwhile (the embedded engine opens a file in one process at a
// time) and opened again afterwards.
inline std::vector<std::map<std::string, std::string>> IsqlRows(const std::string& ADatabase, const std::string& ASelect) {
  DisconnectDatabase();
  const std::string out = RunIsql(ADatabase, "SET LIST ON;\n" + ASelect + ";\n");
  ConnectDatabase(ADatabase, ctEmbedded);
  std::vector<std::map<std::string, std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  bool inRow = false;
  while (std::getline(lines, line)) {
    if (line.find_first_not_of(" \r") == std::string::npos) {
      inRow = false;
      continue;
    }
    const std::size_t end = line.find(' ');
    if (!inRow) rows.emplace_back();
    inRow = true;
    const std::size_t start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    std::string value = start == std::string::npos ? "" : line.substr(start);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    rows.back()[line.substr(0, end)] = value;
  }
  return rows;
}
