/*
 * Records what is done to the rows of an in-memory dataset by listening to its notifications, so
 * that the changes can be undone or passed on. BeforePost marks a store in progress, and the
 * CursorMoved that follows compares the row with what was kept at the start of the edit and adds
 * an entry; deletions are caught just before the row goes. Entries hold bookmarks and old values
 * only, so Changes visits the rows to read the present ones.
 */
#include "DataSetChangeLog.h"

#include "MemDataSet.h"

#include <algorithm>

TDataSetChangeLog::TDataSetChangeLog(TMemDataSet& dataSet) : FDataSet(&dataSet) {
  // Taken before the log starts to observe, so the cursor moves of this scan do not reach
  // CursorMoved.
  FHighest = HighestBookmark();
  FDataSet->AddObserver(this);
}

TDataSetChangeLog::~TDataSetChangeLog() {
  if (FDataSet) FDataSet->RemoveObserver(this);
}

std::uint64_t TDataSetChangeLog::HighestBookmark() {
  // Bookmarks grow with every row added, so the highest one marks where new rows begin.
  const std::uint64_t at = FDataSet->Bookmark();
  std::uint64_t highest = 0;
  for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) highest = std::max(highest, FDataSet->Bookmark());
  // A bookmark of 0 counts as no current row, so there is nothing to go back to.
  if (at) FDataSet->GotoBookmark(at);
  return highest;
}

std::vector<TFieldValue> TDataSetChangeLog::CurrentValues() const {
  std::vector<TFieldValue> values;
  const TRecord record = FDataSet->CurrentRecord();
  for (int i = 0; i < FDataSet->FieldCount(); ++i) values.push_back(record.Value(i));
  return values;
}

TDataSetChangeLog::TEntry* TDataSetChangeLog::Find(std::uint64_t bookmark) {
  const auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Bookmark == bookmark; });
  return it == FEntries.end() ? nullptr : &*it;
}

void TDataSetChangeLog::CursorMoved() {
  if (FSuspended) return;
  const TDataSetState state = FDataSet->State();
  if (state == TDataSetState::Edit) {
    // Only the first call of an edit takes the snapshot, as a later one could find fields already
    // changed.
    if (!FEditing) {
      FEditing = true;
      FEditBookmark = FDataSet->Bookmark();
      FEditOriginal = CurrentValues();
    }
    return;
  }
  if (state != TDataSetState::Browse) return;
  if (FPosting) {
    // After a post the cursor is on the row just stored.
    const std::uint64_t bookmark = FDataSet->Bookmark();
    // With FHighest at 7, a stored row with bookmark 8 is an insert. An edit is logged only if a
    // value differs, and the Find test keeps the first entry, so a second edit of a row leaves the
    // oldest original values in place.
    if (!FEditing && bookmark > FHighest && !Find(bookmark))
      FEntries.push_back({TKind::Insert, bookmark, {}});
    else if (FEditing && bookmark == FEditBookmark && !Find(bookmark) && CurrentValues() != FEditOriginal)
      FEntries.push_back({TKind::Edit, bookmark, FEditOriginal});
  }
  FPosting = false;
  FEditing = false;
}

void TDataSetChangeLog::BeforePost() {
  if (!FSuspended) FPosting = true;
}

void TDataSetChangeLog::RowsAboutToBeRemoved(int, int) {
  if (FSuspended || FDataSet->State() != TDataSetState::Browse) return;
  const std::uint64_t bookmark = FDataSet->Bookmark();
  if (TEntry* entry = Find(bookmark)) {
    if (entry->Kind == TKind::Insert) {
      FEntries.erase(FEntries.begin() + (entry - FEntries.data()));
      return;
    }
    // The delete takes over the values from before the first edit, because undoing it must bring
    // back that row, and goes to the end to keep the order of the changes.
    std::vector<TFieldValue> original = std::move(entry->Original);
    FEntries.erase(FEntries.begin() + (entry - FEntries.data()));
    FEntries.push_back({TKind::Delete, bookmark, std::move(original)});
    return;
  }
  FEntries.push_back({TKind::Delete, bookmark, CurrentValues()});
}

std::vector<TDataSetChangeLog::TChange> TDataSetChangeLog::Changes() {
  if (FDataSet->State() != TDataSetState::Browse) FDataSet->Post();
  const std::uint64_t at = FDataSet->Bookmark();
  std::vector<TChange> changes;
  for (const TEntry& entry : FEntries) {
    TChange change{entry.Kind, entry.Bookmark, {}, entry.Original};
    if (entry.Kind == TKind::Delete) change.Values = entry.Original;
    else if (FDataSet->GotoBookmark(entry.Bookmark)) change.Values = CurrentValues();
    changes.push_back(std::move(change));
  }
  if (at) FDataSet->GotoBookmark(at);
  return changes;
}

void TDataSetChangeLog::CancelUpdates() {
  if (FDataSet->State() != TDataSetState::Browse) FDataSet->Cancel();
  FSuspended = true;
  try {
    // Newest first, so each step finds the rows as they were right after that change.
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
      if (it->Kind == TKind::Delete) {
        FDataSet->AppendRecord(it->Original);
      } else if (FDataSet->GotoBookmark(it->Bookmark)) {
        if (it->Kind == TKind::Insert) {
          FDataSet->Delete();
        } else {
          FDataSet->Edit();
          for (int i = 0; i < FDataSet->FieldCount(); ++i) FDataSet->Fields(i).SetValue(it->Original[std::size_t(i)]);
          FDataSet->Post();
        }
      }
    }
  } catch (...) {
    FSuspended = false;
    throw;
  }
  FSuspended = false;
  FEntries.clear();
  // Rows appended again count as original ones from here on, so FHighest has to move past their
  // bookmarks.
  FHighest = HighestBookmark();
}

void TDataSetChangeLog::ApplyUpdates(const std::function<void(const TChange&)>& apply) {
  for (const TChange& change : Changes()) apply(change);
  FEntries.clear();
  FHighest = HighestBookmark();
}
