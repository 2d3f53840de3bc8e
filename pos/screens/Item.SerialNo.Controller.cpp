/*
 * Holds the serial numbers being entered for one cart line as a list of rows, and refuses numbers
 * already taken. Fill replaces the whole list, while Add and Delete change one row at a time. An
 * empty row exists only as the single row of an otherwise empty list; Serials leaves it out, and
 * Apply counts what Serials returns.
 */
#include "Item.SerialNo.Controller.h"

#include <GeneralHelpers.h>

#include <AsciiText.h>

#include <PosDialogs.h>

#include <algorithm>
#include <cstdio>

// A blank ASerial would match a blank entry, which is why Add turns blanks away before calling
// this.
bool ContainsSerial(const std::vector<std::string>& AList, const std::string& ASerial) {
  const std::string serial = TrimText(ASerial);
  return std::any_of(AList.begin(), AList.end(), [&](const std::string& s) { return SameTextAscii(TrimText(s), serial); });
}

TSerialNoController::TSerialNoController(Currency AMinQty, std::vector<std::string> AExistingSerials)
    : FMinQty(AMinQty), FExisting(std::move(AExistingSerials)) {
  Fill({});
}

void TSerialNoController::Fill(const std::vector<std::string>& ASerials) {
  FRows.clear();
  for (const std::string& serial : ASerials)
    if (!TrimText(serial).empty()) FRows.push_back(TrimText(serial));
  if (FRows.empty()) FRows.emplace_back();
}

bool TSerialNoController::Add(const std::string& ASerial) {
  const std::string serial = TrimText(ASerial);
  if (serial.empty()) return false;
  if (ContainsSerial(FRows, serial)) {
    PosMessageDlg("Serial No \"" + serial + "\" already added to this row.", mtWarning, mbOK);
    return false;
  }
  if (ContainsSerial(FExisting, serial)) {
    PosMessageDlg("Serial No \"" + serial + "\" already used by another item row.", mtWarning, mbOK);
    return false;
  }
  // Only the placeholder of an empty list can match: from one empty row, adding A1 gives A1, and
  // adding B2 then appends a second row.
  const auto empty = std::find_if(FRows.begin(), FRows.end(), [](const std::string& s) { return TrimText(s).empty(); });
  if (empty != FRows.end())
    *empty = serial;
  else
    FRows.push_back(serial);
  return true;
}

// Deleting row 1 of A1, B2, C3 leaves A1, C3. The last row is blanked instead, so the window
// always has a row to show.
void TSerialNoController::Delete(int ARow) {
  if (ARow < 0 || ARow >= int(FRows.size())) return;
  if (FRows.size() > 1)
    FRows.erase(FRows.begin() + ARow);
  else
    FRows[0].clear();
}

std::vector<std::string> TSerialNoController::Serials() const {
  std::vector<std::string> serials;
  for (const std::string& row : FRows)
    if (!TrimText(row).empty()) serials.push_back(TrimText(row));
  return serials;
}

// The quantity is a lower limit only. A quantity of 2.5 asks for 2 numbers; 0.5 truncates to 0,
// yet the first check still demands one.
bool TSerialNoController::Apply() const {
  const std::size_t count = Serials().size();
  if (count == 0) {
    PosMessageDlg("Serial numbers cannot be empty.", mtWarning, mbOK);
    return false;
  }
  if (std::int64_t(count) < FMinQty.Trunc()) {
    char text[120];
    std::snprintf(text, sizeof text, "Please enter at least %lld serial numbers.", static_cast<long long>(FMinQty.Trunc()));
    PosMessageDlg(text, mtWarning, mbOK);
    return false;
  }
  return true;
}
