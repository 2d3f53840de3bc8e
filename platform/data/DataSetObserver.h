#pragma once

// Told about changes of an in-memory dataset's visible rows. Row numbers are 0-based positions in the
// visible order (after filter, master link and sort). Every "about to" call comes before the change
// and its partner after it, so a Qt model can forward them one to one.
//
// Inside BeginUpdate/EndUpdate the dataset sends one AboutToReset before its first change and one
// Reset at the outermost EndUpdate instead of the single-row calls.
class IDataSetObserver {
public:
  virtual ~IDataSetObserver() = default;

  virtual void RowsAboutToBeInserted(int first, int last) {}
  virtual void RowsInserted(int first, int last) {}
  virtual void RowsAboutToBeRemoved(int first, int last) {}
  virtual void RowsRemoved(int first, int last) {}
  // Values of one row changed; its position did not.
  virtual void RowChanged(int row) {}
  // Anything may change: structure, order, every row. Also sent when the dataset opens or closes.
  virtual void AboutToReset() {}
  virtual void Reset() {}
  // The cursor moved to another row, or the dataset changed state (browse, edit, insert).
  virtual void CursorMoved() {}
  // A field of the row being edited or inserted took a new value (its index in the fields).
  virtual void FieldChanged(int fieldIndex) {}
  // Post is about to store the edited row: an observer holding input not yet written to the
  // fields writes it now.
  virtual void BeforePost() {}
  // The dataset is being destroyed; drop every reference to it.
  virtual void DataSetDestroyed() {}
};
