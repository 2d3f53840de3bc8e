/*
 * Lets a report's script create datasets, fill them from the database or from the report's other
 * datasets, and link, sort and format them. RegisterReportScriptFunctions adds the global
 * functions, while ExposeTemplateDataSets and AddDataSet publish datasets as script variables.
 * Each variable is a thin wrapper that refers to the report and dataset without owning them, so
 * both must outlive its use. Loading replaces a dataset's in-memory table, so links, sorting and
 * formats have to be applied after it.
 */
#include "ReportScriptFunctions.h"

#include "LocalSql.h"
#include "ReportDataCopy.h"

#include <AsciiText.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <MemDataSet.h>
#include <Report.h>
#include <Script.h>
#include <dmFirebird.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr int ScriptDataSetTag = 99;
// Delphi-style day numbers: day 0 is 30 December 1899.
const TDateTime DayZero = MakeDateTime(1899, 12, 30);
constexpr double MicrosecondsPerDay = 86400.0 * 1e6;

TScriptValue DataSetValue(TReport& report, TReportDataSet& dataSet);

// Gives null both for a missing object and for one of another class, so callers treat the two
// alike.
TReportDataSet* AsDataSet(TReportComponent* object) { return dynamic_cast<TReportDataSet*>(object); }

// Lets scripts pass one name or an array: nil gives no texts, 'Code' gives one, ['Code', 'Qty']
// gives two.
std::vector<std::string> Texts(const TScriptValue& value) {
  std::vector<std::string> texts;
  if (value.Kind() == TScriptValue::TKind::Array)
    for (const TScriptValue& item : value.Items()) texts.push_back(item.AsText());
  else if (!value.IsNil())
    texts.push_back(value.AsText());
  return texts;
}

// A dataset of the report as scripts see it (class TfrxDataSet).
class TScriptDataSet : public IScriptObject {
public:
  TScriptDataSet(TReport& report, TReportDataSet& dataSet) : FReport(report), FDataSet(dataSet) {}
  std::string ClassName() const override { return "TfrxDataSet"; }

  TScriptValue GetProperty(const std::string& name) override {
    if (SameTextAscii(name, "Name")) return TScriptValue(FDataSet.Name);
    if (SameTextAscii(name, "UserName")) return TScriptValue(FDataSet.DisplayName());
    if (SameTextAscii(name, "RecordCount")) return TScriptValue(FDataSet.DataSet ? FDataSet.DataSet->RecordCount() : 0);
    return IScriptObject::GetProperty(name);
  }

  // Names match without regard to case, and the argument count is checked before anything changes.
  // The result wraps the same dataset, so calls can be chained, as in a GetDBData followed by
  // SortBy.
  TScriptValue CallMethod(const std::string& name, const std::vector<TScriptValue>& args) override {
    auto expect = [&](std::size_t count) {
      if (args.size() != count)
        throw EScriptError(name + " expects " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
    };
    if (SameTextAscii(name, "GetDBData")) {
      expect(1);
      GetDBData(args[0].AsText());
    } else if (SameTextAscii(name, "GetLocalData")) {
      expect(1);
      GetLocalData(args[0].AsText());
    } else if (SameTextAscii(name, "LinkTo")) {
      expect(3);
      LinkTo(args[0].AsText(), args[1].AsText(), args[2].AsText());
    } else if (SameTextAscii(name, "SetDisplayFormat")) {
      expect(2);
      // Without data the call does nothing, and field names the dataset lacks are skipped.
      if (FDataSet.DataSet)
        for (const std::string& field : Texts(args[0]))
          if (TField* found = FDataSet.DataSet->FindField(field)) found->DisplayFormat = args[1].AsText();
    } else if (SameTextAscii(name, "SortBy")) {
      expect(1);
      if (FDataSet.DataSet) FDataSet.DataSet->SetIndexFieldNames(args[0].AsText());
    } else {
      throw EScriptError("Unknown method '" + name + "' of TfrxDataSet");
    }
    return DataSetValue(FReport, FDataSet);
  }

private:
  // Keeps the owner and the plain pointer in step; the previous table is released unless something
  // else shares it.
  void SetData(std::shared_ptr<TMemDataSet> data) {
    FDataSet.OwnedData = std::move(data);
    FDataSet.DataSet = FDataSet.OwnedData.get();
  }

  void GetDBData(const std::string& sql) {
    // Checked before the transaction opens, so a refused statement never reaches the database.
    if (!IsSingleSelect(sql)) throw EScriptError(OnlySelectMessage);
    std::string statement = sql;
    // Firebird takes one statement without its terminator.
    const std::size_t last = statement.find_last_not_of(" \t\r\n");
    // Cuts from the semicolon to the end: "SELECT 1 ; " becomes "SELECT 1 ".
    if (last != std::string::npos && statement[last] == ';') statement.erase(last);
    TDbConnection& connection = GetConnection();
    TDbTransactionOptions options;
    options.Access = TDbTransactionOptions::ReadOnly;
    // Rows go into a new table, so a failed query leaves the dataset with its former data.
    auto data = std::make_shared<TMemDataSet>();
    // Outside the try block, so a transaction that failed to start is not rolled back.
    connection.StartTransaction(options);
    try {
      TDbQuery query(connection);
      query.SetSQL(statement);
      // Moments are not shifted here; a script that wants local time calls GMTToLocal itself.
      CopyQueryToDataSet(query, *data, TMomentValues::AsStored);
      connection.Commit();
    } catch (...) {
      connection.Rollback();
      throw;
    }
    SetData(std::move(data));
  }

  void GetLocalData(const std::string& sql) {
    // Uses the field list given to AddDataSet, or the dataset's own name when there is none. The
    // list is used up by this call, even if the query then fails.
    const std::vector<std::string> fields = FDataSet.ScriptFields.value_or(std::vector<std::string>{FDataSet.Name});
    FDataSet.ScriptFields.reset();
    std::vector<TLocalSqlTable> tables;
    // The query can name any listed dataset with active data. The dataset being filled is left
    // out, since its table is about to be replaced.
    for (TReportDataSet* other : FReport.DataSets())
      if (other->DataSet && other->DataSet->Active() && other->DataSet != FDataSet.DataSet)
        tables.push_back({other->Name, other->DataSet});
    std::shared_ptr<TMemDataSet> result;
    try {
      result = RunLocalSql(tables, sql);
    } catch (const ELocalSqlError& e) {
      // Rethrown as a script error with the same text; other exceptions pass unchanged.
      throw EScriptError(e.what());
    }
    FDataSet.FieldAliases.clear();
    // Only columns that were also declared get an alias, spelled as in the result. Declared "code"
    // and "Qty" against columns CODE and NAME give the single alias "CODE=CODE".
    for (const TFieldDef& column : result->FieldDefs())
      if (std::any_of(fields.begin(), fields.end(), [&](const std::string& f) { return SameTextAscii(f, column.Name); }))
        FDataSet.FieldAliases.push_back(column.Name + "=" + column.Name);
    SetData(std::move(result));
  }

  void LinkTo(const std::string& masterName, const std::string& masterFields, const std::string& detailFields) {
    TReportDataSet* master = nullptr;
    for (TReportDataSet* candidate : FReport.DataSets())
      if (SameTextAscii(candidate->Name, masterName)) {
        master = candidate;
        break;
      }
    // Falls back to the report's objects, for a dataset that is not in the active list.
    if (!master) master = AsDataSet(FReport.FindObject(masterName));
    // Without a master or data on either side there is nothing to link.
    if (!master || !master->DataSet || !FDataSet.DataSet) return;
    // The link is to the master's current table, so both sides must be loaded before linking.
    FDataSet.DataSet->SetMasterLink(master->DataSet, masterFields, detailFields);
  }

  TReport& FReport;
  TReportDataSet& FDataSet;
};

TScriptValue DataSetValue(TReport& report, TReportDataSet& dataSet) {
  return TScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<TScriptDataSet>(report, dataSet)));
}

TScriptValue AddDataSet(TReport& report, const std::string& name, const std::vector<std::string>& fields) {
  TReportDataSet* dataSet = AsDataSet(report.FindObject(name));
  if (dataSet) {
    // A dataset of this name is reused and emptied rather than duplicated, so running the script
    // again starts without old rows.
    dataSet->DataSet = nullptr;
    dataSet->OwnedData.reset();
  } else {
    dataSet = &report.AddTemplateDataSet(std::make_unique<TReportDataSet>());
  }
  dataSet->Name = name;
  dataSet->UserName = name;
  dataSet->ScriptFields = fields;
  dataSet->Enabled = true;
  dataSet->Tag = ScriptDataSetTag;
  std::vector<TReportDataSet*>& list = report.DataSets();
  if (std::find(list.begin(), list.end(), dataSet) == list.end()) list.push_back(dataSet);
  // Publishing the variable lets later script lines use the dataset by name without keeping the
  // returned value.
  report.ScriptHost().SetVariable(name, DataSetValue(report, *dataSet));
  return DataSetValue(report, *dataSet);
}

// The result keeps the form of the input: nil stays nil, a day number returns a day number, and
// text returns text. In a zone two hours ahead of UTC, a number grows by 2/24, about 0.0833.
TScriptValue GMTToLocalValue(const TScriptValue& value) {
  if (value.IsNil()) return value;
  if (value.Kind() == TScriptValue::TKind::Number) {
    // Rounded rather than truncated, because a day fraction held as a double can fall just below
    // the intended microsecond.
    const auto since = std::chrono::microseconds(std::llround(value.AsNumber() * MicrosecondsPerDay));
    const TDateTime local = GMTToLocal(DayZero + since);
    return TScriptValue(double((local - DayZero).count()) / MicrosecondsPerDay);
  }
  return TScriptValue(ValueAsString(GMTToLocal(ValueAsDateTime(value.AsText()))));
}

}  // namespace

// TDateTime carries no zone; the same tick count is relabelled as UTC before conversion.
TDateTime GMTToLocal(TDateTime utc) { return UtcToLocal(TUtcTime(utc.time_since_epoch())); }

// Accepts text that begins with SELECT, in any case, and holds no further statement. "select 1;"
// passes, "SELECT 1; SELECT 2" does not, and neither does text opening with a comment or WITH.
bool IsSingleSelect(const std::string& sql) {
  const std::size_t start = sql.find_first_not_of(" \t\r\n\f\v");
  if (start == std::string::npos || sql.size() - start < 6) return false;
  std::string head = sql.substr(start, 6);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  if (head != "SELECT") return false;
  for (std::size_t i = start; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // Semicolons inside quotes are skipped. A doubled quote, as in 'it''s', reads as two
      // adjacent strings, which ends at the same place.
      const std::size_t close = sql.find(c, i + 1);
      if (close == std::string::npos) return true;  // the engine reports the open quote
      i = close;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      i = sql.find('\n', i);
      // The comment runs to the end of the text, so no second statement can follow.
      if (i == std::string::npos) return true;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      i = sql.find("*/", i + 2);
      if (i == std::string::npos) return true;
      ++i;
    } else if (c == ';') {
      // Only blanks may follow the semicolon; even a comment there makes the result false.
      return sql.find_first_not_of(" \t\r\n\f\v", i + 1) == std::string::npos;
    }
  }
  return true;
}

void RegisterReportScriptFunctions(TReport& report) {
  TScriptHost& host = report.ScriptHost();
  host.RegisterFunction("GMTToLocal", [](TScriptArgs& args) {
    args.Expect("GMTToLocal", 1);
    return GMTToLocalValue(args.Evaluate(0));
  });
  // The function holds a reference to the report, which must therefore outlive its script host's
  // use of it.
  host.RegisterFunction("AddDataSet", [&report](TScriptArgs& args) {
    args.Expect("AddDataSet", 2);
    const std::string name = args.Evaluate(0).AsText();
    return AddDataSet(report, name, Texts(args.Evaluate(1)));
  });
}

void ExposeTemplateDataSets(TReport& report) {
  // Setting the variables again on each run replaces the wrappers from the run before.
  for (TReportDataSet* dataSet : report.TemplateDataSets())
    report.ScriptHost().SetVariable(dataSet->Name, DataSetValue(report, *dataSet));
}
