#pragma once

#include <string>
#include <vector>

// The report-type picker: one card per report type, a search over their names and one chosen
// card. The view shows what Cards() and NotFound() say.
class TSelectReportTypeController {
public:
  struct TCard {
    std::string DataMap;
    std::string Caption;
    bool Visible = true;
  };

  TSelectReportTypeController();

  const std::vector<TCard>& Cards() const { return FCards; }
  // Shows the cards whose caption contains the trimmed text, any letter case; all for none.
  void Search(const std::string& text);
  // True when a search text matched no card: the list is hidden and "Report Type Not Found" shown.
  bool NotFound() const { return FNotFound; }
  void Select(int index);
  int Selected() const { return FSelected; }
  const std::string& SelectedDataMap() const;
  // True when a type is chosen; otherwise warns "Please select a report type." and stays.
  bool Apply();

private:
  std::vector<TCard> FCards;
  int FSelected = -1;
  bool FNotFound = false;
};
