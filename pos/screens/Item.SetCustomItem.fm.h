#pragma once

#include "Item.SetCustomItem.Controller.h"

#include <BaseForm.h>

#include <string>

class QLineEdit;
class QPushButton;

// "Custom Item": the name and price of an open item line. Enter applies, Esc cancels.
class TfrmSetCustomItem : public TBaseForm {
public:
  TfrmSetCustomItem(const std::string& AName, Currency APrice, QWidget* AOwner = nullptr);

  // True with the trimmed name and the price; false with both empty.
  static bool Execute(const std::string& AName, Currency APrice, std::string& ANewName, Currency& ANewPrice,
                      QWidget* AOwner = nullptr);

  QLineEdit* edName = nullptr;
  QLineEdit* edPrice = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnApply = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

private:
  void Apply();

  TSetCustomItemController FController;
};
