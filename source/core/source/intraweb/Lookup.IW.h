#pragma once

#include "DataTable.Init.h"

#include <Framework.DS.h>
#include <Framework.SQL.h>
#include <Framework.ValueList.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a lookup lists and how: the rows, which column is the key, the table the dialog shows and
// its title. The lookup dialog and the controls that open it only consult the definition.
// Definitions initialise themselves in AfterConstruction; make them with NewLookupProp<T>() or
// TIWLookupPropFactory::New, which call it.
class TIWLookupProp {
public:
  virtual ~TIWLookupProp() = default;

  // Sets the table id to "tbLookup".
  virtual void AfterConstruction();

  const std::string& TableID() const { return FTableID; }
  void SetTableID(std::string value) { FTableID = std::move(value); }
  // Free parameters of the definition; made empty on first read, the same list afterwards.
  Framework::IValueList Params();

  // Name of the key in each row as the browser receives it: the field name in lower case.
  virtual std::string KeyField() const = 0;
  // A new table description with the id TableID() and the columns the dialog shows.
  virtual std::shared_ptr<DataTable::Init::TDataTableInit> NewTableInit() const = 0;
  // Whether the dialog offers a QR-code scanner.
  virtual bool QRScanner() const { return false; }
  // Title of the dialog, as text.
  virtual std::string Title() const { return {}; }

private:
  std::string FTableID;
  Framework::IValueList FParams;
};

// A definition whose rows come from a select on the session's company database.
class TIWLookupProp_SQL : public TIWLookupProp {
public:
  void SetClauseFactory(std::shared_ptr<const Framework::IClauseFactory> aFactory) { FClauseFactory = std::move(aFactory); }
  // The factory's clause when one is set, else NewSQLClause().
  Framework::TSqlPart SQLClause() const;
  virtual Framework::TSqlPart NewSQLClause() const = 0;

private:
  std::shared_ptr<const Framework::IClauseFactory> FClauseFactory;
};

// A definition whose rows are the records of a data set it gives.
class TIWLookupProp_DS : public TIWLookupProp {
public:
  virtual std::shared_ptr<Framework::IDS> DS() = 0;
};

template <class T>
std::unique_ptr<T> NewLookupProp() {
  auto prop = std::make_unique<T>();
  prop->AfterConstruction();
  return prop;
}

// Makes a definition of one class.
using TIWLookupPropClass = std::function<std::unique_ptr<TIWLookupProp>()>;

template <class T>
TIWLookupPropClass IWLookupPropClassOf() {
  return [] { return std::unique_ptr<TIWLookupProp>(NewLookupProp<T>()); };
}

// The process-wide catalog of definition classes by id (ids compare case-sensitively). Page
// packages register their definitions when loaded and remove them when unloaded; requests only
// read it, so it takes no lock.
class TIWLookupPropFactory {
public:
  // A new definition of the id's class, owned by the caller. Throws std::runtime_error
  // "IWLookupProp (<id>) not found." for an unknown id.
  static std::unique_ptr<TIWLookupProp> New(const std::string& aID);
  // Adds each pair in order. EIWAssertion ("Lookup.IW") for arrays of unequal length; an id
  // already present throws std::invalid_argument and stops there, the pairs before it staying.
  static void Register(const std::vector<std::string>& aIDs, const std::vector<TIWLookupPropClass>& aLookupProps);
  // Removes the ids; ids that are not registered are passed over.
  static void UnRegister(const std::vector<std::string>& aIDs);
  // Drops the catalog, as the web core does when it unloads.
  static void ReleaseCatalog();
};
