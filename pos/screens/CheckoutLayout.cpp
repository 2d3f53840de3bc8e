/*
 * Holds the built-in button tables of the checkout and the arithmetic that sizes its panels. The
 * configured mode number picks a table in ClassicButtonSet, and the two Arrange functions turn a
 * panel size and a button count into slots. No widget is touched here: the functions return plain
 * values or references to constant tables.
 */
#include "CheckoutLayout.h"

#include <AppConfig.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Fills the fields that are the same in every built-in button, so the tables list only what
// differs. The whole number becomes a Currency.
TPosButton Def(std::int32_t ASeq, const char* ACaption, const char* AAction, int AValue, const char* AType) {
  return TPosButton{ASeq, ACaption, AAction, true, "", Currency(AValue), AType};
}

}  // namespace

// The two numbers multiply to four in each case, 2 by 2 or 1 by 4. Any layout not named here gets
// the image on top.
TPaymentStripGrid PaymentStripGrid(TScreenLayout ALayout) {
  switch (ALayout) {
    case TScreenLayout::Classic: return {TImagePos::ipLeft, 2, 2};
    case TScreenLayout::SimpleTouch: return {TImagePos::ipLeft, 1, 4};
    default: return {TImagePos::ipTop, 2, 2};
  }
}

const std::vector<TPosButton>& StandardButtonSet() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The other button tables work the same way.
  static const std::vector<TPosButton> set = {
      Def(1, "+1", "PLUS QUANTITY", 1, "AB"),          Def(2, "-1", "MINUS QUANTITY", 1, "AB"),
      Def(3, "Quantity", "CHANGE QUANTITY", 0, "AB"),  Def(4, "Item Disc.", "APPLY ITEM DISCOUNT", 0, "AB"),
      Def(5, "Price and UOM", "CHANGE ITEM PRICE/UOM", 0, "AB"), Def(6, "Clear Bill", "CLEAR BILL", 0, "AB"),
      Def(7, "Hold Bill", "HOLD BILL", 0, "AB"),       Def(8, "Hold Bill List", "HOLD BILL LIST", 0, "AB"),
  };
  return set;
}

// The "TC" entries run from 1 to 8 and the "AB" entries from 10 to 17; number 9 is unused, so a
// sequence number is not an index into the list.
const std::vector<TPosButton>& ComplexButtonSet() {
  static const std::vector<TPosButton> set = {
      Def(1, "Clear Bill", "CLEAR BILL", 0, "TC"),
      Def(2, "Hold Bill", "HOLD BILL", 0, "TC"),
      Def(3, "Hold Bill List", "HOLD BILL LIST", 0, "TC"),
      Def(4, "Search Bill", "SEARCH BILL", 0, "TC"),
      Def(5, "Print Last Receipt", "PRINT LAST RECEIPT", 0, "TC"),
      Def(6, "Price Checker", "PRICE CHECKER", 0, "TC"),
      Def(7, "Open Drawer", "OPEN DRAWER", 0, "TC"),
      Def(8, "Cash In/Out", "CASH IN/OUT", 0, "TC"),
      Def(10, "+1", "PLUS QUANTITY", 1, "AB"),
      Def(11, "-1", "MINUS QUANTITY", 1, "AB"),
      Def(12, "Quantity", "CHANGE QUANTITY", 0, "AB"),
      Def(13, "Item Disc.", "APPLY ITEM DISCOUNT", 0, "AB"),
      Def(14, "Price and UOM", "CHANGE ITEM PRICE/UOM", 0, "AB"),
      Def(15, "Batch No.", "CHOOSE BATCH NUMBER", 0, "AB"),
      Def(16, "Serial No.", "CHOOSE SERIAL NUMBER", 0, "AB"),
      Def(17, "Item Template", "SELECT ITEM TEMPLATE", 0, "AB"),
  };
  return set;
}

// Ten "AB" entries end with "More" and eight "TC" entries end with "Previous". Counted in pairs,
// both close a pair; without the blank entry "Previous" would be seventh and open one.
const std::vector<TPosButton>& TouchButtonSet() {
  // Entry 17 is a blank button, so that "Previous" stands in the right-hand column, where "More"
  // stands on the other page.
  static const std::vector<TPosButton> set = {
      Def(1, "Hold Bill", "HOLD BILL", 0, "AB"),
      Def(2, "Clear Bill", "CLEAR BILL", 0, "AB"),
      Def(3, "+1", "PLUS QUANTITY", 1, "AB"),
      Def(4, "-1", "MINUS QUANTITY", 1, "AB"),
      Def(5, "Item Disc.", "APPLY ITEM DISCOUNT", 0, "AB"),
      Def(6, "Price and UOM", "CHANGE ITEM PRICE/UOM", 0, "AB"),
      Def(7, "Batch No.", "CHOOSE BATCH NUMBER", 0, "AB"),
      Def(8, "Serial No.", "CHOOSE SERIAL NUMBER", 0, "AB"),
      Def(9, "Item Template", "SELECT ITEM TEMPLATE", 0, "AB"),
      Def(10, "More", "MORE", 0, "AB"),
      Def(11, "Hold Bill List", "HOLD BILL LIST", 0, "TC"),
      Def(12, "Search Bill", "SEARCH BILL", 0, "TC"),
      Def(13, "Print Last Receipt", "PRINT LAST RECEIPT", 0, "TC"),
      Def(14, "Price Checker", "PRICE CHECKER", 0, "TC"),
      Def(15, "Open Drawer", "OPEN DRAWER", 0, "TC"),
      Def(16, "Cash In/Out", "CASH IN/OUT", 0, "TC"),
      Def(17, "", "", 0, "TC"),
      Def(18, "Previous", "PREVIOUS", 0, "TC"),
  };
  return set;
}

// Nine "AB" entries end with "More" and nine "TC" entries with "Previous", so both stand at the
// same place in their group and no blank entry is needed.
const std::vector<TPosButton>& CatalogueButtonSet() {
  static const std::vector<TPosButton> set = {
      Def(1, "+1", "PLUS QUANTITY", 1, "AB"),
      Def(2, "-1", "MINUS QUANTITY", 1, "AB"),
      Def(3, "Quantity", "CHANGE QUANTITY", 0, "AB"),
      Def(4, "Item Disc.", "APPLY ITEM DISCOUNT", 0, "AB"),
      Def(5, "Price and UOM", "CHANGE ITEM PRICE/UOM", 0, "AB"),
      Def(6, "Batch No.", "CHOOSE BATCH NUMBER", 0, "AB"),
      Def(7, "Serial No.", "CHOOSE SERIAL NUMBER", 0, "AB"),
      Def(8, "Item Template", "SELECT ITEM TEMPLATE", 0, "AB"),
      Def(9, "More", "MORE", 0, "AB"),
      Def(10, "Hold Bill", "HOLD BILL", 0, "TC"),
      Def(11, "Clear Bill", "CLEAR BILL", 0, "TC"),
      Def(12, "Hold Bill List", "HOLD BILL LIST", 0, "TC"),
      Def(13, "Search Bill", "SEARCH BILL", 0, "TC"),
      Def(14, "Print Last Receipt", "PRINT LAST RECEIPT", 0, "TC"),
      Def(15, "Price Checker", "PRICE CHECKER", 0, "TC"),
      Def(16, "Open Drawer", "OPEN DRAWER", 0, "TC"),
      Def(17, "Cash In/Out", "CASH IN/OUT", 0, "TC"),
      Def(18, "Previous", "PREVIOUS", 0, "TC"),
  };
  return set;
}

// Accepts spaces around the number and one leading plus: " +1 " gives 1. Empty text, "1x" and a
// number too large for int give -1.
int ParseCheckoutMode(const std::string& AText) {
  // A hand-edited text that is no whole number leaves the layout without buttons instead of
  // failing the whole window.
  int value = 0;
  const char* first = AText.data();
  const char* last = first + AText.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  // std::from_chars does not accept a leading plus, so it is skipped by hand.
  if (first < last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // Comparing end with last rejects text after the number, which from_chars would otherwise leave
  // unread without an error.
  if (first == last || error != std::errc() || end != last) return -1;
  return value;
}

int GetCheckoutMode() { return ParseCheckoutMode(ReadConfig("CheckoutLayout", "CheckoutMode", "0")); }

// Returns a copy, so a caller can change its list without altering the shared tables. An unknown
// mode, including the -1 of unreadable text, gives no buttons.
std::vector<TPosButton> ClassicButtonSet(int AMode, const std::vector<TPosButton>& ACustomRows) {
  switch (AMode) {
    case 0: return StandardButtonSet();
    case 1: return ComplexButtonSet();
    case CheckoutModeCustom: return ACustomRows;
    default: return {};
  }
}

// Buttons share the width evenly up to 150 pixels each, and the 8-pixel gap comes out of each
// share. A width of 1000 with 8 buttons gives steps of 125 and buttons of 117; with 4 buttons the
// cap gives 150 and 142, and the rest stays free.
std::vector<TButtonSlot> ArrangeSysButtons(int APanelWidth, int APanelHeight, int ACount) {
  std::vector<TButtonSlot> slots;
  if (ACount <= 0) return slots;
  const int w = std::min(APanelWidth / ACount, 150);
  for (int i = 0; i < ACount; ++i) slots.push_back({i * w, 0, w - 8, APanelHeight});
  return slots;
}

std::vector<TButtonSlot> ArrangeItemButtons(int APanelWidth, int APanelHeight, int ACount) {
  std::vector<TButtonSlot> slots;
  // Also keeps the division below from dividing by zero.
  if (ACount <= 0) return slots;
  // A height of 600 with 8 buttons gives steps of 75 and buttons 71 high; with 3 buttons the share
  // of 200 is capped at 120, giving 116.
  const int h = std::min(APanelHeight / ACount, 120);
  for (int i = 0; i < ACount; ++i) slots.push_back({0, i * h, APanelWidth - 8, h - 4});
  return slots;
}

// A width of exactly 1600 still gets the smaller logo.
int LogoWidth(int AClientWidth) { return AClientWidth > 1600 ? 178 : 98; }

// Takes 30 percent of the width, so 1000 gives 300, unless SimpleTouchButtonPanelMax is smaller.
int SimpleTouchButtonPanelWidth(int AClientWidth) {
  return std::min(int(std::lround(AClientWidth * 0.3)), SimpleTouchButtonPanelMax);
}

int SimpleTouchPurchaseInfoHeight(int AButtonPanelHeight) { return int(std::lround(AButtonPanelHeight * 0.3)); }

// The limit grows with the pixel ratio: at 1.5 it is 192, so a width of 191 puts the image on top
// and 192 does not.
bool SimpleTouchStripImageOnTop(int AButtonWidth, double ADevicePixelRatio) {
  return AButtonWidth < std::lround(128 * ADevicePixelRatio);
}
