#pragma once

#include <WebForm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes a page of one class; `owner` may be null.
using TIWAppFormClass = std::function<std::unique_ptr<TIWAppForm>(TWebComponent* owner)>;

template <class T>
TIWAppFormClass IWAppFormClassOf() {
  return [](TWebComponent* owner) { return std::make_unique<T>(owner); };
}

// The process-wide catalog of page classes by id (ids compare case-sensitively). Page packages
// register their ids when loaded and remove them when unloaded; requests only read it, so it takes
// no lock.
class TIWFormFactory {
public:
  // Adds each pair in order. EIWAssertion ("Form.Factory.IW") for arrays of unequal length; an id
  // already present throws std::invalid_argument and stops there, the pairs before it staying.
  static void Register(const std::vector<std::string>& aIDs, const std::vector<TIWAppFormClass>& aForms);
  // Removes the ids; ids that are not registered are ignored.
  static void UnRegister(const std::vector<std::string>& aIDs);
  // A new page of the id's class, its help keyword set to the id. Throws std::runtime_error
  // "Form class (<id>) not found." for an unknown id.
  static std::unique_ptr<TIWAppForm> New(const std::string& aID, TWebComponent* aOwner);
  static bool Registered(const std::string& aID);
  // Drops the catalog, as the web core does when it unloads.
  static void ReleaseCatalog();
};
