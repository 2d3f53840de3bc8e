#pragma once

#include "Sys.TagListBase.Controller.h"

#include <BaseForm.h>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class TClickCard;
class TClickLabel;

// A tag picker over a code/description table ("Price Tag", "Promoter"): the current selection on
// top with its reset cross, then a searchable column of cards. A click on a card picks it; Enter
// in the search box picks the card whose code equals the text; the cross asks for the default.
// Esc cancels.
class TfrmTagListBase : public TBaseForm {
public:
  TfrmTagListBase(TTagTable ATable, std::vector<TTagEntry> AEntries, QWidget* AOwner = nullptr);

  // Loads the table (database errors pass to the caller), opens on the bill's code and
  // description; true with the picked code or the reset flag, false when cancelled (both empty).
  static bool Execute(const TTagTable& ATable, const std::string& ACode, const std::string& ADesc, std::string& ASelected,
                      bool& AResetToDefault, QWidget* AOwner = nullptr);

  TTagListController& Controller() { return FController; }
  void InitializeCurrentTag(const std::string& ACode, const std::string& ADesc);

  TClickLabel* lblSelectTag = nullptr;  // of the price tags, also a reset
  QLineEdit* edtSearch = nullptr;
  QLabel* lblCurTagDesc = nullptr;
  QLabel* lblCurTagCode = nullptr;
  TClickLabel* lblReset = nullptr;
  QLabel* lblAvailableTag = nullptr;
  QScrollArea* sbTagList = nullptr;
  QWidget* pnlNotFound = nullptr;
  QLabel* lblNotFound = nullptr;
  std::vector<TClickCard*> Cards;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void SearchChange();
  void Pick(int AEntry);
  void ShowCurrent();

  TTagListController FController;
};
