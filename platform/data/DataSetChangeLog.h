#pragma once

#include "DataSetObserver.h"
#include "FieldValue.h"

#include <cstdint>
#include <functional>
#include <vector>

class TMemDataSet;

// The pending changes of a dataset that is edited in memory and written somewhere else later:
// rows inserted, rows edited (with their values before the first edit) and rows deleted (with
// their values), from the moment the log is attached or last applied. CancelUpdates takes them
// all back; ApplyUpdates hands them to a callback in the order they were made.
//
// An edit of a row inserted since is part of its insert; deleting such a row drops it from the
// log. Attach the log after the dataset was filled. Sorting and filtering are not changes of rows;
// a row inserted while the filter hides it is not logged, nor are changes inside
// BeginUpdate/EndUpdate. The dataset must outlive the log;
// UI thread only, like the dataset.
class TDataSetChangeLog : private IDataSetObserver {
public:
  enum class TKind { Insert, Edit, Delete };
  struct TChange {
    TKind Kind = TKind::Edit;
    std::uint64_t Bookmark = 0;          // the row; gone for a delete
    std::vector<TFieldValue> Values;     // as the row stands now (a deleted row: its last values)
    std::vector<TFieldValue> Original;   // before the first edit, or the deleted values; empty for an insert
  };

  explicit TDataSetChangeLog(TMemDataSet& dataSet);
  ~TDataSetChangeLog() override;
  TDataSetChangeLog(const TDataSetChangeLog&) = delete;
  TDataSetChangeLog& operator=(const TDataSetChangeLog&) = delete;

  bool HasChanges() const { return !FEntries.empty(); }
  // In the order made. Posts a pending edit first; the cursor stays where it was.
  std::vector<TChange> Changes();
  // Deletes the inserted rows, puts edited values back and appends the deleted rows again (after
  // the others), then empties the log. A pending edit is cancelled first.
  void CancelUpdates();
  // Calls `apply` for every change in order, then empties the log. When `apply` throws, the log
  // keeps every change and the error propagates: the caller's transaction decides what stays.
  void ApplyUpdates(const std::function<void(const TChange&)>& apply);
  // Forgets the changes without undoing them.
  void Clear() { FEntries.clear(); }

private:
  struct TEntry {
    TKind Kind;
    std::uint64_t Bookmark;
    std::vector<TFieldValue> Original;
  };
  void CursorMoved() override;
  void BeforePost() override;
  void RowsAboutToBeRemoved(int first, int last) override;
  void DataSetDestroyed() override { FDataSet = nullptr; }
  std::vector<TFieldValue> CurrentValues() const;
  TEntry* Find(std::uint64_t bookmark);
  std::uint64_t HighestBookmark();

  TMemDataSet* FDataSet;
  std::vector<TEntry> FEntries;
  std::uint64_t FHighest = 0;  // rows above it were inserted since the log began
  bool FEditing = false;
  std::uint64_t FEditBookmark = 0;
  std::vector<TFieldValue> FEditOriginal;
  bool FPosting = false;
  bool FSuspended = false;
};
