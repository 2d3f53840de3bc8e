/*
 * Keeps a table of rows in memory with a cursor, editing, sorting, filtering and master-detail
 * links. FRows owns the rows in storage order, and FView lists pointers to the visible ones in
 * display order; the cursor is a position in FView. Edit and Append work on FBuffer, and Post
 * moves its values into a row, after which the view is adjusted or rebuilt. Observers are told
 * before and after the view changes, or once for a whole batch between BeginUpdate and EndUpdate.
 * A detail dataset observes its master and rebuilds its view when the master changes.
 */
#include "MemDataSet.h"

#include "DataSetObserver.h"
#include "DataSetStorage.h"

#include <AsciiText.h>
#include <AtomicFile.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace {

// Splits at semicolons, trims blanks and drops empty pieces: "A; B;;" gives A and B.
std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) result.emplace_back(name);
    start = end + 1;
  }
  return result;
}

// An empty key matches any text. The length test comes first, so a text shorter than the key
// cannot match on its own length.
bool StartsWithText(const std::string& text, const std::string& key, bool caseInsensitive) {
  if (key.size() > text.size()) return false;
  if (!caseInsensitive) return text.compare(0, key.size(), key) == 0;
  return CompareValues(text.substr(0, key.size()), key, true) == 0;
}

}  // namespace

// Keeps a detail dataset's visible rows in step with its master's current row.
class TMemDataSet::TMasterObserver : public IDataSetObserver {
public:
  explicit TMasterObserver(TMemDataSet& detail) : FDetail(detail) {}
  // A refresh discards the detail's unposted edit. The master's methods therefore call PostDetails
  // before they move the cursor or change rows.
  void RowsInserted(int, int) override { FDetail.RefreshView(); }
  void RowsRemoved(int, int) override { FDetail.RefreshView(); }
  void RowChanged(int) override { FDetail.RefreshView(); }
  void Reset() override { FDetail.RefreshView(); }
  void CursorMoved() override { FDetail.RefreshView(); }
  void DataSetDestroyed() override {
    // The link is cleared first, because the refresh would otherwise read the master that is being
    // destroyed. Without a master the detail shows all its rows, subject to its own filter.
    FDetail.FMaster = nullptr;
    FDetail.RefreshView();
  }

private:
  TMemDataSet& FDetail;
};

// ---- TRecord ----

const TFieldValue& TRecord::Value(int index) const { return FValues->at(std::size_t(index)); }

const TFieldValue& TRecord::Value(std::string_view fieldName) const {
  const int index = FOwner->FieldIndex(fieldName);
  if (index < 0) throw EDataSetError("Field '" + std::string(fieldName) + "' not found");
  return Value(index);
}

// ---- TField ----

const std::string& TField::FieldName() const { return FOwner->FFieldDefs[std::size_t(FIndex)].Name; }
TFieldType TField::DataType() const { return FOwner->FFieldDefs[std::size_t(FIndex)].DataType; }
int TField::Size() const { return FOwner->FFieldDefs[std::size_t(FIndex)].Size; }

// While an edit or insert is pending this is the value in the buffer, not the stored one.
const TFieldValue& TField::Value() const { return FOwner->CurrentValues()[std::size_t(FIndex)]; }

int TField::AsInteger() const {
  const std::int64_t value = AsLargeInt();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw EDataSetError("Value of field '" + FieldName() + "' is out of the 32-bit integer range");
  return int(value);
}

// Converts and checks the new value before it touches the buffer, so a refused value leaves the
// old one in place. Outside edit and insert mode WritableValue throws before any conversion is
// tried.
void TField::SetValue(const TFieldValue& value) {
  TFieldValue& target = FOwner->WritableValue(FIndex);
  TFieldValue converted = ConvertValue(value, DataType());
  // Size counts characters, not bytes, and 0 means no limit. A null holds no string and passes
  // here; Required is checked in Post.
  if (const auto* text = std::get_if<std::string>(&converted); text && Size() > 0) {
    if (CharacterCount(*text) > std::size_t(Size()))
      throw EDataSetError("Value of field '" + FieldName() + "' is longer than " + std::to_string(Size()) +
                          " characters");
  }
  target = std::move(converted);
  // The handler gets a copy of the index, so it does not depend on this field still existing if an
  // observer closes the dataset.
  const int index = FIndex;
  FOwner->Notify([index](IDataSetObserver& o) { o.FieldChanged(index); });
}

// ---- TMemDataSet: structure ----

TMemDataSet::TMemDataSet() = default;

// Unlinks without SetMasterLink: that posts pending edits, and a refused post must not throw out
// of a destructor. A detail's pending edit is dropped when its master goes (its view refreshes).
TMemDataSet::~TMemDataSet() {
  if (FMaster) {
    FMaster->RemoveObserver(FMasterObserver.get());
    std::erase(FMaster->FDetails, this);
    FMaster = nullptr;
  }
  // Iterates over a copy, since observers may unregister while they are told. Notify is not used
  // because it stays silent during a batch, and observers must hear of the destruction in any
  // case.
  const auto observers = FObservers;
  for (IDataSetObserver* observer : observers) observer->DataSetDestroyed();
}

void TMemDataSet::AddFieldDef(std::string name, TFieldType type, int size, bool required) {
  if (Active()) throw EDataSetError("Cannot change the fields of an open dataset");
  FFieldDefs.push_back({std::move(name), type, size, required});
}

void TMemDataSet::ClearFieldDefs() {
  if (Active()) throw EDataSetError("Cannot change the fields of an open dataset");
  FFieldDefs.clear();
}

// Opens the dataset empty with the current field definitions. Definitions are checked before
// anything changes, so a failure leaves an already open dataset with its rows; success discards
// them.
void TMemDataSet::CreateDataSet() {
  if (FFieldDefs.empty()) throw EDataSetError("A dataset needs at least one field");
  for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
    const TFieldDef& def = FFieldDefs[i];
    if (def.Name.empty()) throw EDataSetError("A field needs a name");
    if (def.Size < 0) throw EDataSetError("Field '" + def.Name + "' has a negative size");
    for (std::size_t j = 0; j < i; ++j)
      if (SameTextAscii(FFieldDefs[j].Name, def.Name)) throw EDataSetError("Duplicate field name '" + def.Name + "'");
  }
  // These two calls complement each other: inside a batch BeforeChange announces the first change
  // and Notify is silent, outside a batch it is the reverse. Both must come before the rows are
  // touched.
  BeforeChange();
  Notify([](IDataSetObserver& o) { o.AboutToReset(); });
  FFields.clear();
  for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
    FFields.push_back(std::unique_ptr<TField>(new TField(*this, int(i))));
  // One null per field, returned by CurrentValues when there is no current row, so fields of an
  // empty dataset read as null.
  FNullRow.assign(FFieldDefs.size(), std::monostate{});
  FRows.clear();
  FBuffer.clear();
  // The state must be set before BuildView, which returns an empty view for a closed dataset.
  FState = TDataSetState::Browse;
  FView = BuildView();
  MoveTo(0);
  Notify([](IDataSetObserver& o) { o.Reset(); });
  NotifyCursor();
}

// A pending edit is dropped, not posted. The field definitions stay, so CreateDataSet can open the
// dataset again.
void TMemDataSet::Close() {
  if (!Active()) return;
  BeforeChange();
  Notify([](IDataSetObserver& o) { o.AboutToReset(); });
  FRows.clear();
  FView.clear();
  FFields.clear();
  FBuffer.clear();
  FState = TDataSetState::Inactive;
  MoveTo(0);
  Notify([](IDataSetObserver& o) { o.Reset(); });
  NotifyCursor();
}

TField& TMemDataSet::Fields(int index) {
  CheckActive();
  return *FFields.at(std::size_t(index));
}

const TField& TMemDataSet::Fields(int index) const {
  CheckActive();
  return *FFields.at(std::size_t(index));
}

// Searches the definitions, not the field objects, so it also works while the dataset is closed.
int TMemDataSet::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
    if (SameTextAscii(FFieldDefs[i].Name, name)) return int(i);
  return -1;
}

TField* TMemDataSet::FindField(std::string_view name) {
  const int index = FieldIndex(name);
  return (index < 0 || !Active()) ? nullptr : FFields[std::size_t(index)].get();
}

TField& TMemDataSet::FieldByName(std::string_view name) {
  if (TField* field = FindField(name)) return *field;
  // FindField also returns null for a closed dataset; this check gives that case its own message
  // before the field is reported as missing.
  CheckActive();
  throw EDataSetError("Field '" + std::string(name) + "' not found");
}

const TField& TMemDataSet::FieldByName(std::string_view name) const {
  return const_cast<TMemDataSet*>(this)->FieldByName(name);
}

std::vector<int> TMemDataSet::FieldIndexes(std::string_view names) const {
  std::vector<int> indexes;
  for (const std::string& name : SplitNames(names)) {
    const int index = FieldIndex(name);
    if (index < 0) throw EDataSetError("Field '" + name + "' not found");
    indexes.push_back(index);
  }
  return indexes;
}

void TMemDataSet::CheckActive() const {
  if (!Active()) throw EDataSetError("Cannot perform this operation on a closed dataset");
}

// Returns the pending buffer, the row at the cursor, or the row of nulls, in that order. The
// result refers to storage inside the dataset, so do not keep it across a post, a cancel or a
// change of rows.
const std::vector<TFieldValue>& TMemDataSet::CurrentValues() const {
  CheckActive();
  if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) return FBuffer;
  if (FCursor >= 0 && FCursor < int(FView.size())) return FView[std::size_t(FCursor)]->Values;
  return FNullRow;
}

TFieldValue& TMemDataSet::WritableValue(int index) {
  if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
    throw EDataSetError("Dataset not in edit or insert mode");
  return FBuffer.at(std::size_t(index));
}

// ---- cursor ----

int TMemDataSet::RecNo() const {
  if (FState == TDataSetState::Insert || FCursor < 0) return 0;
  return FCursor + 1;
}

// Clamps the position into the view and clears both end flags; with an empty view the cursor is -1
// and both flags are set. With three rows, position 5 ends at 2. It tells no observer, so callers
// send the cursor notification themselves.
void TMemDataSet::MoveTo(int position) {
  const int count = int(FView.size());
  FCursor = count == 0 ? -1 : std::clamp(position, 0, count - 1);
  FBof = count == 0;
  FEof = count == 0;
}

void TMemDataSet::SetRecNo(int recNo) {
  // Posting can add a row or filter one out, so it has to happen before the number is checked
  // against the count.
  CheckBrowseMode();
  if (recNo < 1 || recNo > RecordCount())
    throw EDataSetError("Record number " + std::to_string(recNo) + " is out of range");
  MoveTo(recNo - 1);
  NotifyCursor();
}

void TMemDataSet::First() {
  CheckBrowseMode();
  MoveTo(0);
  // Set after MoveTo, which clears it. Last does the same with FEof.
  FBof = true;
  NotifyCursor();
}

void TMemDataSet::Last() {
  CheckBrowseMode();
  MoveTo(RecordCount() - 1);
  FEof = true;
  NotifyCursor();
}

void TMemDataSet::Next() {
  CheckBrowseMode();
  if (FCursor + 1 < RecordCount()) {
    MoveTo(FCursor + 1);
    NotifyCursor();
  } else {
    // The cursor stays on the last row and observers hear nothing. A loop that runs until the end
    // flag is set thus handles the last row once before it stops.
    FEof = true;
  }
}

void TMemDataSet::Prior() {
  CheckBrowseMode();
  if (FCursor > 0) {
    MoveTo(FCursor - 1);
    NotifyCursor();
  } else {
    FBof = true;
  }
}

// The row's Id, not its position, so it still finds the row after sorting or filtering. 0 stands
// for no row.
std::uint64_t TMemDataSet::Bookmark() const {
  if (FCursor < 0 || FCursor >= RecordCount()) return 0;
  return FView[std::size_t(FCursor)]->Id;
}

// Searches the visible rows only. When the row is deleted or filtered out it returns false and
// leaves the cursor where it is.
bool TMemDataSet::GotoBookmark(std::uint64_t bookmark) {
  CheckBrowseMode();
  for (std::size_t i = 0; i < FView.size(); ++i)
    if (FView[i]->Id == bookmark) {
      MoveTo(int(i));
      NotifyCursor();
      return true;
    }
  return false;
}

bool TMemDataSet::Locate(std::string_view keyFields, const std::vector<TFieldValue>& values, TLocateOptions options) {
  CheckBrowseMode();
  const std::vector<int> indexes = FieldIndexes(keyFields);
  if (indexes.size() != values.size())
    throw EDataSetError("Locate needs one value per key field");
  std::vector<TFieldValue> keys;
  // CompareValues treats different alternatives as unequal, so each key is first converted to the
  // type of its field: the text "7" finds the number 7 in an Integer field.
  for (std::size_t k = 0; k < indexes.size(); ++k)
    keys.push_back(ConvertValue(values[k], FFieldDefs[std::size_t(indexes[k])].DataType));
  for (std::size_t i = 0; i < FView.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < indexes.size() && match; ++k) {
      const TFieldValue& value = FView[i]->Values[std::size_t(indexes[k])];
      const auto* text = std::get_if<std::string>(&value);
      const auto* key = std::get_if<std::string>(&keys[k]);
      // A partial match applies to texts only; other types, and a null on either side, need
      // equality. Two nulls are equal.
      if (text && key && options.PartialKey)
        match = StartsWithText(*text, *key, options.CaseInsensitive);
      else
        match = CompareValues(value, keys[k], options.CaseInsensitive) == 0;
    }
    if (match) {
      MoveTo(int(i));
      NotifyCursor();
      return true;
    }
  }
  return false;
}

// ---- editing ----

void TMemDataSet::CheckBrowseMode() {
  CheckActive();
  PostDetails();
  if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) Post();
}

// A detail's edit would be dropped when its rows are refreshed for the master's new row: post it
// while the master is still where it was. A refusal stops the master's change before it starts.
void TMemDataSet::PostDetails() {
  for (TMemDataSet* detail : FDetails)
    if (detail->FState == TDataSetState::Edit || detail->FState == TDataSetState::Insert) detail->Post();
}

// Prepares a buffer of nulls; no row exists in FRows until Post. For a detail, the link fields are
// filled from the master's current values, so the new row belongs to that master row.
void TMemDataSet::Append() {
  CheckBrowseMode();
  FBuffer.assign(FFieldDefs.size(), std::monostate{});
  if (FMaster && FMaster->Active()) {
    const std::vector<TFieldValue>& master = FMaster->CurrentValues();
    for (std::size_t k = 0; k < FDetailFields.size(); ++k) {
      const int detail = FieldIndex(FDetailFields[k]);
      const int source = FMaster->FieldIndex(FMasterFields[k]);
      if (detail >= 0 && source >= 0)
        FBuffer[std::size_t(detail)] = ConvertValue(master[std::size_t(source)], FFieldDefs[std::size_t(detail)].DataType);
    }
  }
  // 0 makes Post add the row at the end of storage. Insert overwrites this after the call.
  FInsertBefore = 0;
  FState = TDataSetState::Insert;
  NotifyCursor();
}

void TMemDataSet::Insert() {
  CheckBrowseMode();
  // Taken after the pending edit is posted, because that can move the cursor. With no current row
  // it is 0, and the insertion becomes an append.
  const std::uint64_t before = Bookmark();
  Append();
  FInsertBefore = before;
}

void TMemDataSet::Edit() {
  CheckActive();
  if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) return;
  if (IsEmpty()) {
    Append();
    return;
  }
  // Edits go to a copy, so the stored row keeps its values until Post and Cancel only has to drop
  // the buffer.
  FBuffer = FView[std::size_t(FCursor)]->Values;
  FState = TDataSetState::Edit;
  NotifyCursor();
}

// Does nothing in browse mode, so callers use it without testing the state. Starting an insert
// does not move the cursor, so there is no position to restore.
void TMemDataSet::Cancel() {
  if (FState != TDataSetState::Edit && FState != TDataSetState::Insert) return;
  FBuffer.clear();
  FState = TDataSetState::Browse;
  NotifyCursor();
}

void TMemDataSet::Post() {
  CheckActive();
  if (FState != TDataSetState::Edit && FState != TDataSetState::Insert) return;
  // Comes before the check for required fields, so values an observer fills in here are checked
  // too. A refusal below throws with the edit still pending, and the user can correct it.
  Notify([](IDataSetObserver& o) { o.BeforePost(); });
  PostDetails();
  for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
    if (FFieldDefs[i].Required && IsNullValue(FBuffer[i]))
      throw EDataSetError("Field '" + FFieldDefs[i].Name + "' must have a value");
  BeforeChange();

  if (FState == TDataSetState::Insert) {
    auto row = std::make_unique<TRow>(TRow{FNextId++, std::move(FBuffer)});
    // Ownership moves into FRows below; this pointer finds the row in the view afterwards.
    TRow* added = row.get();
    auto at = FRows.end();
    // Stays at the end when there is no target row or when that row has been deleted since.
    if (FInsertBefore != 0)
      at = std::find_if(FRows.begin(), FRows.end(), [&](const auto& r) { return r->Id == FInsertBefore; });
    const bool plain = ViewIsPlain();
    // Calculated before the insertion, which invalidates the iterator.
    const auto storageIndex = at - FRows.begin();
    FRows.insert(at, std::move(row));
    FState = TDataSetState::Browse;
    FBuffer.clear();
    if (plain) {
      // The visible rows are the stored rows: the new one shows at its storage position.
      const int position = int(storageIndex);
      Notify([&](IDataSetObserver& o) { o.RowsAboutToBeInserted(position, position); });
      FView.insert(FView.begin() + storageIndex, added);
      MoveTo(position);
      Notify([&](IDataSetObserver& o) { o.RowsInserted(position, position); });
    } else {
      // With a sort, filter or master the position follows from the rebuilt view, not from
      // storage. The new view is kept aside until observers have been told where the row will
      // appear.
      std::vector<TRow*> view = BuildView();
      const auto found = std::find(view.begin(), view.end(), added);
      if (found == view.end()) {
        FView = std::move(view);  // filtered out: nothing visible changed
        MoveTo(FCursor);
      } else {
        const int position = int(found - view.begin());
        Notify([&](IDataSetObserver& o) { o.RowsAboutToBeInserted(position, position); });
        FView = std::move(view);
        MoveTo(position);
        Notify([&](IDataSetObserver& o) { o.RowsInserted(position, position); });
      }
    }
    NotifyCursor();
    return;
  }

  TRow* row = FView[std::size_t(FCursor)];
  // The new values must be in the row while the view is built, since sorting and filtering look at
  // them.
  std::swap(row->Values, FBuffer);  // FBuffer now holds the old values
  std::vector<TRow*> view = ViewIsPlain() ? FView : BuildView();
  FState = TDataSetState::Browse;
  // If the edit changed neither the order nor the visibility of rows, observers get one row change
  // instead of a full reset.
  if (view == FView) {
    FBuffer.clear();
    const int position = FCursor;
    Notify([&](IDataSetObserver& o) { o.RowChanged(position); });
  } else {
    // The row moved or left the view: observers see the old state until they are told of the reset.
    std::swap(row->Values, FBuffer);
    Notify([](IDataSetObserver& o) { o.AboutToReset(); });
    std::swap(row->Values, FBuffer);
    FBuffer.clear();
    FView = std::move(view);
    const auto found = std::find(FView.begin(), FView.end(), row);
    // The cursor follows the row to its new position. If the row is no longer visible the cursor
    // keeps its position, clamped: at the last of three rows, index 2 becomes 1.
    MoveTo(found == FView.end() ? FCursor : int(found - FView.begin()));
    Notify([](IDataSetObserver& o) { o.Reset(); });
  }
  NotifyCursor();
}

// In insert mode this only abandons the new row. In edit mode the changes are dropped and the
// stored row is deleted.
void TMemDataSet::Delete() {
  CheckActive();
  if (FState == TDataSetState::Insert) {
    Cancel();
    return;
  }
  Cancel();
  if (IsEmpty()) throw EDataSetError("Cannot delete from an empty dataset");
  PostDetails();
  BeforeChange();
  const int position = FCursor;
  TRow* row = FView[std::size_t(position)];
  Notify([&](IDataSetObserver& o) { o.RowsAboutToBeRemoved(position, position); });
  // The view gives up its pointer before FRows destroys the row.
  FView.erase(FView.begin() + position);
  FRows.erase(std::find_if(FRows.begin(), FRows.end(), [&](const auto& r) { return r.get() == row; }));
  // The row after the deleted one moves up into this position; after deleting the last row the
  // cursor goes to the new last one.
  MoveTo(position);
  Notify([&](IDataSetObserver& o) { o.RowsRemoved(position, position); });
  NotifyCursor();
}

// Values are matched to fields by position. Surplus values are ignored, and fields without a value
// keep what Append gave them.
void TMemDataSet::AppendRecord(const std::vector<TFieldValue>& values) {
  // Stands outside the try: if an earlier edit cannot be posted, that edit stays pending instead
  // of being cancelled.
  Append();
  try {
    for (std::size_t i = 0; i < values.size() && i < FFields.size(); ++i) FFields[i]->SetValue(values[i]);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

// Removes the stored rows as well as the visible ones, including those hidden by a filter. The
// fields stay and the dataset remains open.
void TMemDataSet::EmptyDataSet() {
  CheckActive();
  Cancel();
  PostDetails();
  BeforeChange();
  Notify([](IDataSetObserver& o) { o.AboutToReset(); });
  FRows.clear();
  FView.clear();
  MoveTo(0);
  Notify([](IDataSetObserver& o) { o.Reset(); });
  NotifyCursor();
}

// ---- visible order ----

bool TMemDataSet::Accepts(const TRow& row) const {
  if (FMaster) {
    if (!FMaster->Active() || FMaster->IsEmpty()) return false;
    // While the master is being edited these are its buffered values, so a refresh at that time
    // matches against the pending key.
    const std::vector<TFieldValue>& master = FMaster->CurrentValues();
    for (std::size_t k = 0; k < FDetailFields.size(); ++k) {
      const int detail = FieldIndex(FDetailFields[k]);
      const int source = FMaster->FieldIndex(FMasterFields[k]);
      if (detail < 0 || source < 0) return false;
      const TFieldValue key = ConvertValue(master[std::size_t(source)], FFieldDefs[std::size_t(detail)].DataType);
      if (CompareValues(row.Values[std::size_t(detail)], key, false) != 0) return false;
    }
  }
  if (FFiltered && FFilter) return FFilter(TRecord(*this, row.Values));
  return true;
}

bool TMemDataSet::ViewIsPlain() const { return FSort.empty() && !FMaster && !(FFiltered && FFilter); }

// Computes the view without changing the dataset, so callers can compare it with FView or announce
// the change before they install it.
std::vector<TMemDataSet::TRow*> TMemDataSet::BuildView() const {
  std::vector<TRow*> view;
  if (!Active()) return view;
  view.reserve(FRows.size());
  for (const auto& row : FRows)
    if (Accepts(*row)) view.push_back(row.get());
  if (!FSort.empty()) {
    std::vector<std::pair<int, const TSortField*>> keys;
    for (const TSortField& field : FSort) {
      const int index = FieldIndex(field.Name);
      if (index < 0) throw EDataSetError("Field '" + field.Name + "' not found");
      keys.emplace_back(index, &field);
    }
    // The sort is stable, so rows with equal keys keep their storage order. Later keys count only
    // when the earlier ones are equal.
    std::stable_sort(view.begin(), view.end(), [&](const TRow* a, const TRow* b) {
      for (const auto& [index, field] : keys) {
        int c = CompareValues(a->Values[std::size_t(index)], b->Values[std::size_t(index)], field->CaseInsensitive);
        if (field->Descending) c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    });
  }
  return view;
}

// Rebuilds the view and puts the cursor back on the same row by its Id, or on the first row if
// that one is gone. A pending edit is lost, so callers that want to keep it must post it first.
void TMemDataSet::RefreshView() {
  if (!Active()) return;
  Cancel();
  const std::uint64_t current = Bookmark();
  // Built before observers are told, so an exception from the filter or a missing sort field does
  // not leave them waiting for a reset.
  std::vector<TRow*> view = BuildView();
  BeforeChange();
  Notify([](IDataSetObserver& o) { o.AboutToReset(); });
  FView = std::move(view);
  const auto found = std::find_if(FView.begin(), FView.end(), [&](const TRow* r) { return r->Id == current; });
  MoveTo(found == FView.end() ? 0 : int(found - FView.begin()));
  Notify([](IDataSetObserver& o) { o.Reset(); });
  NotifyCursor();
}

void TMemDataSet::SetSort(std::vector<TSortField> fields) {
  if (Active()) {
    // On an open dataset unknown names are refused before the pending edit is posted or the old
    // sort is replaced. On a closed one they come to light when the view is built.
    for (const TSortField& field : fields)
      if (FieldIndex(field.Name) < 0) throw EDataSetError("Field '" + field.Name + "' not found");
    CheckBrowseMode();
  }
  FSort = std::move(fields);
  RefreshView();
}

void TMemDataSet::SetIndexFieldNames(std::string_view names) {
  std::vector<TSortField> fields;
  for (std::string& name : SplitNames(names)) fields.push_back({std::move(name)});
  SetSort(std::move(fields));
}

std::string TMemDataSet::IndexFieldNames() const {
  std::string names;
  for (const TSortField& field : FSort) names += (names.empty() ? "" : ";") + field.Name;
  return names;
}

void TMemDataSet::SetFilter(std::function<bool(const TRecord&)> filter) {
  // Posts under the old filter, because the refresh below would discard the edit.
  if (Active()) CheckBrowseMode();
  FFilter = std::move(filter);
  if (FFiltered) RefreshView();
}

void TMemDataSet::SetFiltered(bool filtered) {
  if (filtered == FFiltered) return;
  if (Active()) CheckBrowseMode();
  FFiltered = filtered;
  RefreshView();
}

// Links this dataset as a detail, or unlinks it when master is null. The two name lists pair up by
// position, so "Id" with "OrderId" shows the rows whose OrderId equals the master's Id. Whether
// the fields exist is not checked here.
void TMemDataSet::SetMasterLink(TMemDataSet* master, std::string_view masterFields, std::string_view detailFields) {
  if (master == this) throw EDataSetError("A dataset cannot be its own master");
  std::vector<std::string> masterNames = SplitNames(masterFields);
  std::vector<std::string> detailNames = SplitNames(detailFields);
  if (master && (masterNames.empty() || masterNames.size() != detailNames.size()))
    throw EDataSetError("A master link needs as many detail fields as master fields");
  // Posts while the old link still holds; a refusal leaves that link unchanged.
  if (Active()) CheckBrowseMode();
  if (FMaster) {
    FMaster->RemoveObserver(FMasterObserver.get());
    std::erase(FMaster->FDetails, this);
  }
  FMaster = master;
  FMasterFields = std::move(masterNames);
  FDetailFields = std::move(detailNames);
  if (FMaster) {
    if (!FMasterObserver) FMasterObserver = std::make_unique<TMasterObserver>(*this);
    // Both registrations are needed: the observer refreshes this view after the master changes,
    // and FDetails lets the master post this dataset's edits beforehand. Unlinking has to undo
    // both.
    FMaster->AddObserver(FMasterObserver.get());
    FMaster->FDetails.push_back(this);
  }
  RefreshView();
}

TRecord TMemDataSet::Row(int position) const {
  CheckActive();
  return TRecord(*this, FView.at(std::size_t(position))->Values);
}

TRecord TMemDataSet::CurrentRecord() const { return TRecord(*this, CurrentValues()); }

// ---- observers ----

void TMemDataSet::AddObserver(IDataSetObserver* observer) {
  if (observer && std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end())
    FObservers.push_back(observer);
}

void TMemDataSet::RemoveObserver(IDataSetObserver* observer) {
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

// Calls observers from a copy of the list, so they may register or unregister in a handler; the
// lookup skips those removed meanwhile. During a batch nothing is sent, BeforePost and
// FieldChanged included.
template <class F> void TMemDataSet::Notify(F&& call) {
  if (Updating()) return;
  const auto observers = FObservers;
  for (IDataSetObserver* observer : observers)
    if (std::find(FObservers.begin(), FObservers.end(), observer) != FObservers.end()) call(*observer);
}

void TMemDataSet::BeforeChange() {
  if (!Updating() || FBatchChanged) return;
  // Set before the calls, so a further change made by a handler does not announce the reset again.
  FBatchChanged = true;
  const auto observers = FObservers;
  for (IDataSetObserver* observer : observers) observer->AboutToReset();
}

void TMemDataSet::NotifyCursor() {
  if (Updating())
    FBatchMoved = true;
  else
    Notify([](IDataSetObserver& o) { o.CursorMoved(); });
}

void TMemDataSet::BeginUpdate() { ++FUpdateCount; }

void TMemDataSet::EndUpdate() {
  // Batches nest: after two BeginUpdate calls, only the second EndUpdate sends anything. A call
  // without a matching BeginUpdate is ignored.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  // The flags are cleared before observers run, so a handler that opens its own batch starts with
  // clean ones.
  const bool changed = std::exchange(FBatchChanged, false);
  const bool moved = std::exchange(FBatchMoved, false);
  if (changed) Notify([](IDataSetObserver& o) { o.Reset(); });
  if (changed || moved) Notify([](IDataSetObserver& o) { o.CursorMoved(); });
}

// ---- copying and storage ----

void TMemDataSet::CopyStructureFrom(const TMemDataSet& source) {
  Close();
  FFieldDefs = source.FFieldDefs;
}

void TMemDataSet::AppendRowsFrom(const TMemDataSet& source, bool allRows) {
  CheckBrowseMode();
  source.CheckActive();
  std::vector<std::pair<int, int>> map;  // source index -> own index
  // Fields are paired by name. Source fields without a counterpart are skipped, and own fields
  // without one keep what Append gave them.
  for (std::size_t i = 0; i < source.FFieldDefs.size(); ++i) {
    const int own = FieldIndex(source.FFieldDefs[i].Name);
    if (own >= 0) map.emplace_back(int(i), own);
  }
  // Collected before the first append, so a dataset can be appended to itself and each row is
  // copied once. The pointers stay valid while FRows grows, since it holds the rows through owning
  // pointers.
  std::vector<const TRow*> rows;
  if (allRows)
    for (const auto& row : source.FRows) rows.push_back(row.get());
  else
    rows.assign(source.FView.begin(), source.FView.end());
  BeginUpdate();
  try {
    for (const TRow* row : rows) {
      Append();
      for (const auto& [from, to] : map) FFields[std::size_t(to)]->SetValue(row->Values[std::size_t(from)]);
      Post();
    }
  } catch (...) {
    // Only the row that failed is dropped; rows already posted stay. The batch must still be
    // closed, or observers would hear nothing more.
    Cancel();
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Writes stored rows, so values of a pending edit are not included.
void TMemDataSet::SaveToStream(std::ostream& out, bool visibleOnly) const {
  CheckActive();
  std::vector<const std::vector<TFieldValue>*> rows;
  if (visibleOnly)
    for (const TRow* row : FView) rows.push_back(&row->Values);
  else
    for (const auto& row : FRows) rows.push_back(&row->Values);
  WriteDataSetImage(out, FFieldDefs, rows);
}

void TMemDataSet::LoadFromStream(std::istream& in) {
  // Read completely before anything changes: damaged or foreign data throws here and leaves the
  // dataset as it was.
  TDataSetImage image = ReadDataSetImage(in);
  Cancel();
  BeforeChange();
  Notify([](IDataSetObserver& o) { o.AboutToReset(); });
  FFieldDefs = std::move(image.FieldDefs);
  FFields.clear();
  for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
    FFields.push_back(std::unique_ptr<TField>(new TField(*this, int(i))));
  FNullRow.assign(FFieldDefs.size(), std::monostate{});
  FRows.clear();
  // Loaded rows get new Ids, so bookmarks taken before the load do not match them.
  for (auto& values : image.Rows) FRows.push_back(std::make_unique<TRow>(TRow{FNextId++, std::move(values)}));
  FState = TDataSetState::Browse;
  FView = BuildView();
  MoveTo(0);
  Notify([](IDataSetObserver& o) { o.Reset(); });
  NotifyCursor();
}

// The whole image is built before the file is touched: a save that fails part way (a value too
// large for the format, a full disk) leaves the previous file as it was.
void TMemDataSet::SaveToFile(const std::string& path, bool visibleOnly) const {
  std::ostringstream image(std::ios::binary);
  SaveToStream(image, visibleOnly);
  // An empty result means success; otherwise it holds the reason for the message.
  const std::string why = WriteFileAtomically(path, image.view());
  if (!why.empty()) throw EDataSetError("Cannot write the file '" + path + "': " + why);
}

void TMemDataSet::LoadFromFile(const std::string& path) {
  // Binary mode keeps the platform from translating line-end bytes, which would corrupt the image.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EDataSetError("Cannot open the file '" + path + "'");
  LoadFromStream(in);
}
