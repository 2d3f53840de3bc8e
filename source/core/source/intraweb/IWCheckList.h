#pragma once

#include <WebStdControls.h>

#include <map>
#include <string>
#include <vector>

struct TIWCheckListItem {
  bool Checked = false;
  std::string Value;
};

// A list in a region whose entries the user reorders by dragging and, with check boxes, ticks;
// ticked entries stay before unticked ones. Every change sends the whole list to the callback
// "SetList_<region name>". Values and captions are written into the page escaped. Owned by the
// page.
class TIWCheckList : public TWebComponent {
public:
  // The region must have no render handler of its own (EIWAssertion "IWCheckList").
  TIWCheckList(TIWAppForm& aOwner, TIWRegion& aRegion, bool aShowCheckBox);

  void Add(const std::string& aValue, const std::string& aCaption, bool aChecked);
  // The values of the ticked entries in their order, joined by the delimiter.
  std::string GetSelectedStr(char aDelimiter) const;
  // The values of all entries in their order, joined by the delimiter.
  std::string GetSortedStr(char aDelimiter) const;
  const std::vector<TIWCheckListItem>& Items() const { return FItems; }
  const std::string& SetListCallbackName() const { return FSetListCallbackName; }

  // The callback: "list" holds a JSON array of {"value": text, "checked": Boolean}; the entries
  // become these, in this order. Throws std::invalid_argument, the entries staying as they were,
  // when "list" is not such an array or its values are not exactly the entries' values.
  void SetList(const TIWParams& aParams);

private:
  void RenderItems(TIWHTMLTag& tag) const;
  std::string Script() const;

  std::map<std::string, std::string> FCaptions;
  std::vector<TIWCheckListItem> FItems;
  TIWRegion& FRegion;
  std::string FSetListCallbackName;
  bool FShowCheckBox;
};
