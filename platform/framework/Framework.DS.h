#pragma once

#include <DbValue.h>
#include <MemDataSet.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class TDbQuery;

namespace Framework {

// The framework's data set: an in-memory table (browse, edit and insert states; post, cancel,
// delete, locate) with the three events data-aware controls follow. Each event has one handler;
// a control that adds its own keeps the previous handler and calls it (chaining).
//
// Not thread-safe: one thread owns a data set.
class IDS {
public:
  using TStateChange = std::function<void(TDataSetState state)>;
  // field null: the current row as a whole changed (moved, posted, cancelled, reloaded).
  using TDataChange = std::function<void(const TField* field)>;
  using TUpdateData = std::function<void()>;

  virtual ~IDS() = default;

  virtual TMemDataSet& DataSet() = 0;
  virtual const TMemDataSet& DataSet() const = 0;

  TDataSetState State() const { return DataSet().State(); }
  bool Active() const { return DataSet().Active(); }
  void Edit() { DataSet().Edit(); }
  void Append() { DataSet().Append(); }
  void Insert() { DataSet().Insert(); }
  // Raises OnUpdateData first, so controls write pending input before the row is stored.
  void Post() { DataSet().Post(); }
  void Cancel() { DataSet().Cancel(); }
  void Delete() { DataSet().Delete(); }
  bool Locate(std::string_view keyFields, const std::vector<TFieldValue>& values, TLocateOptions options = {}) {
    return DataSet().Locate(keyFields, values, options);
  }
  void First() { DataSet().First(); }
  void Next() { DataSet().Next(); }
  bool Eof() const { return DataSet().Eof(); }
  int RecordCount() const { return DataSet().RecordCount(); }
  TField& FieldByName(std::string_view name) { return DataSet().FieldByName(name); }
  TField* FindField(std::string_view name) { return DataSet().FindField(name); }

  virtual void SetOnStateChange(TStateChange handler) = 0;
  virtual const TStateChange& OnStateChange() const = 0;
  virtual void SetOnDataChange(TDataChange handler) = 0;
  virtual const TDataChange& OnDataChange() const = 0;
  virtual void SetOnUpdateData(TUpdateData handler) = 0;
  virtual const TUpdateData& OnUpdateData() const = 0;
};

class TMemDS {
public:
  // An empty, inactive data set: define its fields with DataSet().AddFieldDef, then
  // DataSet().CreateDataSet().
  static std::unique_ptr<IDS> New();
};

// A data set holding every row of an open query, positioned on the first row. Field types follow
// the values (text, 64-bit integer, money for NUMERIC, float, Boolean, date-time, bytes); a column
// that is NULL in every row is text. `definitions`, when given, fixes the fields instead (from
// table metadata), matched to the query's columns by name.
std::unique_ptr<IDS> DataSetFromQuery(TDbQuery& query, const std::vector<TFieldDef>* definitions = nullptr);

// The value of a result column as a data-set field holds it.
TFieldValue FieldValueOf(const TDbValue& value);

}  // namespace Framework
