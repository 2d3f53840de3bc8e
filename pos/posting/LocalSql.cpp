/*
 * Runs one SELECT over in-memory datasets by copying them into a private SQLite database and
 * returning the result as a new dataset. The tables are loaded first, then an authorizer limits
 * the connection to reading, and only then is the given statement prepared. All rows are collected
 * before the result is built, because a column without a declared type takes its type from its
 * values. The database disappears when the call ends, so the source datasets are never written.
 */
#include "LocalSql.h"

#include <AsciiText.h>
#include <DbSqlParams.h>
#include <MemDataSet.h>

#include <sqlite3.h>

#include <optional>

namespace {

// One closer serves both handle types. In RunLocalSql the statement is declared after the database
// and is thus finalized first.
struct TSqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TSqlite = std::unique_ptr<sqlite3, TSqliteCloser>;
using TStatement = std::unique_ptr<sqlite3_stmt, TSqliteCloser>;

// Reads the connection's latest error, so it must be called right after the failing call, before
// another one on the same connection replaces the text.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw ELocalSqlError(what + ": " + sqlite3_errmsg(db));
}

// Declared column types carry the dataset's type through SQLite and back.
const char* DeclaredType(TFieldType type) {
  switch (type) {
    case TFieldType::Integer:
    // Both integer types share one name, so an Integer column comes back as LargeInt.
    case TFieldType::LargeInt: return "INTEGER";
    case TFieldType::Currency: return "CURRENCY";
    case TFieldType::Float: return "REAL";
    case TFieldType::DateTime: return "DATETIME";
    case TFieldType::Boolean: return "BOOLEAN";
    case TFieldType::Blob: return "BLOB";
    case TFieldType::String: break;
  }
  return "TEXT";
}

std::optional<TFieldType> TypeOfDeclared(const char* declared) {
  // SQLite reports a declared type only for a plain table column. An expression such as SUM(X) has
  // none, and its type is left to the values.
  if (!declared) return std::nullopt;
  const std::string type = declared;
  if (SameTextAscii(type, "CURRENCY")) return TFieldType::Currency;
  if (SameTextAscii(type, "DATETIME")) return TFieldType::DateTime;
  if (SameTextAscii(type, "BOOLEAN")) return TFieldType::Boolean;
  if (SameTextAscii(type, "INTEGER")) return TFieldType::LargeInt;
  if (SameTextAscii(type, "REAL")) return TFieldType::Float;
  if (SameTextAscii(type, "BLOB")) return TFieldType::Blob;
  if (SameTextAscii(type, "TEXT")) return TFieldType::String;
  return std::nullopt;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "unknown error";
    // The message is allocated by SQLite and has to be freed by it, hence the copy taken first.
    sqlite3_free(message);
    throw ELocalSqlError(text);
  }
}

void Bind(sqlite3* db, sqlite3_stmt* insert, int position, const TFieldValue& value, TFieldType type) {
  int rc = SQLITE_OK;
  if (IsNullValue(value)) rc = sqlite3_bind_null(insert, position);
  else if (type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Boolean)
    rc = sqlite3_bind_int64(insert, position, ValueAsLargeInt(value));
  else if (type == TFieldType::Currency || type == TFieldType::Float)
    rc = sqlite3_bind_double(insert, position, ValueAsFloat(value));
  else if (type == TFieldType::Blob) {
    const TBytes bytes = ValueAsBytes(value);
    // SQLITE_TRANSIENT makes SQLite take its own copy. The local bytes, like the text below, are
    // gone when this function returns, before the row is inserted.
    rc = sqlite3_bind_blob64(insert, position, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  } else {
    const std::string text = ValueAsString(value);
    rc = sqlite3_bind_text64(insert, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) Fail(db, "Cannot load a value");
}

void Load(sqlite3* db, const TLocalSqlTable& table) {
  const TMemDataSet& data = *table.Data;
  std::string create = "CREATE TABLE " + QuotedIdentifier(table.Name) + " (";
  std::string insert = "INSERT INTO " + QuotedIdentifier(table.Name) + " VALUES (";
  for (std::size_t i = 0; i < data.FieldDefs().size(); ++i) {
    const TFieldDef& field = data.FieldDefs()[i];
    // Names are quoted, so table and field names with blanks or reserved words still work. The
    // field order here is also the order of the insert's placeholders.
    create += (i ? ", " : "") + QuotedIdentifier(field.Name) + " " + DeclaredType(field.DataType);
    insert += i ? ", ?" : "?";
  }
  Exec(db, create + ")");
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK) Fail(db, "Cannot load " + table.Name);
  TStatement statement(raw);
  // Every stored row: a detail of a master-detail link is offered whole, and its link stays.
  TMemDataSet all;
  all.CopyStructureFrom(data);
  all.CreateDataSet();
  all.AppendRowsFrom(data, true);
  for (int row = 0; row < all.RecordCount(); ++row) {
    const TRecord record = all.Row(row);
    // Parameter positions start at 1 and field indexes at 0, hence the added 1.
    for (std::size_t i = 0; i < data.FieldDefs().size(); ++i)
      Bind(db, raw, int(i) + 1, record.Value(int(i)), data.FieldDefs()[i].DataType);
    if (sqlite3_step(raw) != SQLITE_DONE) Fail(db, "Cannot load " + table.Name);
    // A statement that has been stepped must be reset before new values can be bound to it for the
    // next row.
    sqlite3_reset(raw);
    sqlite3_clear_bindings(raw);
  }
}

// Only reading tables and calling functions; everything else (ATTACH, PRAGMA, writing, creating)
// is refused while the template's statement is prepared and run.
int ReadOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    // SQLite asks for this action when a query uses a recursive WITH, which only reads.
    case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
  }
}

TFieldValue ValueOf(sqlite3_stmt* statement, int column, TFieldType type) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      // The pointer is fetched before the length, the order SQLite advises. An empty blob gives a
      // null pointer and length 0, which makes an empty range.
      return TBytes(bytes, bytes + sqlite3_column_bytes(statement, column));
    }
    default: break;
  }
  switch (type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: return std::int64_t(sqlite3_column_int64(statement, column));
    case TFieldType::Boolean: return sqlite3_column_int64(statement, column) != 0;
    case TFieldType::Float: return sqlite3_column_double(statement, column);
    case TFieldType::Currency: return ConvertValue(sqlite3_column_double(statement, column), TFieldType::Currency);
    default: break;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // Taking the length from SQLite instead of looking for a NUL keeps text that holds NUL
  // characters whole. It is asked for after the text, so it counts UTF-8 bytes.
  const std::string value(text, std::size_t(sqlite3_column_bytes(statement, column)));
  return type == TFieldType::DateTime ? ConvertValue(value, TFieldType::DateTime) : TFieldValue(value);
}

TFieldType TypeOfValue(int sqliteType) {
  switch (sqliteType) {
    case SQLITE_INTEGER: return TFieldType::LargeInt;
    case SQLITE_FLOAT: return TFieldType::Float;
    case SQLITE_BLOB: return TFieldType::Blob;
    default: return TFieldType::String;
  }
}

}  // namespace

std::unique_ptr<TMemDataSet> RunLocalSql(const std::vector<TLocalSqlTable>& tables, const std::string& sql) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must be closed all the
    // same.
    TSqlite failed(raw);
    throw ELocalSqlError("Cannot open the local SQL engine");
  }
  TSqlite db(raw);
  sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  for (const TLocalSqlTable& table : tables) Load(raw, table);

  // Has to come after the loading, since the authorizer would refuse the CREATE TABLE and INSERT
  // statements that Load runs.
  sqlite3_set_authorizer(raw, ReadOnlyAuthorizer, nullptr);
  sqlite3_stmt* rawStatement = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(raw, sql.c_str(), int(sql.size()), &rawStatement, &tail) != SQLITE_OK) Fail(raw, "Local SQL");
  TStatement statement(rawStatement);
  // Empty text or a lone comment prepares without error but gives no statement. After the first
  // statement only blanks and semicolons may follow: "SELECT 1; " passes, while "SELECT 1; SELECT
  // 2" is refused.
  if (!statement || (tail && std::string(tail).find_first_not_of(" \t\r\n;") != std::string::npos) ||
      !sqlite3_stmt_readonly(rawStatement))
    throw ELocalSqlError("Local SQL: only one SELECT statement is allowed.");

  const int columns = sqlite3_column_count(rawStatement);
  std::vector<std::optional<TFieldType>> types(std::size_t(columns), std::nullopt);
  for (int c = 0; c < columns; ++c) types[std::size_t(c)] = TypeOfDeclared(sqlite3_column_decltype(rawStatement, c));
  // Values are kept as SQLite gives them until every column's type is known.
  std::vector<std::vector<std::pair<int, TFieldValue>>> rows;
  for (;;) {
    const int rc = sqlite3_step(rawStatement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) Fail(raw, "Local SQL");
    std::vector<std::pair<int, TFieldValue>> row;
    for (int c = 0; c < columns; ++c) {
      const int kind = sqlite3_column_type(rawStatement, c);
      // The first value that is not null settles the type of a column without a declared one. With
      // NULL, 3 and 2.5 in that order the column becomes LargeInt, and the 2.5 is converted to it
      // later.
      if (!types[std::size_t(c)] && kind != SQLITE_NULL) types[std::size_t(c)] = TypeOfValue(kind);
      row.emplace_back(kind, kind == SQLITE_NULL ? TFieldValue() : ValueOf(rawStatement, c, TypeOfValue(kind)));
    }
    rows.push_back(std::move(row));
  }

  auto result = std::make_unique<TMemDataSet>();
  for (int c = 0; c < columns; ++c) {
    const std::string column = sqlite3_column_name(rawStatement, c);
    std::string name = column;
    auto taken = [&] {
      for (const TFieldDef& d : result->FieldDefs())
        if (SameTextAscii(d.Name, name)) return true;
      return false;
    };
    // Datasets look fields up by name, so repeated names get a number: ID, id and ID become ID,
    // id_1 and ID_2. The test ignores letter case and runs again after each new number.
    for (int n = 1; taken(); ++n) name = column + "_" + std::to_string(n);
    // A column with neither a declared type nor a single value, as in an empty result, becomes a
    // String field.
    result->AddFieldDef(name, types[std::size_t(c)].value_or(TFieldType::String));
  }
  result->CreateDataSet();
  result->BeginUpdate();
  for (const auto& row : rows) {
    std::vector<TFieldValue> values;
    for (int c = 0; c < columns; ++c) {
      // The stored kind may differ from the column's type. A Currency of 5.00 is kept by SQLite as
      // the integer 5, because CURRENCY has numeric affinity, and becomes Currency again through
      // ConvertValue below.
      const TFieldType type = types[std::size_t(c)].value_or(TFieldType::String);
      const TFieldValue& value = row[std::size_t(c)].second;
      if (IsNullValue(value)) values.emplace_back();
      else if (type == TFieldType::Boolean) values.emplace_back(ValueAsLargeInt(value) != 0);
      else values.push_back(ConvertValue(value, type));
    }
    result->AppendRecord(values);
  }
  result->EndUpdate();
  // Appending moves the current row, so the caller gets the dataset placed on its first record.
  result->First();
  return result;
}
