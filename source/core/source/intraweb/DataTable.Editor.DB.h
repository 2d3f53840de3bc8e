#pragma once

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Framework {
class IDS;
}

namespace DataTable::Editor::DB {

// Applies one create, edit or remove request of the table Editor to a data set the page owns, and
// gives the answer the Editor expects: the changed row, per-field errors or an error message. Only
// the first row of a request is applied. The record is left in insert or edit state (also after
// field errors): posting it and saving it are the owner's business; a remove deletes at once.
class TDataTableEditor_JSONToDataSet {
public:
  // aKeyField empty: the data set's first field identifies a row. The data set is not owned.
  TDataTableEditor_JSONToDataSet(Framework::IDS& aDataSet, std::string aKeyField);

  // Fields no request writes (names without regard to letter case).
  void ExcludeFields(const std::vector<std::string>& aFields);

  // Sets aResponse to the compact JSON answer: {"data":[row]}, {}, {"fieldErrors":[...]} or
  // {"error":"..."}; an action other than create, edit and remove gives the empty text and leaves
  // the data set alone. Throws std::invalid_argument, before the data set is touched, for a payload
  // that is not a JSON object and for an edit or remove without a row.
  void Process(std::string_view aPayload, std::string& aResponse);

private:
  std::string JSONToDataSet(const nlohmann::ordered_json& aRow);
  bool LocateKey(const std::string& aKey);

  Framework::IDS& FDataSet;
  std::set<std::string> FExcludeFields;  // upper-cased
  std::string FKeyField;
};

}  // namespace DataTable::Editor::DB
