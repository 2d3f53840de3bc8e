/*
 * Reads a table request into the fields of TDataTableParams, either from form pairs or from JSON
 * text. The form reader splits each bracketed name into parts and picks the target by prefix and
 * number of parts; the JSON reader walks the parsed tree. Both share the strict text conversions,
 * which throw std::invalid_argument instead of guessing a value. Neither reader clears the lists
 * first, so JSON loaded into a used object appends its columns and orders to those already there.
 */
#include "DataTable.Params.h"

#include <AsciiText.h>
#include <WebParams.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>
#include <stdexcept>

namespace DataTable::Params {
namespace {

// The whole text must be one number in range: "12" and "-1" convert, while "", " 12", "+12", "12a"
// and "2147483648" throw.
std::int32_t ToInt32(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

// Takes true and false in any letter case, then any number, where zero is false: "0" gives false,
// "-1" and "0.5" give true, "yes" throws.
bool ToBoolean(std::string_view text) {
  const std::string upper = UpperAsciiText(text);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  double number = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, number);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid Boolean value");
  return number != 0;
}

// Only the exact lowercase "desc" sorts descending; an empty or unknown text means ascending.
TOrderDirection DirectionOf(std::string_view dir) {
  return dir == "desc" ? TOrderDirection::od_Descending : TOrderDirection::od_Ascending;
}

// The added "=" turns the name into a form pair with an empty value, so the form parser does the
// decoding: "order%5B0%5D%5Bdir%5D" becomes "order[0][dir]".
std::string UrlDecodedName(const std::string& name) {
  const TIWParams decoded = TIWParams::FromFormBody(name + "=");
  return decoded.Pairs().empty() ? name : decoded.Pairs().front().first;
}

// The bracketed parts after the first "[": "columns[0][search][value]" gives 0, search, value.
std::vector<std::string> BracketParts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t open = name.find('[');
  while (open != std::string::npos) {
    const std::size_t close = name.find(']', open + 1);
    // An unclosed bracket ends the search but keeps the parts found so far: "order[0][dir" gives
    // only 0.
    if (close == std::string::npos) break;
    parts.push_back(name.substr(open + 1, close - open - 1));
    open = name.find('[', close + 1);
  }
  return parts;
}

// The first field of a column adds the entry and later fields with the same index find it again.
// An index beyond the end does not leave a gap: 5 in a list of two appends a third entry at
// position 2.
template <typename T>
T& TakeOrAdd(TOwnedList<T>& list, const std::string& indexText) {
  const std::int32_t index = ToInt32(indexText);
  if (index < 0) throw std::invalid_argument("Negative index " + indexText + " in a table request");
  return index < list.Count() ? list.Items(index) : list.Add();
}

// Values that are not strings come back as their JSON text, so a column whose data is the number 0
// gives "0".
std::string TextOf(const nlohmann::json& object, const char* member) {
  const auto it = object.find(member);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// A missing or null member counts as 0. Numbers in strings are accepted, but a number with a
// fraction part such as 1.0 throws.
std::int32_t IntOf(const nlohmann::json& object, const char* member) {
  const auto it = object.find(member);
  if (it == object.end() || it->is_null()) return 0;
  if (it->is_string()) return ToInt32(it->get_ref<const std::string&>());
  if (!it->is_number_integer()) throw std::invalid_argument(std::string("'") + member + "' is not an integer");
  const auto value = it->get<std::int64_t>();
  // Checked while the value is still 64 bits wide, so 3000000000 throws instead of wrapping in the
  // cast below.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument(std::string("'") + member + "' is out of range");
  return std::int32_t(value);
}

// Missing, null, array and object values count as false, but a string that ToBoolean cannot
// convert throws.
bool FlagOf(const nlohmann::json& object, const char* member) {
  const auto it = object.find(member);
  if (it == object.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) return ToBoolean(it->get_ref<const std::string&>());
  return false;
}

// Serves both the global search and that of a column; without a search object the target keeps its
// values.
void ReadSearch(const nlohmann::json& object, TDataTableSearch& search) {
  const auto it = object.find("search");
  if (it == object.end() || !it->is_object()) return;
  search.SetValue(TextOf(*it, "value"));
  search.SetRegex(FlagOf(*it, "regex"));
}

// The static empty array lets the function return a reference in every case, so callers simply
// loop zero times over a missing or wrongly typed member.
const nlohmann::json& ArrayOf(const nlohmann::json& object, const char* member) {
  static const nlohmann::json Empty = nlohmann::json::array();
  const auto it = object.find(member);
  return it != object.end() && it->is_array() ? *it : Empty;
}

}  // namespace

void TDataTableParams::Load(const std::vector<TNameValue>& aParams) {
  for (const auto& [rawName, value] : aParams) {
    const std::string name = UrlDecodedName(rawName);
    // Names without brackets are the paging numbers; others, such as a cache-busting parameter,
    // are ignored.
    if (name.find('[') == std::string::npos) {
      if (name == "draw") FDraw = ToInt32(value);
      else if (name == "start") FStart = ToInt32(value);
      else if (name == "length") FLength = ToInt32(value);
      continue;
    }
    const std::vector<std::string> parts = BracketParts(name);
    // The number of parts tells the forms apart: search[value] has one, order[0][dir] two and
    // columns[0][search][value] three. Other shapes are skipped.
    if (name.starts_with("search") && parts.size() == 1) {
      if (parts[0] == "value") FSearch.SetValue(value);
      else if (parts[0] == "regex") FSearch.SetRegex(ToBoolean(value));
    } else if (name.starts_with("order") && parts.size() == 2) {
      TDataTableOrder& order = TakeOrAdd(FOrders, parts[0]);
      if (parts[1] == "column") order.Column = ToInt32(value);
      else if (parts[1] == "dir") order.Direction = DirectionOf(value);
    } else if (name.starts_with("columns") && (parts.size() == 2 || parts.size() == 3)) {
      // The entry exists before its value is converted, so a value that throws leaves it behind
      // with its defaults.
      TDataTableColumn& column = TakeOrAdd(FColumns, parts[0]);
      if (parts.size() == 2) {
        if (parts[1] == "data") column.Data = value;
        else if (parts[1] == "name") column.Name = value;
        else if (parts[1] == "searchable") column.Searchable = ToBoolean(value);
        else if (parts[1] == "orderable") column.Orderable = ToBoolean(value);
      } else if (parts[1] == "search") {
        if (parts[2] == "value") column.Search.SetValue(value);
        else if (parts[2] == "regex") column.Search.SetRegex(ToBoolean(value));
      }
    }
  }
}

void TDataTableParams::Load(std::string_view aJSON) {
  if (aJSON.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  const nlohmann::json root = nlohmann::json::parse(aJSON);
  if (!root.is_object()) return;
  // A member missing here sets the field to 0, whereas the form reader leaves a field that is not
  // named as it was.
  FDraw = IntOf(root, "draw");
  FStart = IntOf(root, "start");
  FLength = IntOf(root, "length");
  for (const nlohmann::json& element : ArrayOf(root, "columns")) {
    // Added before the type check, so an element that is not an object still takes its place and
    // the column indices in the orders keep pointing at the right entries.
    TDataTableColumn& column = FColumns.Add();
    if (!element.is_object()) continue;
    column.Data = TextOf(element, "data");
    column.Name = TextOf(element, "name");
    column.Searchable = FlagOf(element, "searchable");
    column.Orderable = FlagOf(element, "orderable");
    ReadSearch(element, column.Search);
  }
  for (const nlohmann::json& element : ArrayOf(root, "order")) {
    // An element that is not an object stays at od_None, while an object without a dir member
    // becomes ascending.
    TDataTableOrder& order = FOrders.Add();
    if (!element.is_object()) continue;
    order.Column = IntOf(element, "column");
    order.Direction = DirectionOf(TextOf(element, "dir"));
  }
  ReadSearch(root, FSearch);
}

}  // namespace DataTable::Params
