/*
 * Maps ids to functions that build pages, in one catalog shared by the whole process. Ids must be
 * registered before New is called for them, and New stamps each page with its id.
 */
#include "Form.Factory.IW.h"

#include "Common.IW.h"
#include "Registry.IW.h"

namespace {
TIWRegistry<TIWAppFormClass> Catalog;
}

void TIWFormFactory::Register(const std::vector<std::string>& aIDs, const std::vector<TIWAppFormClass>& aForms) {
  IWAssert(aIDs.size() == aForms.size(), "Form.Factory.IW", "ids and form classes differ in number");
  Catalog.Register(aIDs, aForms);
}

void TIWFormFactory::UnRegister(const std::vector<std::string>& aIDs) { Catalog.UnRegister(aIDs); }

std::unique_ptr<TIWAppForm> TIWFormFactory::New(const std::string& aID, TWebComponent* aOwner) {
  const TIWAppFormClass* formClass = Catalog.Find(aID);
  if (!formClass) throw std::runtime_error("Form class (" + aID + ") not found.");
  std::unique_ptr<TIWAppForm> form = (*formClass)(aOwner);
  form->HelpType = THelpType::Keyword;
  // TIWFormController::FindForm compares this keyword, so an open page can be found again by its
  // id.
  form->HelpKeyword = aID;
  return form;
}

bool TIWFormFactory::Registered(const std::string& aID) { return Catalog.Find(aID) != nullptr; }

void TIWFormFactory::ReleaseCatalog() { Catalog.Release(); }
