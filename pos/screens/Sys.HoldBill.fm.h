#pragma once

#include "Sys.HoldBill.Controller.h"

#include <BaseForm.h>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TClickCard;
class TClickLabel;

// "Hold Bill": the held bills as cards, newest first, with a search by document number. A click
// on a card picks its bill; its delete image deletes the bill after confirmation and the
// "Delete Hold Bill" right. Esc closes without a pick.
class TfrmHoldBillList : public TBaseForm {
public:
  TfrmHoldBillList(const std::vector<THoldBillData>& ABills, std::function<void(std::int64_t)> ADelete,
                   QWidget* AOwner = nullptr);

  // The picked hold id, or none. Loads the held bills; database errors pass to the caller.
  static std::optional<std::int64_t> Execute(QWidget* AOwner = nullptr);

  // The picked hold id (0 until a card is picked).
  std::int64_t Tag() const { return FTag; }

  QLabel* lblBillList = nullptr;
  QLineEdit* edtSearch = nullptr;
  QScrollArea* sbBillList = nullptr;
  QWidget* pnlBillList = nullptr;
  std::vector<TClickCard*> Cards;
  std::vector<TClickLabel*> DeleteImages;

private:
  void AddHoldBillCard(int AIndex);
  void DeleteClick(int AIndex);
  void SearchChange();

  THoldBillListController FController;
  QVBoxLayout* FCardLayout = nullptr;
  std::int64_t FTag = 0;
};
