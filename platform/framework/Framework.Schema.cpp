/*
 * Creates a back-office database from the built-in script: the file is created first, then a
 * connection to it runs the statements that SplitScript cuts out, in script order. The same
 * parameters serve both steps.
 */
#include "Framework.Schema.h"

#include <DbConnection.h>

#include <sstream>

namespace Framework {

std::vector<std::string> SplitScript(const std::string& script) {
  std::vector<std::string> statements;
  std::istringstream in(script);
  std::string line, current;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    // Only a ";" that ends the trimmed line closes a statement; one in mid-line stays in the text,
    // and so does a comment behind code.
    if (!line.empty() && line.back() == ';') {
      line.pop_back();
      current += line;
      statements.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  return statements;
}

void CreateBackOfficeDatabase(const TDatabaseURI& uri) {
  const TDbConnectionParams params = uri.ToParams();
  TDbConnection::CreateDatabase(params);
  TDbConnection connection(params);
  connection.Connect();
  // DDL of one script runs statement by statement: a table must be committed before another one
  // can refer to it.
  for (const std::string& statement : SplitScript(BackOfficeSchemaScript())) connection.ExecSQL(statement);
  connection.Disconnect();
}

}  // namespace Framework
