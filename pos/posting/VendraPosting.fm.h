#pragma once

#include "VendraPosting.Controller.h"

#include <BaseForm.h>
#include <ModuleInterfaces.h>

#include <memory>
#include <string>

class QDateEdit;
class QLabel;
class QPushButton;
class TDataGrid;

// The modal progress window of a posting run (a TfrmProgressScreen owned by `owner`), with its
// caption and title `title` and the subtitle given.
std::unique_ptr<IPostingProgress> MakePostingProgressWindow(QWidget* owner, const std::string& title,
                                                            const std::string& subtitle);

// The posting module (amVendraPosting): the closed counter sessions of a date range with their
// amounts, posted state and invoice numbers; the selected ones are posted with Post or Space.
class TfrmVendraPosting : public TBaseForm, public IPostingModule {
public:
  TfrmVendraPosting(QWidget* owner, TPostingServices services);
  ~TfrmVendraPosting() override;

  void FilterByCounter(std::int64_t counterID) override;
  TVendraPostingController& Controller() { return FController; }
  // Posts the selected rows, as the Post button does.
  void btnPostClick();

  QPushButton* btnPost = nullptr;
  QDateEdit* edDateFrom = nullptr;
  QDateEdit* edDateTo = nullptr;
  QLabel* lblVendraPosting = nullptr;
  QLabel* lblPostingType = nullptr;
  QLabel* lblInfo = nullptr;
  QLabel* lblTotalAmount = nullptr;
  QLabel* lblSelectedCount = nullptr;
  TDataGrid* grPosting = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ShowDates();
  void DateEditChanged();
  void ShowGrid();
  void UpdateSelectionSummary();

  TVendraPostingController FController;
  bool FInitializing = false;
};

// Registers the posting module window; `services` reach the e-invoice resend and the back office.
void InstallPosting(TPostingServices services);
