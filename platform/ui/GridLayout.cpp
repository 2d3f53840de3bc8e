/*
 * Stores a grid's column layout in an INI section and fits a stored layout to the columns a grid
 * has now. Loading reads the file and parses one section; saving reads the whole file first,
 * replaces that section and writes it back. Reading does not know the grid's real columns, so its
 * result should pass through MergeGridLayout before use. Column names are compared ignoring ASCII
 * case throughout.
 */
#include "GridLayout.h"

#include <AsciiText.h>
#include <IniFile.h>

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view ColumnPrefix = "Column.";

// Takes a number off the front of `text`: "3,120,1" leaves ",120,1". On failure, such as a leading
// blank or a number too big for int, `text` stays as it was.
bool ReadInt(std::string_view& text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(std::size_t(end - text.data()));
  return true;
}

bool Skip(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The pointer goes into layout.Columns and is good only until that vector changes.
const TGridLayoutColumn* FindColumn(const TGridLayout& layout, std::string_view name) {
  const auto found = std::find_if(layout.Columns.begin(), layout.Columns.end(),
                                  [&](const TGridLayoutColumn& c) { return SameTextAscii(c.Name, name); });
  return found == layout.Columns.end() ? nullptr : &*found;
}

bool HasColumn(const TGridLayout& layout, std::string_view name) { return FindColumn(layout, name) != nullptr; }

}  // namespace

std::optional<TGridLayout> ReadGridLayout(const TIniFile& ini, std::string_view viewName) {
  std::vector<std::pair<int, TGridLayoutColumn>> placed;
  for (const std::string& key : ini.Keys(viewName)) {
    // The size test drops a bare "Column." key, which would give a column without a name.
    if (key.size() <= ColumnPrefix.size() || !SameTextAscii(std::string_view(key).substr(0, ColumnPrefix.size()), ColumnPrefix))
      continue;
    const std::string value = ini.ReadString(viewName, key, "");
    std::string_view text = value;
    int position = 0, width = 0, visible = 0;
    // The text must be used up exactly, so "0,80,1,5" is skipped as well as "0,80".
    if (!ReadInt(text, position) || !Skip(text, ',') || !ReadInt(text, width) || !Skip(text, ',') ||
        !ReadInt(text, visible) || !text.empty())
      continue;
    placed.push_back({position, {key.substr(ColumnPrefix.size()), width, visible != 0}});
  }
  if (placed.empty()) return std::nullopt;
  // Positions serve for ordering alone, so gaps such as 0, 5, 9 do no harm. Entries with equal
  // positions keep the order of the keys.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  TGridLayout layout;
  for (auto& entry : placed) layout.Columns.push_back(std::move(entry.second));
  layout.SortColumn = ini.ReadString(viewName, "SortColumn", "");
  layout.SortDescending = SameTextAscii(ini.ReadString(viewName, "SortOrder", ""), "Descending");
  return layout;
}

void WriteGridLayout(TIniFile& ini, std::string_view viewName, const TGridLayout& layout) {
  TIniFile section;  // built apart first, so that a name the format refuses leaves `ini` unchanged
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TGridLayoutColumn& column = layout.Columns[i];
    section.WriteString(viewName, std::string(ColumnPrefix) + column.Name,
                        std::to_string(i) + "," + std::to_string(column.Width) + "," + (column.Visible ? "1" : "0"));
  }
  section.WriteString(viewName, "SortColumn", layout.SortColumn);
  section.WriteString(viewName, "SortOrder", layout.SortDescending ? "Descending" : "Ascending");
  // Erasing first removes the keys of columns the new layout no longer has.
  ini.EraseSection(viewName);
  for (const std::string& key : section.Keys(viewName)) ini.WriteString(viewName, key, *section.Find(viewName, key));
}

std::optional<TGridLayout> LoadGridLayout(const std::filesystem::path& file, std::string_view viewName) {
  return ReadGridLayout(TIniFile::Load(file), viewName);
}

void SaveGridLayout(const std::filesystem::path& file, std::string_view viewName, const TGridLayout& layout) {
  TIniFile ini = TIniFile::Load(file);
  WriteGridLayout(ini, viewName, layout);
  ini.Save(file);
}

TGridLayout MergeGridLayout(const TGridLayout& current, const TGridLayout& stored) {
  TGridLayout result;
  for (const TGridLayoutColumn& column : stored.Columns) {
    const TGridLayoutColumn* own = FindColumn(current, column.Name);
    // A name stored twice counts once, with its first entry.
    if (!own || HasColumn(result, own->Name)) continue;
    // The grid's own spelling of the name is kept, not the file's.
    result.Columns.push_back({own->Name, column.Width > 0 ? column.Width : own->Width, column.Visible});
  }
  // Goes upwards so that columns added earlier count in later positions. With current A, B, C, D
  // and stored C, A, the result grows from C, A to C, B, A and then C, B, A, D.
  for (std::size_t i = 0; i < current.Columns.size(); ++i) {
    const TGridLayoutColumn& column = current.Columns[i];
    if (HasColumn(stored, column.Name)) continue;
    result.Columns.insert(result.Columns.begin() + std::ptrdiff_t(std::min(i, result.Columns.size())), column);
  }
  // Column and direction are taken from the same layout, so a stored direction is not applied to
  // the grid's current sort column.
  if (const TGridLayoutColumn* sorted = FindColumn(current, stored.SortColumn)) {
    result.SortColumn = sorted->Name;
    result.SortDescending = stored.SortDescending;
  } else {
    result.SortColumn = current.SortColumn;
    result.SortDescending = current.SortDescending;
  }
  return result;
}
