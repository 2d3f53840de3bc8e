#pragma once

#include <Currency.h>

#include <string>
#include <vector>

// The serial numbers of one cart line as the entry window keeps them: rows numbered from 1, never
// fewer than one (an empty row when there is nothing), each number unique in the window and not
// used by another line of the same item. A number is held as typed, up to the 50 characters of
// the sales line's serial column; neither stock nor earlier sales are consulted here.
class TSerialNoController {
public:
  static constexpr int MaxSerialLength = 50;

  // AMinQty: the line's quantity; its whole part is the least count Apply takes.
  TSerialNoController(Currency AMinQty, std::vector<std::string> AExistingSerials);

  // Replaces the rows by the trimmed, non-blank entries (one empty row when none).
  void Fill(const std::vector<std::string>& ASerials);
  // A scanned or typed number (trimmed, not blank): refused with a warning when a row or another
  // cart line holds it already (ignoring case); else it takes the first empty row or a new one.
  bool Add(const std::string& ASerial);
  // The row (0-based) goes and the rest are renumbered; the last row left is only emptied.
  void Delete(int ARow);
  // True when enough numbers were entered; otherwise a warning was shown.
  bool Apply() const;

  const std::vector<std::string>& Rows() const { return FRows; }
  // The non-empty numbers in row order.
  std::vector<std::string> Serials() const;
  const std::vector<std::string>& ExistingSerials() const { return FExisting; }

private:
  Currency FMinQty;
  std::vector<std::string> FExisting;
  std::vector<std::string> FRows;
};

// Whether ASerial is in AList, trimmed and ignoring case.
bool ContainsSerial(const std::vector<std::string>& AList, const std::string& ASerial);
