#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DataTable {

enum class TOrderDirection { od_None = 0, od_Ascending = 1, od_Descending = 2 };

// The request a DataTables table sends with every redraw in server-side mode: the page wanted,
// the global search, the sort orders and the columns.
namespace Params {

struct TDataTableSearch {
  bool Regex = false;
  std::string Value;
  void SetRegex(bool value) { Regex = value; }
  void SetValue(std::string value) { Value = std::move(value); }
};

struct TDataTableColumn {
  std::string Data;  // the column's data property in the row objects
  std::string Name;
  bool Orderable = false;
  TDataTableSearch Search;
  bool Searchable = false;
};

struct TDataTableOrder {
  std::int32_t Column = 0;  // index into the request's columns, not checked here
  TOrderDirection Direction = TOrderDirection::od_None;
};

// A growable list; Items expects 0 <= index < Count (unchecked beyond an assertion).
template <typename T>
class TOwnedList {
public:
  T& Add() { return *FItems.emplace_back(std::make_unique<T>()); }
  int Count() const { return int(FItems.size()); }
  T& Items(int index) { return *FItems.at(std::size_t(index)); }
  const T& Items(int index) const { return *FItems.at(std::size_t(index)); }

private:
  std::vector<std::unique_ptr<T>> FItems;
};

using TDataTableColumns = TOwnedList<TDataTableColumn>;
using TDataTableOrders = TOwnedList<TDataTableOrder>;

class TDataTableParams {
public:
  using TNameValue = std::pair<std::string, std::string>;

  // Reads the form-field form (columns[0][data]=...): names are URL-decoded, values taken as they
  // stand. Throws std::invalid_argument for an integer or Boolean value that does not convert and
  // for a negative index; entries read before stay set. Orders and columns are taken by index
  // when it is below their count, else appended (indices are expected to rise from 0).
  void Load(const std::vector<TNameValue>& aParams);
  // Reads the JSON form. Empty or blank text, or a top-level value that is not an object, sets
  // nothing; text that is not JSON throws nlohmann::json::parse_error before anything is set.
  void Load(std::string_view aJSON);

  TDataTableColumns& Columns() { return FColumns; }
  const TDataTableColumns& Columns() const { return FColumns; }
  TDataTableOrders& Orders() { return FOrders; }
  const TDataTableOrders& Orders() const { return FOrders; }
  const TDataTableSearch& Search() const { return FSearch; }
  TDataTableSearch& Search() { return FSearch; }
  std::int32_t Draw() const { return FDraw; }
  std::int32_t Length() const { return FLength; }  // -1: all rows
  std::int32_t Start() const { return FStart; }
  void SetDraw(std::int32_t value) { FDraw = value; }
  void SetLength(std::int32_t value) { FLength = value; }
  void SetStart(std::int32_t value) { FStart = value; }

private:
  TDataTableColumns FColumns;
  std::int32_t FDraw = 0;
  std::int32_t FLength = 0;
  TDataTableOrders FOrders;
  TDataTableSearch FSearch;
  std::int32_t FStart = 0;
};

}  // namespace Params
}  // namespace DataTable
