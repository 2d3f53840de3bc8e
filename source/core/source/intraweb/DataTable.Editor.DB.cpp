/*
 * Applies one JSON edit request to a data set and words the outcome as JSON. Process checks the
 * payload, appends a record or finds one by key, and passes the row to JSONToDataSet, which writes
 * the fields and reads the record back. A malformed payload throws before the data set is touched,
 * while a std::exception after that point becomes an error answer.
 */
#include "DataTable.Editor.DB.h"

#include <AsciiText.h>
#include <Framework.DS.h>
#include <Framework.JSON.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace DataTable::Editor::DB {
namespace {

using TJson = nlohmann::ordered_json;

std::string Compact(const TJson& value) { return value.dump(-1, ' ', false, TJson::error_handler_t::replace); }

std::string ErrorAnswer(const std::string& message) { return Compact(TJson{{"error", message}}); }

std::string LowerText(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool IsEmptyScalar(const TJson& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  return false;  // numbers and Booleans always have a text form
}

}  // namespace

TDataTableEditor_JSONToDataSet::TDataTableEditor_JSONToDataSet(Framework::IDS& aDataSet, std::string aKeyField)
    : FDataSet(aDataSet), FKeyField(std::move(aKeyField)) {
  // Without a key field the data set must already have its fields when this object is built.
  if (FKeyField.empty()) FKeyField = FDataSet.DataSet().Fields(0).FieldName();
}

void TDataTableEditor_JSONToDataSet::ExcludeFields(const std::vector<std::string>& aFields) {
  for (const std::string& name : aFields) FExcludeFields.insert(UpperAsciiText(name));
}

bool TDataTableEditor_JSONToDataSet::LocateKey(const std::string& aKey) {
  return FDataSet.Locate(FKeyField, {TFieldValue(aKey)});
}

std::string TDataTableEditor_JSONToDataSet::JSONToDataSet(const TJson& aRow) {
  // Works on a copy because emptied values are turned into nulls. A row that is not an object
  // counts as one without members, so no field is written.
  TJson row = aRow;
  if (!row.is_object()) row = TJson::object();
  // An emptied input clears its field.
  for (auto& [name, value] : row.items())
    if (IsEmptyScalar(value)) value = nullptr;

  TJson fieldErrors = TJson::array();
  TMemDataSet& dataSet = FDataSet.DataSet();
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField& field = dataSet.Fields(i);
    const std::string name = LowerText(field.FieldName());
    if (FExcludeFields.count(UpperAsciiText(name))) continue;
    // Members are matched by lower-case name: field CODE is found as "code", not as "CODE". A
    // missing member leaves the field as it is, whereas a null clears it.
    const auto member = row.find(name);
    if (member == row.end()) continue;
    try {
      Framework::TJSON_To_Field_Factory::New(field)->Process(member->is_null() ? nullptr : &*member);
    } catch (const Framework::EJSONFieldError& e) {
      // The loop goes on after a bad value, so one answer lists the errors of all fields.
      fieldErrors.push_back(TJson{{"name", name}, {"status", e.what()}});
    }
  }
  if (!fieldErrors.empty()) return Compact(TJson{{"fieldErrors", fieldErrors}});
  TJson data = TJson::array();
  // The row is read back from the data set, so the answer shows the values as the fields hold them
  // after conversion.
  data.push_back(Framework::TDataSetToJSON().Execute(dataSet));
  return Compact(TJson{{"data", data}});
}

void TDataTableEditor_JSONToDataSet::Process(std::string_view aPayload, std::string& aResponse) {
  aResponse.clear();
  TJson payload;
  try {
    payload = TJson::parse(aPayload);
  } catch (const TJson::parse_error&) {
    throw std::invalid_argument("The Editor request is not JSON");
  }
  if (!payload.is_object()) throw std::invalid_argument("The Editor request is not a JSON object");
  // An action that is missing or not a string becomes the empty text and is then ignored like an
  // unknown one.
  const std::string action = payload.contains("action") && payload["action"].is_string() ? payload["action"].get<std::string>() : "";
  const TJson data = payload.contains("data") && payload["data"].is_object() ? payload["data"] : TJson::object();
  if (action != "create" && action != "edit" && action != "remove") return;
  if (action != "create" && data.empty()) throw std::invalid_argument("The Editor request names no row");

  try {
    if (action == "create") {
      // A new row is expected under the member "0"; without it a record is still appended, with no
      // values from the request.
      const TJson row = data.contains("0") ? data["0"] : TJson::object();
      FDataSet.Append();
      aResponse = JSONToDataSet(row);
      return;
    }
    // The member name is the key: {"17":{...}} addresses the record whose key field is 17.
    const std::string key = data.begin().key();
    if (!LocateKey(key)) throw std::runtime_error("Record (" + FKeyField + ": " + key + ") not found.");
    if (action == "edit") {
      FDataSet.Edit();
      aResponse = JSONToDataSet(data.begin().value());
    } else {
      FDataSet.Delete();
      aResponse = "{}";
    }
  } catch (const std::exception& e) {
    aResponse = ErrorAnswer(e.what());
  }
}

}  // namespace DataTable::Editor::DB
