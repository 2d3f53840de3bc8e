#pragma once

#include <string>
#include <vector>

// The table a tag picker lists, with its captions. Names come from our own table of names only.
struct TTagTable {
  std::string TableName;
  std::string CodeField = "CODE";
  std::string DescField = "DESCRIPTION";
  std::string Caption;       // window caption
  std::string Title;         // "Select Price Tag"
  std::string AvailableText;  // "Available Price Tags"
  std::string NotFoundText;   // "PriceTag Not Found"
  bool IsPromoter = false;    // a blank code opens as "----", with no "--" stand-ins
};

TTagTable PriceTagTable();
TTagTable PromoterTable();

// A code and description pair of the list, kept apart (a "|" in either is only text).
struct TTagEntry {
  std::string Code;
  std::string Desc;
};

// Every tag of the table ordered by code. Reads the shared connection; errors pass through.
std::vector<TTagEntry> LoadTagEntries(const TTagTable& ATable);

// A tag picker: the current selection, the search, Enter on a code, a click, and the reset.
class TTagListController {
public:
  TTagListController(TTagTable ATable, std::vector<TTagEntry> AEntries);

  const TTagTable& Table() const { return FTable; }
  const std::vector<TTagEntry>& Entries() const { return FEntries; }

  // The code and description the bill has now (an empty description is looked up).
  void InitializeCurrentTag(const std::string& ACode, const std::string& ADesc);
  // The texts of the current-selection panel.
  std::string CurrentCodeText() const;
  std::string CurrentDescText() const;

  bool Visible(int AEntry, const std::string& ASearch) const;
  // Whether the not-found panel shows for this search.
  bool NothingFound(const std::string& ASearch) const;
  // Enter in the search box: the first entry whose code equals the trimmed text (any case), or -1.
  int FindCode(const std::string& AText) const;
  void Select(int AEntry);
  void Reset() { FResetToDefault = true; }

  const std::string& SelectedTagCode() const { return FSelectedTagCode; }
  const std::string& SelectedTagDesc() const { return FSelectedTagDesc; }
  bool ResetToDefault() const { return FResetToDefault; }

private:
  TTagTable FTable;
  std::vector<TTagEntry> FEntries;
  std::string FCurrentTagCode;
  std::string FCurrentTagDesc;
  std::string FSelectedTagCode;
  std::string FSelectedTagDesc;
  bool FResetToDefault = false;
};
