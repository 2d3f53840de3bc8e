#pragma once

#include <string>
#include <vector>

// The serial numbers of an item in stock at a location: those whose movements there sum above 0
// and that no sale still standing (not void) has sold, ordered by number. Reads the shared
// connection; database errors pass through.
std::vector<std::string> SerialNumbersInStock(const std::string& AItemCode, const std::string& ALocation);

// The serial-number lookup's list: the numbers in stock less the excluded ones (those of the
// other cart lines), with the line's current numbers ticked. The search only hides rows; ticks
// on hidden rows still count.
class TSerialNoDlgController {
public:
  struct TRow {
    bool Selected = false;
    std::string SerialNumber;
  };

  TSerialNoDlgController(const std::vector<std::string>& AInStock, const std::vector<std::string>& ACurrentSerials,
                         const std::vector<std::string>& AExcludedSerials);

  const std::vector<TRow>& Rows() const { return FRows; }
  void SetSelected(int ARow, bool ASelected);
  // The search text, trimmed; rows whose number contains it in any letter case stay visible.
  void SetFilter(const std::string& AText);
  bool Visible(int ARow) const;
  // Every ticked number in list order, visible or not.
  std::vector<std::string> SelectedSerials() const;

private:
  std::vector<TRow> FRows;
  std::string FFilterText;
};
