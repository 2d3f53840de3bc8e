#pragma once

#include <WebDBControls.h>

#include <string>

// Shows the next document number as the placeholder of a data-aware edit, and updates it in the
// open page when the record's document-number set ("DocNoSetKey") changes. Owned by the page.
class TIWNextDocNo : public TWebComponent {
public:
  TIWNextDocNo(TIWAppForm& aOwner, TIWDBEdit& aControl, std::string aFieldName);
  // The text of the field holding the next number.
  std::string GetNextDocNo() const;

private:
  TIWDBEdit& FControl;
  std::string FFieldName;
  TIWAppForm& FForm;
};
