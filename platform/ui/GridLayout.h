#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

// What a user may change in a data grid and finds again next time: column order, widths,
// visibility and the sort column. Layouts are kept in one INI file (grid_layout.ini), one section
// per view name, one key "Column.<name>" = "position,width,visible" per column and the keys
// "SortColumn" and "SortOrder" (Ascending or Descending).
struct TGridLayoutColumn {
  std::string Name;
  int Width = 0;
  bool Visible = true;

  friend bool operator==(const TGridLayoutColumn&, const TGridLayoutColumn&) = default;
};

struct TGridLayout {
  std::vector<TGridLayoutColumn> Columns;  // in the order shown
  std::string SortColumn;                  // "" unsorted
  bool SortDescending = false;

  friend bool operator==(const TGridLayout&, const TGridLayout&) = default;
};

// The layout stored under `viewName`; nothing when the file has no column of it. Entries that do
// not read as "position,width,visible" are skipped.
std::optional<TGridLayout> ReadGridLayout(const TIniFile& ini, std::string_view viewName);
// Replaces the view's section. Throws EIniError for a name the INI format cannot hold.
void WriteGridLayout(TIniFile& ini, std::string_view viewName, const TGridLayout& layout);

// The same on the file at `file`: a missing file has no layouts. Throws EIniError when the file
// cannot be read or written; other views' sections are kept as they stand.
std::optional<TGridLayout> LoadGridLayout(const std::filesystem::path& file, std::string_view viewName);
void SaveGridLayout(const std::filesystem::path& file, std::string_view viewName, const TGridLayout& layout);

// A grid's `current` layout (every column it has) rearranged as `stored` says: the columns stored
// come in the stored order with the stored width (when above 0) and visibility; a column the file
// does not name keeps its settings and its place; stored names the grid lacks are ignored, as is a
// sort column it lacks.
TGridLayout MergeGridLayout(const TGridLayout& current, const TGridLayout& stored);
