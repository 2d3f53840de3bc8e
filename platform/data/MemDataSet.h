#pragma once

#include "FieldValue.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class IDataSetObserver;
class TMemDataSet;

// A dataset refused an operation: unknown field, wrong state, text too long, required value missing.
class EDataSetError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// Read access to one stored row, by field index or name. Valid until the dataset changes.
class TRecord {
public:
  const TFieldValue& Value(int index) const;
  const TFieldValue& Value(std::string_view fieldName) const;
  bool IsNull(std::string_view fieldName) const { return IsNullValue(Value(fieldName)); }
  std::string AsString(std::string_view fieldName) const { return ValueAsString(Value(fieldName)); }
  std::int64_t AsLargeInt(std::string_view fieldName) const { return ValueAsLargeInt(Value(fieldName)); }
  Currency AsCurrency(std::string_view fieldName) const { return ValueAsCurrency(Value(fieldName)); }
  double AsFloat(std::string_view fieldName) const { return ValueAsFloat(Value(fieldName)); }
  bool AsBoolean(std::string_view fieldName) const { return ValueAsBoolean(Value(fieldName)); }
  TDateTime AsDateTime(std::string_view fieldName) const { return ValueAsDateTime(Value(fieldName)); }

private:
  friend class TMemDataSet;
  TRecord(const TMemDataSet& owner, const std::vector<TFieldValue>& values) : FOwner(&owner), FValues(&values) {}
  const TMemDataSet* FOwner;
  const std::vector<TFieldValue>* FValues;
};

// One column of an open dataset, reading and writing the row under the cursor (its edit buffer while
// the dataset edits or inserts). Setters need the Edit or Insert state and convert the value to the
// field's type; a text longer than a String field's Size raises EDataSetError, never truncates.
class TField {
public:
  const std::string& FieldName() const;
  TFieldType DataType() const;
  int Size() const;
  int Index() const { return FIndex; }

  // Presentation, used by models: caption (the name when empty), number formats such as "0.000"
  // (decimals after the "." count; "," groups thousands), visibility and read-only flag.
  std::string DisplayLabel;
  std::string DisplayFormat;
  std::string EditFormat;
  bool Visible = true;
  bool ReadOnly = false;

  const TFieldValue& Value() const;
  bool IsNull() const { return IsNullValue(Value()); }
  std::string AsString() const { return ValueAsString(Value()); }
  int AsInteger() const;
  std::int64_t AsLargeInt() const { return ValueAsLargeInt(Value()); }
  Currency AsCurrency() const { return ValueAsCurrency(Value()); }
  double AsFloat() const { return ValueAsFloat(Value()); }
  bool AsBoolean() const { return ValueAsBoolean(Value()); }
  TDateTime AsDateTime() const { return ValueAsDateTime(Value()); }
  TBytes AsBytes() const { return ValueAsBytes(Value()); }

  void SetValue(const TFieldValue& value);
  void SetAsString(std::string_view value) { SetValue(std::string(value)); }
  void SetAsInteger(int value) { SetValue(std::int64_t(value)); }
  void SetAsLargeInt(std::int64_t value) { SetValue(value); }
  void SetAsCurrency(Currency value) { SetValue(value); }
  void SetAsFloat(double value) { SetValue(value); }
  void SetAsBoolean(bool value) { SetValue(value); }
  void SetAsDateTime(TDateTime value) { SetValue(value); }
  void SetAsBytes(TBytes value) { SetValue(std::move(value)); }
  void Clear() { SetValue(std::monostate{}); }

private:
  friend class TMemDataSet;
  TField(TMemDataSet& owner, int index) : FOwner(&owner), FIndex(index) {}
  TMemDataSet* FOwner;
  int FIndex;
};

// One sort key: nulls first ascending, last descending; texts by bytes unless CaseInsensitive
// (ASCII letters only).
struct TSortField {
  std::string Name;
  bool Descending = false;
  bool CaseInsensitive = false;
};

struct TLocateOptions {
  bool CaseInsensitive = false;
  bool PartialKey = false;  // a text matches when it starts with the key
};

// An in-memory table: typed nullable fields, rows in the order they were added, a cursor, and a
// visible order made of an optional master link, filter and sort over those rows.
//
// Define fields with AddFieldDef, then CreateDataSet. Record numbers (RecNo) are 1-based positions in
// the visible order; bookmarks identify a row for its whole life. Moving the cursor while editing
// posts the edit first. Not thread-safe: one thread owns a dataset.
class TMemDataSet {
public:
  TMemDataSet();
  ~TMemDataSet();
  TMemDataSet(const TMemDataSet&) = delete;
  TMemDataSet& operator=(const TMemDataSet&) = delete;

  // Structure. Field definitions can change only while the dataset is inactive.
  const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }
  void AddFieldDef(std::string name, TFieldType type, int size = 0, bool required = false);
  void ClearFieldDefs();
  // Opens the dataset empty with the defined fields. Throws EDataSetError for no fields, a duplicate
  // name or a negative size.
  void CreateDataSet();
  // Drops all rows and fields' presentation; the definitions stay.
  void Close();
  bool Active() const { return FState != TDataSetState::Inactive; }
  TDataSetState State() const { return FState; }

  int FieldCount() const { return int(FFields.size()); }
  TField& Fields(int index);
  const TField& Fields(int index) const;
  // Throws EDataSetError "Field 'X' not found".
  TField& FieldByName(std::string_view name);
  const TField& FieldByName(std::string_view name) const;
  TField* FindField(std::string_view name);
  int FieldIndex(std::string_view name) const;  // -1 when there is none

  // Cursor over the visible rows.
  int RecordCount() const { return int(FView.size()); }
  bool IsEmpty() const { return FView.empty(); }
  int RecNo() const;  // 0 when empty or inserting a new row
  void SetRecNo(int recNo);
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  std::uint64_t Bookmark() const;  // 0 when there is no current row
  bool GotoBookmark(std::uint64_t bookmark);
  // Moves to the first visible row whose fields ("A;B") equal the values; false leaves the cursor.
  bool Locate(std::string_view keyFields, const std::vector<TFieldValue>& values, TLocateOptions options = {});

  // Editing. Append adds the new row after all others, Insert before the current row (in storage
  // order). Post checks required fields; Cancel drops the pending changes. Delete removes the
  // current row and moves to the one after it.
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Appends and posts one row; values in field order, missing ones null.
  void AppendRecord(const std::vector<TFieldValue>& values);
  void EmptyDataSet();

  // Visible order. Sorting is stable: equal keys keep the order the rows were added in.
  void SetSort(std::vector<TSortField> fields);
  const std::vector<TSortField>& Sort() const { return FSort; }
  // "A;B" sorts ascending by A then B; "" keeps the order rows were added in.
  void SetIndexFieldNames(std::string_view names);
  std::string IndexFieldNames() const;
  void SetFilter(std::function<bool(const TRecord&)> filter);
  void SetFiltered(bool filtered);
  bool Filtered() const { return FFiltered; }
  // Shows only rows whose detail fields equal the master's current row's master fields ("A;B");
  // rows appended here take those values. Before the master moves or changes, a detail's pending
  // edit is posted. The master may be destroyed first (then the link ends). nullptr ends the link.
  void SetMasterLink(TMemDataSet* master, std::string_view masterFields, std::string_view detailFields);
  TMemDataSet* MasterSource() const { return FMaster; }

  // The visible row at a 0-based position, without moving the cursor.
  TRecord Row(int position) const;
  // The row under the cursor as the fields read it (the edit buffer while editing).
  TRecord CurrentRecord() const;

  // Observers are not owned and must be removed before they are destroyed.
  void AddObserver(IDataSetObserver* observer);
  void RemoveObserver(IDataSetObserver* observer);
  // Nested batches: the changes of a batch are reported as one reset.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  // Copying. CopyStructureFrom closes this dataset and takes the source's field definitions.
  // AppendRowsFrom appends the source's visible rows (all rows when allRows), field by name, values
  // converted to this dataset's types; fields missing on either side are skipped.
  void CopyStructureFrom(const TMemDataSet& source);
  void AppendRowsFrom(const TMemDataSet& source, bool allRows = false);

  // The storage format of DataSetStorage.h. Saving writes every row in the order rows were added,
  // or only the visible rows in visible order when visibleOnly. Loading replaces structure and rows
  // and leaves the dataset open on its first row. Throws EDataSetError for a file in another format.
  // SaveToFile replaces the file atomically: after a failure the old file is left as it was.
  void SaveToStream(std::ostream& out, bool visibleOnly = false) const;
  void LoadFromStream(std::istream& in);
  void SaveToFile(const std::string& path, bool visibleOnly = false) const;
  void LoadFromFile(const std::string& path);

private:
  friend class TField;
  friend class TRecord;
  struct TRow {
    std::uint64_t Id;
    std::vector<TFieldValue> Values;
  };
  class TMasterObserver;

  void CheckActive() const;
  const std::vector<TFieldValue>& CurrentValues() const;
  TFieldValue& WritableValue(int index);
  void CheckBrowseMode();
  void PostDetails();
  std::vector<TRow*> BuildView() const;
  bool Accepts(const TRow& row) const;
  bool ViewIsPlain() const;
  void RefreshView();
  void MoveTo(int position);
  void NotifyCursor();
  void BeforeChange();
  template <class F> void Notify(F&& call);
  std::vector<int> FieldIndexes(std::string_view names) const;

  std::vector<TFieldDef> FFieldDefs;
  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<std::unique_ptr<TRow>> FRows;  // in the order rows were added
  std::vector<TRow*> FView;
  int FCursor = -1;
  bool FEof = true;
  bool FBof = true;
  TDataSetState FState = TDataSetState::Inactive;
  std::vector<TFieldValue> FBuffer;
  std::vector<TFieldValue> FNullRow;  // what fields read when there is no current row
  std::uint64_t FInsertBefore = 0;  // bookmark of the row an Insert goes before; 0 appends
  std::uint64_t FNextId = 1;

  std::vector<TSortField> FSort;
  std::function<bool(const TRecord&)> FFilter;
  bool FFiltered = false;
  TMemDataSet* FMaster = nullptr;
  std::vector<std::string> FMasterFields;
  std::vector<std::string> FDetailFields;
  std::unique_ptr<TMasterObserver> FMasterObserver;
  std::vector<TMemDataSet*> FDetails;  // datasets linked to this one as their master

  std::vector<IDataSetObserver*> FObservers;
  int FUpdateCount = 0;
  bool FBatchChanged = false;
  bool FBatchMoved = false;
};
