#pragma once

#include "Framework.DS.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

class TDbQuery;

namespace Framework {

// Writes data-set rows as JSON objects: member names are the field names in lower case, in field
// order. Values: text, numbers (money as a number with its four decimals), true/false, date-times
// as "yyyy-mm-dd hh:nn:ss" text, bytes as Base64 text, null for null.
class TDataSetToJSON {
public:
  // Leaves these fields out (names compared without regard to letter case).
  void ExcludeFields(const std::vector<std::string>& fieldNames);
  // Appends one object per visible row to `array`; the cursor does not move.
  void Execute(nlohmann::ordered_json& array, const TMemDataSet& dataSet) const;
  void Execute(nlohmann::ordered_json& array, const IDS& dataSet) const { Execute(array, dataSet.DataSet()); }
  // The current row as an object.
  nlohmann::ordered_json Execute(const TMemDataSet& dataSet) const;

private:
  nlohmann::ordered_json RowObject(const TMemDataSet& dataSet, const TRecord& record) const;
  std::set<std::string> FExcluded;  // upper-cased
};

// The JSON value of one field value, as TDataSetToJSON writes it.
nlohmann::ordered_json FieldValueToJSON(const TFieldValue& value);

// The current row of an open query as TDataSetToJSON writes a record: lower-case column names,
// values by their own type. Reads the row's BLOBs of a forward-only result.
nlohmann::ordered_json QueryRowToJSON(const TDbQuery& query);

// A value did not fit the field it was meant for.
class EJSONFieldError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Writes JSON values into one field of a data set in edit or insert state.
class TJSON_To_Field {
public:
  explicit TJSON_To_Field(TField& field) : FField(field) {}
  // Assigns the value; null (or a null pointer, for an empty scalar) clears the field. Throws
  // EJSONFieldError, naming the field, for an object or array, a number with a fraction or out of
  // range for an integer field, a text that does not convert, a text longer than the field, or
  // Base64 that does not decode.
  void Process(const nlohmann::ordered_json* value);

private:
  TField& FField;
};

class TJSON_To_Field_Factory {
public:
  static std::unique_ptr<TJSON_To_Field> New(TField& field) { return std::make_unique<TJSON_To_Field>(field); }
};

}  // namespace Framework
