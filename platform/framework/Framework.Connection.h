#pragma once

#include "Framework.DS.h"
#include "Framework.DatabaseURI.h"
#include "Framework.SQL.h"

#include <DbConnection.h>
#include <DbQuery.h>

#include <memory>
#include <string>
#include <vector>

namespace Framework {

// A column of a table as the database describes it, mapped to a data-set field.
struct TTableField {
  std::string Name;
  TFieldType DataType = TFieldType::String;
  int Size = 0;         // characters of CHAR and VARCHAR columns
  int Scale = 0;        // decimals of NUMERIC and DECIMAL columns
  bool Nullable = true;

  TFieldDef ToFieldDef() const { return {Name, DataType, Size, false}; }
};

// A connection to a company's back-office database. Open before use, close after; one thread uses
// it at a time (a worker thread takes Clone()). Names read from the system tables come back
// without the blanks Firebird pads them with. Engine errors throw EDatabaseError.
class TDBConnection {
public:
  explicit TDBConnection(TDatabaseURI uri);
  ~TDBConnection();

  const TDatabaseURI& URI() const { return FURI; }
  void Open();
  void Close();
  bool Connected() const { return FDb.Connected(); }
  // The platform connection underneath, for what this class does not wrap.
  TDbConnection& Db() { return FDb; }

  // Another, closed connection to the same database.
  std::unique_ptr<TDBConnection> Clone() const;

  // SQL text of a clause in bound mode.
  TSqlText Render(const ISQLClause& clause) const { return Framework::Render(clause, TSqlMode::Bound); }

  // An open query, walked row by row (Eof, fields, Next).
  std::unique_ptr<TDbQuery> OpenQuery(const TSqlText& sql);
  std::unique_ptr<TDbQuery> OpenQuery(const ISQLClause& select) { return OpenQuery(Render(select)); }
  // Every row of the select as a data set.
  std::unique_ptr<IDS> OpenDataSet(const ISQLClause& select);
  // Every row of a table (or view) as a data set whose fields follow the table's columns, so an
  // empty table still gives typed fields.
  std::unique_ptr<IDS> OpenTable(const std::string& table);

  // Runs one statement; returns the rows it changed.
  std::uint64_t Execute(const ISQLClause& clause);
  std::uint64_t Execute(const TSqlText& sql);
  // Runs the statements in order in one transaction (the open one, or one of its own that is
  // committed at the end and rolled back when a statement fails).
  void ExecuteBatch(const std::vector<TSqlPart>& clauses);

  // The columns of a table or view in their order. Throws EDatabaseError for an unknown one.
  std::vector<TTableField> GetFields(const std::string& table);
  std::vector<std::string> GetIndexNames(const std::string& table);
  std::vector<std::string> GetIndexFields(const std::string& index);
  // Tables and views, system ones left out, sorted by name.
  std::vector<std::string> GetRelationNames();

  void StartTransaction() { FDb.StartTransaction(); }
  void Commit() { FDb.Commit(); }
  void Rollback() { FDb.Rollback(); }
  bool InTransaction() const { return FDb.InTransaction(); }

private:
  std::vector<std::string> Names(const std::string& sql, const std::string& param);

  TDatabaseURI FURI;
  TDbConnection FDb;
};

class TDBConnectionFactoryCatalog {
public:
  // A closed connection to the database of the URI.
  static std::unique_ptr<TDBConnection> New(const TDatabaseURI& uri);
};

}  // namespace Framework
