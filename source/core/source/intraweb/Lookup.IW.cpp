/*
 * Keeps one process-wide catalog of maker functions by id, from which New runs the one found to
 * produce a definition. Definitions create their parameter list on first use, and a select
 * definition prefers a clause factory set on it to its own clause.
 */
#include "Lookup.IW.h"

#include "Common.IW.h"
#include "Registry.IW.h"

#include <stdexcept>

namespace {
TIWRegistry<TIWLookupPropClass> Catalog;
}

// An override that does not call this leaves the table id empty until SetTableID.
void TIWLookupProp::AfterConstruction() { FTableID = "tbLookup"; }

Framework::IValueList TIWLookupProp::Params() {
  if (!FParams) FParams = Framework::NewValueList();
  return FParams;
}

Framework::TSqlPart TIWLookupProp_SQL::SQLClause() const {
  return FClauseFactory ? FClauseFactory->NewClause() : NewSQLClause();
}

std::unique_ptr<TIWLookupProp> TIWLookupPropFactory::New(const std::string& aID) {
  const TIWLookupPropClass* propClass = Catalog.Find(aID);
  if (!propClass) throw std::runtime_error("IWLookupProp (" + aID + ") not found.");
  return (*propClass)();
}

void TIWLookupPropFactory::Register(const std::vector<std::string>& aIDs,
                                    const std::vector<TIWLookupPropClass>& aLookupProps) {
  // Checked before the catalog is touched, so unequal arrays register nothing.
  IWAssert(aIDs.size() == aLookupProps.size(), "Lookup.IW", "ids and lookup classes differ in number");
  Catalog.Register(aIDs, aLookupProps);
}

void TIWLookupPropFactory::UnRegister(const std::vector<std::string>& aIDs) { Catalog.UnRegister(aIDs); }

void TIWLookupPropFactory::ReleaseCatalog() { Catalog.Release(); }
