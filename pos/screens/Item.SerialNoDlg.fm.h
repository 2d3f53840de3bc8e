#pragma once

#include "Item.SerialNoDlg.Controller.h"

#include <BaseForm.h>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Choose Serial Number" lookup: the item's serial numbers in stock at the location and unsold,
// to be ticked, with a search that keeps ticks on rows it hides. Enter applies, Esc cancels,
// wherever the focus is.
class TfrmSerialNoDlg : public TBaseForm {
public:
  TfrmSerialNoDlg(const std::vector<std::string>& AInStock, const std::vector<std::string>& ACurrentSerials,
                  const std::vector<std::string>& AExcludedSerials, QWidget* AOwner = nullptr);

  // Loads the serial numbers in stock (database errors pass to the caller) and shows the window;
  // true with the ticked numbers in list order, false with none.
  static bool Execute(const std::string& AItemCode, const std::string& ALocationCode,
                      const std::vector<std::string>& ACurrentSerials, const std::vector<std::string>& AExcludedSerials,
                      std::vector<std::string>& ASelectedSerials, QWidget* AOwner = nullptr);

  TSerialNoDlgController& Controller() { return FController; }

  QLineEdit* btnSearchEdit = nullptr;
  QTableWidget* gvSerialNo = nullptr;
  QLabel* lblCount = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void ApplyFilter();

  TSerialNoDlgController FController;
};
