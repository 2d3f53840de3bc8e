/*
 * Wraps one Firebird connection: SQL clauses are rendered to bound text, applied to a query on FDb
 * and run, and results come back as an open query, an in-memory data set, a row count or a list of
 * names. Metadata calls read the RDB$ system tables through the same connection. OpenTable joins
 * the two paths: it takes the column types from GetFields and lets them fix the fields of the data
 * set it loads.
 */
#include "Framework.Connection.h"

#include <AsciiText.h>
#include <DbError.h>

namespace Framework {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Field types of RDB$FIELDS.RDB$FIELD_TYPE.
enum : int { fbSmallInt = 7, fbInteger = 8, fbFloat = 10, fbDate = 12, fbTime = 13, fbChar = 14, fbBigInt = 16,
             fbBoolean = 23, fbDouble = 27, fbTimestamp = 35, fbVarChar = 37, fbBlob = 261 };

// `scale` is the engine's own, negative for decimals: a NUMERIC(9,2) column stored as INTEGER has
// scale -2 and becomes Currency, while a plain INTEGER has 0 and stays Integer. A type without a
// case here becomes text.
TFieldType MapType(int type, int subType, int scale) {
  switch (type) {
    case fbSmallInt:
    case fbInteger: return scale < 0 ? TFieldType::Currency : TFieldType::Integer;
    case fbBigInt: return scale < 0 ? TFieldType::Currency : TFieldType::LargeInt;
    case fbFloat:
    case fbDouble: return TFieldType::Float;
    case fbDate:
    case fbTimestamp: return TFieldType::DateTime;
    case fbBoolean: return TFieldType::Boolean;
    // Subtype 1 is Firebird's text blob; other subtypes are kept as bytes.
    case fbBlob: return subType == 1 ? TFieldType::String : TFieldType::Blob;
    default: return TFieldType::String;  // CHAR, VARCHAR, TIME
  }
}

}  // namespace

// FDb is initialised from FURI, not from the moved-from parameter; this relies on FURI being
// declared before FDb.
TDBConnection::TDBConnection(TDatabaseURI uri) : FURI(std::move(uri)), FDb(FURI.ToParams()) {}

TDBConnection::~TDBConnection() = default;

void TDBConnection::Open() {
  if (!FDb.Connected()) FDb.Connect();
}

void TDBConnection::Close() { FDb.Disconnect(); }

// Copies the whole FURI, password included, which a trip through its text form would lose.
std::unique_ptr<TDBConnection> TDBConnection::Clone() const { return std::make_unique<TDBConnection>(FURI); }

std::unique_ptr<TDbQuery> TDBConnection::OpenQuery(const TSqlText& sql) {
  auto query = std::make_unique<TDbQuery>(FDb);
  sql.ApplyTo(*query);
  query->Open();
  return query;
}

std::unique_ptr<IDS> TDBConnection::OpenDataSet(const ISQLClause& select) {
  const auto query = OpenQuery(select);
  return DataSetFromQuery(*query);
}

std::unique_ptr<IDS> TDBConnection::OpenTable(const std::string& table) {
  std::vector<TFieldDef> definitions;
  for (const TTableField& field : GetFields(table)) definitions.push_back(field.ToFieldDef());
  TSQLSelectClause select;
  select.AddFrom(std::make_shared<TSQLTableClause>(table));
  const auto query = OpenQuery(select);
  return DataSetFromQuery(*query, &definitions);
}

std::uint64_t TDBConnection::Execute(const ISQLClause& clause) { return Execute(Render(clause)); }

std::uint64_t TDBConnection::Execute(const TSqlText& sql) {
  TDbQuery query(FDb);
  sql.ApplyTo(query);
  return query.ExecSQL();
}

void TDBConnection::ExecuteBatch(const std::vector<TSqlPart>& clauses) {
  // Only a transaction begun here is ended here; inside a caller's transaction a failure just
  // passes on and the caller decides about the rollback. Commit is inside the try, so a failed
  // commit leads to a rollback as well.
  const bool own = !FDb.InTransaction();
  if (own) FDb.StartTransaction();
  try {
    for (const TSqlPart& clause : clauses) Execute(*clause);
    if (own) FDb.Commit();
  } catch (...) {
    if (own) FDb.Rollback();
    throw;
  }
}

std::vector<TTableField> TDBConnection::GetFields(const std::string& table) {
  TDbQuery query(FDb);
  query.SetSQL(
      "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, "
      "F.RDB$CHARACTER_LENGTH, RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG "
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "WHERE RF.RDB$RELATION_NAME = :NAME ORDER BY RF.RDB$FIELD_POSITION");
  query.ParamByName("NAME").SetString(UpperAsciiText(table));
  query.Open();
  std::vector<TTableField> fields;
  for (; !query.Eof(); query.Next()) {
    TTableField field;
    field.Name = Trimmed(query.Fields(0).AsString());
    // The sign is turned, so NUMERIC(9,2), described with scale -2, gives Scale 2; the next line
    // turns it back for MapType.
    field.Scale = -query.Fields(3).AsInteger();
    field.DataType = MapType(query.Fields(1).AsInteger(), query.Fields(2).AsInteger(), -field.Scale);
    if (field.DataType == TFieldType::String && !query.Fields(4).IsNull()) field.Size = query.Fields(4).AsInteger();
    // NOT NULL can be set on the column itself or on the domain behind it, so both flags have to
    // be clear.
    field.Nullable = query.Fields(5).AsInteger() == 0 && query.Fields(6).AsInteger() == 0;
    fields.push_back(std::move(field));
  }
  if (fields.empty()) throw EDatabaseError("Table or view not found: " + table);
  return fields;
}

// `param` is the value for :NAME, not a parameter name; empty means that the SQL has no parameter.
// The value is upper-cased because Firebird stores unquoted identifiers that way. No rows give an
// empty list, where GetFields throws.
std::vector<std::string> TDBConnection::Names(const std::string& sql, const std::string& param) {
  TDbQuery query(FDb);
  query.SetSQL(sql);
  if (!param.empty()) query.ParamByName("NAME").SetString(UpperAsciiText(param));
  query.Open();
  std::vector<std::string> names;
  for (; !query.Eof(); query.Next()) names.push_back(Trimmed(query.Fields(0).AsString()));
  return names;
}

std::vector<std::string> TDBConnection::GetIndexNames(const std::string& table) {
  return Names("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = :NAME ORDER BY RDB$INDEX_NAME", table);
}

std::vector<std::string> TDBConnection::GetIndexFields(const std::string& index) {
  return Names("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :NAME ORDER BY RDB$FIELD_POSITION",
               index);
}

std::vector<std::string> TDBConnection::GetRelationNames() {
  return Names("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
               "ORDER BY RDB$RELATION_NAME",
               "");
}

std::unique_ptr<TDBConnection> TDBConnectionFactoryCatalog::New(const TDatabaseURI& uri) {
  return std::make_unique<TDBConnection>(uri);
}

}  // namespace Framework
