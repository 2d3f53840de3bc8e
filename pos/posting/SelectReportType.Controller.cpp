/*
 * Holds the picker's state apart from any widget. The constructor makes one visible card per entry
 * of ReportTypes, and a search flips only the Visible flags, so card positions stay fixed. The
 * selection is an index into that full list, which is why it survives a search that hides the
 * chosen card.
 */
#include "SelectReportType.Controller.h"

#include "ReportTypes.h"

#include <PosDialogs.h>

#include <algorithm>
#include <cctype>

namespace {
std::string Lower(std::string text) {
  // The unsigned char parameter is needed because std::tolower is undefined for negative char
  // values, which bytes outside ASCII can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}
}  // namespace

TSelectReportTypeController::TSelectReportTypeController() {
  for (const TReportType& type : ReportTypes) FCards.push_back({type.DataMap, type.DisplayName, true});
}

void TSelectReportTypeController::Search(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::string wanted = first == std::string::npos ? "" : Lower(text.substr(first, text.find_last_not_of(" \t") - first + 1));
  bool any = false;
  for (TCard& card : FCards) {
    card.Visible = wanted.empty() || Lower(card.Caption).find(wanted) != std::string::npos;
    any = any || card.Visible;
  }
  FNotFound = !wanted.empty() && !any;
}

void TSelectReportTypeController::Select(int index) {
  if (index >= 0 && index < int(FCards.size())) FSelected = index;
}

const std::string& TSelectReportTypeController::SelectedDataMap() const {
  static const std::string none;
  return FSelected >= 0 ? FCards[std::size_t(FSelected)].DataMap : none;
}

bool TSelectReportTypeController::Apply() {
  if (FSelected >= 0) return true;
  PosMessageDlg("Please select a report type.", mtWarning, mbOK);
  return false;
}
