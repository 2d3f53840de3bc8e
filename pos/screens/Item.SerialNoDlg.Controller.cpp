/*
 * Finds the serial numbers of an item that can still be sold and keeps the ticks and the filter of
 * the list to pick from. SerialNumbersInStock reads the database, while the controller works only
 * on the lists it is given. Ticks belong to the rows and not to what the filter shows, so changing
 * the filter never alters the selection.
 */
#include "Item.SerialNoDlg.Controller.h"

#include "Item.SerialNo.Controller.h"

#include <DBTable.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>

#include <AsciiText.h>

std::vector<std::string> SerialNumbersInStock(const std::string& AItemCode, const std::string& ALocation) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  // A number counts as in stock when its movements at the location add up to more than zero, so +1
  // and -1 drop it. A sale that is not void also rules it out, whatever the sale's location; a
  // voided sale does not.
  q->SetSQL("SELECT T.SERIALNUMBER FROM " + TDBTable::ST_TR_SN +
            " T WHERE T.ITEMCODE = :ITEMCODE AND T.LOCATION = :LOCATION AND T.SERIALNUMBER IS NOT NULL"
            " AND T.SERIALNUMBER <> '' AND NOT EXISTS (SELECT 1 FROM " + TDBTable::SALES_ITEMS + " I JOIN " +
            TDBTable::SALES + " S ON S.AUTOKEY = I.SALESID WHERE I.SERIALNUMBER = T.SERIALNUMBER"
            " AND I.ITEMCODE = T.ITEMCODE AND S.VOIDAT IS NULL)"
            " GROUP BY T.SERIALNUMBER HAVING SUM(T.QTY) > 0 ORDER BY T.SERIALNUMBER");
  q->ParamByName("ITEMCODE").SetString(AItemCode);
  q->ParamByName("LOCATION").SetString(ALocation);
  std::vector<std::string> serials;
  // Eof is tested before the first read, so no match gives an empty list.
  for (q->Open(); !q->Eof(); q->Next()) serials.push_back(q->FieldByName("SERIALNUMBER").AsString());
  return serials;
}

TSerialNoDlgController::TSerialNoDlgController(const std::vector<std::string>& AInStock,
                                               const std::vector<std::string>& ACurrentSerials,
                                               const std::vector<std::string>& AExcludedSerials) {
  for (const std::string& serial : AInStock)
    if (!ContainsSerial(AExcludedSerials, serial)) FRows.push_back({false, TrimText(serial)});
  // Stock A1, B2, C3 with b2 excluded and a1 current gives A1 ticked and C3 unticked. A current
  // number without a row here is passed over, so SelectedSerials will not return it.
  for (const std::string& current : ACurrentSerials) {
    const std::string wanted = TrimText(current);
    for (TRow& row : FRows)
      if (SameTextAscii(row.SerialNumber, wanted)) {
        row.Selected = true;
        break;
      }
  }
}

void TSerialNoDlgController::SetSelected(int ARow, bool ASelected) {
  if (ARow >= 0 && ARow < int(FRows.size())) FRows[std::size_t(ARow)].Selected = ASelected;
}

// Stored in upper case once, because Visible compares it with upper-cased numbers; a blank text
// shows all rows.
void TSerialNoDlgController::SetFilter(const std::string& AText) { FFilterText = UpperAsciiText(TrimText(AText)); }

// Matches anywhere in the number, so "n-0" finds SN-01. ARow must be a valid row, as it is not
// checked here.
bool TSerialNoDlgController::Visible(int ARow) const {
  return FFilterText.empty() || UpperAsciiText(FRows[std::size_t(ARow)].SerialNumber).find(FFilterText) != std::string::npos;
}

// Includes ticked rows that the filter currently hides, in list order and not in the order of
// ticking.
std::vector<std::string> TSerialNoDlgController::SelectedSerials() const {
  std::vector<std::string> serials;
  for (const TRow& row : FRows)
    if (row.Selected) serials.push_back(row.SerialNumber);
  return serials;
}
