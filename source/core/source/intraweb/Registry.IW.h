#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// An id-to-class dictionary made on first use and dropped when the web core unloads; the form and
// frame catalogs share it. Ids compare case-sensitively.
template <class TClass>
class TIWRegistry {
public:
  void Register(const std::vector<std::string>& ids, const std::vector<TClass>& classes) {
    if (!FMap) FMap = std::make_shared<std::map<std::string, TClass>>();
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (!FMap->emplace(ids[i], classes[i]).second) throw std::invalid_argument("Duplicate id: " + ids[i]);
  }
  void UnRegister(const std::vector<std::string>& ids) {
    if (!FMap) return;
    for (const std::string& id : ids) FMap->erase(id);
  }
  const TClass* Find(const std::string& id) const {
    if (!FMap) return nullptr;
    const auto it = FMap->find(id);
    return it == FMap->end() ? nullptr : &it->second;
  }
  void Release() { FMap.reset(); }

private:
  std::shared_ptr<std::map<std::string, TClass>> FMap;
};
