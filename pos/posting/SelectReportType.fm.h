#pragma once

#include "SelectReportType.Controller.h"

#include <BaseForm.h>

#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;

// "Select Report Type": a modal picker of one of the seven report types as cards with a search.
class TfrmSelectReportType : public TBaseForm {
public:
  explicit TfrmSelectReportType(QWidget* owner = nullptr);

  // True with the chosen type's GUID when closed with Apply; false with an empty dataMap.
  static bool Execute(std::string& dataMap);

  TSelectReportTypeController& Controller() { return FController; }
  QLineEdit* SearchBox() const { return FSearch; }
  const std::vector<QFrame*>& Cards() const { return FCards; }
  QWidget* NotFoundPanel() const { return FNotFound; }
  QScrollArea* List() const { return FScroll; }
  void ClickCard(int index);
  void DoubleClickCard(int index);
  void ApplyClicked();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ShowSearch();
  void Paint();

  TSelectReportTypeController FController;
  QLineEdit* FSearch = nullptr;
  QScrollArea* FScroll = nullptr;
  QWidget* FNotFound = nullptr;
  std::vector<QFrame*> FCards;
};
