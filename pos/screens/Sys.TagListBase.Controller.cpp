/*
 * Loads the tags of one table and keeps what a tag picker has selected. A table description
 * decides the query, the captions and how blanks look, so price tags and promoters share the same
 * logic. InitializeCurrentTag sets the starting selection, Select replaces it with a list entry,
 * and a reset is only a flag beside it, cleared by the next initialization.
 */
#include "Sys.TagListBase.Controller.h"

#include "CardFilter.h"

#include <DBTable.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>

#include <AsciiText.h>

TTagTable PriceTagTable() {
  return {TDBTable::ST_PRICETAG, "CODE", "DESCRIPTION", "Price Tag", "Select Price Tag", "Available Price Tags",
          "PriceTag Not Found", false};
}

TTagTable PromoterTable() {
  return {TDBTable::AGENT, "CODE", "DESCRIPTION", "Promoter", "Select Promoter", "Available Promoters",
          "Promoter Not Found", true};
}

std::vector<TTagEntry> LoadTagEntries(const TTagTable& ATable) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT " + ATable.CodeField + ", " + ATable.DescField + " FROM " + ATable.TableName + " ORDER BY " +
            ATable.CodeField);
  std::vector<TTagEntry> entries;
  // Fields 0 and 1 follow the order of the SELECT list: code, then description.
  for (q->Open(); !q->Eof(); q->Next()) entries.push_back({q->Fields(0).AsString(), q->Fields(1).AsString()});
  return entries;
}

TTagListController::TTagListController(TTagTable ATable, std::vector<TTagEntry> AEntries)
    : FTable(std::move(ATable)), FEntries(std::move(AEntries)) {}

void TTagListController::InitializeCurrentTag(const std::string& ACode, const std::string& ADesc) {
  FResetToDefault = false;
  // A promoter code of "" or "  " becomes "----", while a price tag code is kept as given.
  FCurrentTagCode = FTable.IsPromoter && TrimText(ACode).empty() ? "----" : ACode;
  FCurrentTagDesc = ADesc;
  // A given description wins; otherwise the first entry with the same code in any letter case
  // supplies it, and without a match it stays empty.
  if (FCurrentTagDesc.empty())
    for (const TTagEntry& entry : FEntries)
      if (SameTextAscii(entry.Code, FCurrentTagCode)) {
        FCurrentTagDesc = entry.Desc;
        break;
      }
  FSelectedTagCode = FCurrentTagCode;
  FSelectedTagDesc = FCurrentTagDesc;
}

std::string TTagListController::CurrentCodeText() const {
  return FSelectedTagCode.empty() && !FTable.IsPromoter ? "--" : FSelectedTagCode;
}

std::string TTagListController::CurrentDescText() const {
  return FSelectedTagDesc.empty() && !FTable.IsPromoter ? "--" : FSelectedTagDesc;
}

bool TTagListController::Visible(int AEntry, const std::string& ASearch) const {
  const TTagEntry& entry = FEntries[std::size_t(AEntry)];
  return CardMatches({entry.Desc, entry.Code}, ASearch);
}

bool TTagListController::NothingFound(const std::string& ASearch) const {
  if (TrimText(ASearch).empty()) return false;
  // With no entries at all, any typed text counts as not found, since the loop has nothing to
  // match.
  for (int i = 0; i < int(FEntries.size()); ++i)
    if (Visible(i, ASearch)) return false;
  return true;
}

int TTagListController::FindCode(const std::string& AText) const {
  const std::string text = TrimText(AText);
  if (text.empty()) return -1;
  for (int i = 0; i < int(FEntries.size()); ++i)
    if (SameTextAscii(FEntries[std::size_t(i)].Code, text)) return i;
  return -1;
}

// AEntry must be a valid index: the access is not checked, so the caller has to filter out
// FindCode's -1.
void TTagListController::Select(int AEntry) {
  FSelectedTagCode = FEntries[std::size_t(AEntry)].Code;
  FSelectedTagDesc = FEntries[std::size_t(AEntry)].Desc;
}
