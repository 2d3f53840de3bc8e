#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DbValue.h"

class TDbConnection;
class TDbQuery;

// A named parameter of a query. A parameter that was never given a value makes the statement
// throw; Clear() makes it SQL NULL on purpose. Values keep their own type and the engine converts
// them to the column's type (a Currency goes into NUMERIC of any scale, rounded by the engine).
class TDbParam {
public:
  explicit TDbParam(std::string name) : FName(std::move(name)) {}

  const std::string& Name() const { return FName; }
  const TDbValue& Value() const { return FValue; }
  bool Assigned() const { return FAssigned; }
  bool IsNull() const { return ::IsNull(FValue); }

  void SetValue(TDbValue value) { FValue = std::move(value); FAssigned = true; }
  void SetString(std::string value) { SetValue(std::move(value)); }
  void SetInt64(std::int64_t value) { SetValue(value); }
  void SetDouble(double value) { SetValue(value); }
  void SetBool(bool value) { SetValue(value); }
  void SetCurrency(Currency value) { SetValue(TDbDecimal::FromCurrency(value)); }
  void SetDecimal(TDbDecimal value) { SetValue(value); }
  void SetDate(TDate value) { SetValue(value); }
  void SetDateTime(TDateTime value) { SetValue(value); }
  // For a moment "with time zone": the column receives the UTC instant.
  void SetDateTimeOffset(TDateTimeOffset value) { SetValue(value); }
  void SetTime(TDbTime value) { SetValue(value); }
  void SetBlob(std::string bytes) { SetValue(TDbBlob{std::move(bytes)}); }
  void Clear() { SetValue(std::monostate{}); }

private:
  std::string FName;
  TDbValue FValue;
  bool FAssigned = false;
};

// A column of the current row. Getters give the type's empty value for NULL (check IsNull) and
// throw EDatabaseError when the value cannot be read as the asked type. In a forward-only result a
// BLOB is read from the engine the first time the field is read (EDatabaseError on failure).
class TDbField {
public:
  TDbField(std::string name, const TDbValue* value) : FName(std::move(name)), FValue(value) {}

  const std::string& FieldName() const { return FName; }
  const TDbValue& Value() const {
    if (FPending) Load();
    return *FValue;
  }
  bool IsNull() const { return !FPending && ::IsNull(*FValue); }

  std::string AsString() const { return DbConvert::ToString(Value(), FName); }
  std::int64_t AsInt64() const { return DbConvert::ToInt64(Value(), FName); }
  int AsInteger() const { return int(AsInt64()); }
  double AsDouble() const { return DbConvert::ToDouble(Value(), FName); }
  bool AsBoolean() const { return DbConvert::ToBool(Value(), FName); }
  // NUMERIC(18,8) values are rounded to four decimals, halves to even; AsDecimalText keeps all.
  Currency AsCurrency() const { return DbConvert::ToCurrency(Value(), FName); }
  std::string AsDecimalText() const { return DbConvert::ToDecimalText(Value(), FName); }
  TDate AsDate() const { return DbConvert::ToDate(Value(), FName); }
  TDateTime AsDateTime() const { return DbConvert::ToDateTime(Value(), FName); }
  // For a column holding a moment "with time zone" (stored as UTC).
  TDateTimeOffset AsDateTimeOffset() const { return DbConvert::ToDateTimeOffset(Value(), FName); }
  TDbTime AsTime() const { return DbConvert::ToTime(Value(), FName); }
  std::string AsBlob() const { return DbConvert::ToBlob(Value(), FName); }

private:
  friend class TDbQuery;
  void Load() const;

  std::string FName;
  mutable const TDbValue* FValue;
  mutable TDbQuery* FPending = nullptr;  // a BLOB of the current row its query has not read yet
  unsigned FIndex = 0;
};

// A statement with named parameters (see ParseNamedParams) on a connection. Open reads the whole
// result into memory (BLOBs included), so the cursor can move without the transaction that read
// it. OpenForwardOnly is for large results: rows come from the engine a fetch buffer at a time as
// the caller moves on, and BLOBs only when their field is read. ExecSQL runs anything else; values
// of a RETURNING clause are then readable as fields. The connection must outlive its queries' use;
// a query whose connection is gone throws.
class TDbQuery {
public:
  explicit TDbQuery(TDbConnection& connection);
  ~TDbQuery();
  TDbQuery(const TDbQuery&) = delete;
  TDbQuery& operator=(const TDbQuery&) = delete;

  // Replaces the text; closes the query and rebuilds the parameter list (values are dropped).
  void SetSQL(std::string sql);
  const std::string& SQL() const { return FSql; }

  // Throws EDatabaseError when the text has no parameter of that name (any letter case).
  TDbParam& ParamByName(std::string_view name);
  TDbParam* FindParam(std::string_view name);
  std::size_t ParamCount() const { return FParams.size(); }
  TDbParam& Params(std::size_t index) { return FParams[index]; }

  // Runs the statement; returns the rows it inserted, updated or deleted.
  std::uint64_t ExecSQL();
  std::uint64_t RowsAffected() const { return FRowsAffected; }

  void Open();
  // Opens the result for one pass from the first row to the last: the query holds at most
  // FetchRows() rows at a time and reads the next ones when Next passes the last it holds. The
  // result reads in the connection's explicit transaction when one is open, and ends when that
  // transaction does (Commit and Rollback close it); otherwise it reads in a read-only
  // read-committed transaction of its own, ended at Eof or Close. A statement that is not a SELECT
  // runs as with Open.
  void OpenForwardOnly();
  void Close();
  bool Active() const { return FActive; }
  bool ForwardOnly() const { return FForwardOnly; }
  bool Eof() const { return FRow >= FRows.size(); }
  // In a forward-only result an engine error while fetching the next rows throws EDatabaseError
  // and closes the result.
  void Next();
  // Throws EDatabaseError in a forward-only result once it has left the first row.
  void First();
  // The rows of a buffered result; in a forward-only one, the rows read so far.
  std::size_t RecordCount() const;

  // Rows per engine fetch of a forward-only result (default 256, at least 1); takes effect at the
  // next open.
  void SetFetchRows(std::size_t rows) { FFetchRows = rows ? rows : 1; }
  std::size_t FetchRows() const { return FFetchRows; }
  // The most rows this query has held in memory at once since it was last opened: the whole
  // result after Open, at most FetchRows() for a forward-only one. For tests and measurements.
  std::size_t PeakRowsHeld() const { return FPeakRowsHeld; }

  // On an empty result or past the last row every field reads as NULL.
  const TDbField& FieldByName(std::string_view name) const;
  const TDbField* FindField(std::string_view name) const;
  std::size_t FieldCount() const { return FFields.size(); }
  const TDbField& Fields(std::size_t index) const { return FFields[index]; }

private:
  friend class TDbConnection;
  friend class TDbField;
  struct TStatement;
  struct TCursor;
  enum TRunMode { rmExec, rmBuffered, rmForwardOnly };
  void Run(TRunMode mode);
  void PointFieldsAtRow();
  void FetchBuffer();
  void CloseCursor();
  void CloseCursorOf(const void* transaction);
  void LoadBlob(const TDbField& field);
  void ConnectionGone();
  void ReleaseStatement();

  TDbConnection* FConnection;
  std::string FSql;
  std::vector<std::string> FPositions;  // parameter name of each "?"
  std::string FEngineSql;
  std::vector<TDbParam> FParams;
  std::vector<TDbField> FFields;
  std::vector<std::vector<TDbValue>> FRows;
  std::size_t FRow = 0;
  bool FActive = false;
  bool FForwardOnly = false;
  std::uint64_t FRowsAffected = 0;
  std::size_t FFetchRows = 256;
  std::size_t FPeakRowsHeld = 0;
  std::size_t FRowsBefore = 0;  // forward-only: rows of earlier fetch buffers
  std::unique_ptr<TStatement> FStatement;
  std::unique_ptr<TCursor> FCursor;  // the open forward-only result, if any
};
