#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Framework {

// A list of values in the order they were added, each kept as text: the free parameters of a
// definition, the keys a multiple choice holds. Shared by whoever reads it (IValueList).
class TValueList {
public:
  void Clear() { FItems.clear(); }
  void Add(std::string value) { FItems.push_back(std::move(value)); }
  int Count() const { return int(FItems.size()); }
  // Throws std::out_of_range for an index outside 0 .. Count() - 1.
  const std::string& Items(int index) const { return FItems.at(std::size_t(index)); }
  const std::vector<std::string>& Values() const { return FItems; }

private:
  std::vector<std::string> FItems;
};

using IValueList = std::shared_ptr<TValueList>;

inline IValueList NewValueList() { return std::make_shared<TValueList>(); }

}  // namespace Framework
