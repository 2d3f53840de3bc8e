/*
 * Turns an in-memory table's notifications into the three data-set events and fills such tables
 * from query results. TDS observes its own FDataSet, so a change made directly through DataSet()
 * raises the same events as one made through the wrapper. DataSetFromQuery reads all rows first,
 * converting values with FieldValueOf and settling column types with TypeOf, then defines the
 * fields and loads the rows. The two mappings have to agree, since a value must fit the type its
 * column was given.
 */
#include "Framework.DS.h"

#include <AsciiText.h>
#include <DataSetObserver.h>
#include <DbQuery.h>

#include <optional>

namespace Framework {
namespace {

class TDS : public IDS, private IDataSetObserver {
public:
  TDS() { FDataSet.AddObserver(this); }
  // Unhooks first: the handlers are declared after FDataSet and so are destroyed before it, and
  // nothing may call them then.
  ~TDS() override { FDataSet.RemoveObserver(this); }

  TMemDataSet& DataSet() override { return FDataSet; }
  const TMemDataSet& DataSet() const override { return FDataSet; }

  void SetOnStateChange(TStateChange handler) override { FOnStateChange = std::move(handler); }
  const TStateChange& OnStateChange() const override { return FOnStateChange; }
  void SetOnDataChange(TDataChange handler) override { FOnDataChange = std::move(handler); }
  const TDataChange& OnDataChange() const override { return FOnDataChange; }
  void SetOnUpdateData(TUpdateData handler) override { FOnUpdateData = std::move(handler); }
  const TUpdateData& OnUpdateData() const override { return FOnUpdateData; }

private:
  // Raises the state event only on a real change but the data event each time, state first.
  // FLastState is updated before the handler runs, so a handler that moves the cursor again does
  // not get the same change twice.
  void CursorMoved() override {
    const TDataSetState state = FDataSet.State();
    if (state != FLastState) {
      FLastState = state;
      if (FOnStateChange) FOnStateChange(state);
    }
    RowChanged(-1);
  }
  void RowChanged(int) override {
    if (FOnDataChange) FOnDataChange(nullptr);
  }
  void Reset() override { CursorMoved(); }
  void FieldChanged(int fieldIndex) override {
    if (FOnDataChange) FOnDataChange(&FDataSet.Fields(fieldIndex));
  }
  void BeforePost() override {
    if (FOnUpdateData) FOnUpdateData();
  }

  TMemDataSet FDataSet;
  TDataSetState FLastState = TDataSetState::Inactive;
  TStateChange FOnStateChange;
  TDataChange FOnDataChange;
  TUpdateData FOnUpdateData;
};

std::optional<TFieldType> TypeOf(const TDbValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<TFieldType> {
        using T = std::decay_t<decltype(v)>;
        // NULL says nothing about the type, so the caller goes on to the column's next row.
        if constexpr (std::is_same_v<T, std::monostate>) return std::nullopt;
        else if constexpr (std::is_same_v<T, std::int64_t>) return TFieldType::LargeInt;
        else if constexpr (std::is_same_v<T, double>) return TFieldType::Float;
        else if constexpr (std::is_same_v<T, bool>) return TFieldType::Boolean;
        else if constexpr (std::is_same_v<T, TDbDecimal>) return TFieldType::Currency;
        else if constexpr (std::is_same_v<T, TDate> || std::is_same_v<T, TDateTime> || std::is_same_v<T, TDateTimeOffset>)
          return TFieldType::DateTime;
        else if constexpr (std::is_same_v<T, TDbBlob>) return TFieldType::Blob;
        else return TFieldType::String;
      },
      value);
}

}  // namespace

std::unique_ptr<IDS> TMemDS::New() { return std::make_unique<TDS>(); }

// Types a field can hold pass through; others are reduced: a decimal to Currency, a date to the
// start of its day, an offset date-time to its local time without the offset.
TFieldValue FieldValueOf(const TDbValue& value) {
  return std::visit(
      [&](const auto& v) -> TFieldValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return std::monostate{};
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t> ||
                           std::is_same_v<T, double> || std::is_same_v<T, bool> || std::is_same_v<T, TDateTime>)
          return v;
        else if constexpr (std::is_same_v<T, TDbDecimal>) return DbConvert::ToCurrency(value, "value");
        else if constexpr (std::is_same_v<T, TDate>) return StartOfDay(v);
        else if constexpr (std::is_same_v<T, TDateTimeOffset>) return v.Local();
        else if constexpr (std::is_same_v<T, TDbBlob>) return TBytes(v.Bytes.begin(), v.Bytes.end());
        else return DbConvert::ToString(value, "value");
      },
      value);
}

std::unique_ptr<IDS> DataSetFromQuery(TDbQuery& query, const std::vector<TFieldDef>* definitions) {
  auto ds = std::make_unique<TDS>();
  TMemDataSet& data = ds->DataSet();
  const std::size_t columns = query.FieldCount();
  // Rows are held back because a type may show up late: a column reading NULL, NULL, 5 stays
  // undecided for two rows and becomes LargeInt at the third.
  std::vector<std::vector<TFieldValue>> rows;
  std::vector<std::optional<TFieldType>> types(columns);
  for (; !query.Eof(); query.Next()) {
    std::vector<TFieldValue>& row = rows.emplace_back();
    for (std::size_t i = 0; i < columns; ++i) {
      const TDbValue& value = query.Fields(i).Value();
      // The first value that is not NULL decides; later rows do not change it.
      if (!types[i]) types[i] = TypeOf(value);
      row.push_back(FieldValueOf(value));
    }
  }
  for (std::size_t i = 0; i < columns; ++i) {
    const std::string& name = query.Fields(i).FieldName();
    const TFieldDef* known = nullptr;
    // Matching ignores ASCII case; a column without a definition falls back to the type found in
    // its values.
    if (definitions)
      for (const TFieldDef& def : *definitions)
        if (SameTextAscii(def.Name, name)) known = &def;
    if (known) data.AddFieldDef(name, known->DataType, known->Size, known->Required);
    else data.AddFieldDef(name, types[i].value_or(TFieldType::String));
  }
  data.CreateDataSet();
  // No handler can be set yet, so loading the rows raises no event outside.
  data.BeginUpdate();
  for (const auto& row : rows) data.AppendRecord(row);
  data.EndUpdate();
  data.First();
  return ds;
}

}  // namespace Framework
