#pragma once

#include <Currency.h>
#include <DataSetObserver.h>
#include <MemDataSet.h>

#include <string>

// The note-and-coin count of the close dialog: one row per denomination (VALUE, QTY, SUBTOTAL)
// from 100 down to 0.05, each subtotal kept exact as rows are stored, and their total. UI thread
// only.
class TCashCountController : private IDataSetObserver {
public:
  static constexpr const char* QuantityError = "Quantity must be zero or greater.";

  TCashCountController();
  ~TCashCountController() override;

  TMemDataSet& Rows() { return FCashRows; }
  Currency Total() const { return FTotalAmount; }
  // "RM #,##0.00".
  std::string TotalText() const;

  // Whether a typed quantity may be stored: a whole number of at least 0 (blank refused).
  static bool ValidQuantity(const std::string& text);
  // Stores the quantity of the 1-based row; false (nothing stored, QuantityError shown) below 0.
  bool SetQuantity(int recNo, std::int64_t qty);
  // "-" and "+" of a row.
  bool Step(int recNo, int delta);
  // After "Clear all entered quantities?" answered Yes: every quantity 0, the total once at the end.
  void Clear();

private:
  void BeforePost() override;
  void RowChanged(int row) override;
  void Reset() override;
  void RecomputeTotal();

  TMemDataSet FCashRows;
  Currency FTotalAmount;
  bool FClearing = false;
};
