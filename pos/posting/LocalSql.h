#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TMemDataSet;

// A table offered to RunLocalSql: its name in the statement and its rows.
struct TLocalSqlTable {
  std::string Name;
  const TMemDataSet* Data;  // every stored row is offered, whatever filter or master link it has
};

// Runs one SELECT over the tables in a private in-memory SQLite database and returns the result
// as a new open dataset on its first row. The statement can only read: attaching databases,
// loading extensions and every action but reading and calling functions are refused, so no
// statement (ATTACH, VACUUM INTO, a PRAGMA) can create or write a file. Money columns come back as
// money, date-times as date-times (text "yyyy-mm-dd hh:nn:ss" inside SQLite), Booleans as Booleans.
// Throws ELocalSqlError with SQLite's message.
std::unique_ptr<TMemDataSet> RunLocalSql(const std::vector<TLocalSqlTable>& tables, const std::string& sql);

class ELocalSqlError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
