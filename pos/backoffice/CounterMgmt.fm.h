#pragma once

#include "CounterMgmt.Controller.h"

#include <BaseForm.h>

class QAction;
class QCalendarWidget;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TDataGrid;

// The counter management module: a calendar and the cards of the sessions of the picked day on
// the left; the selected session's details, summaries, cash flow, held and voided bills on the
// right, with its actions. The logic is TCtrMgmtController.
class TfrmCtrMgmt : public TBaseForm {
public:
  // `reports`: whether the closing reports exist (without them the print buttons are left out).
  TfrmCtrMgmt(QWidget* owner, std::unique_ptr<ICounterObserver> observer, TCtrMgmtServices services,
              bool reports = false);
  ~TfrmCtrMgmt() override;

  TCtrMgmtController& Controller() { return FController; }
  // Shows the controller's list and selection again (after any change the controller made).
  void ShowList();
  // The menu's items as they stand when it opens.
  void PrepareMenu();
  void btnCloseCounterClick();
  void btnCashMgmtClick();
  void imgEditClick();
  void btnSaveEditClick();
  void btnCancelEditClick();

  QCalendarWidget* DateNavigator = nullptr;
  QListWidget* gvCtrLog = nullptr;
  QPushButton* btnPrintBatchReport = nullptr;
  QLabel* lblOpenStatus = nullptr;
  QToolButton* imgPrint = nullptr;
  QToolButton* imgMore = nullptr;
  QPushButton* btnCloseCounter = nullptr;
  QPushButton* btnCashMgmt = nullptr;
  QLabel* lblTerminal = nullptr;
  QLabel* lblCounterNo = nullptr;
  QLabel* lblOpenTime = nullptr;
  QLabel* lblCloseTime = nullptr;
  QLabel* lblOpenBy = nullptr;
  QLabel* lblCloseBy = nullptr;
  QLabel* lblNote = nullptr;
  TDataGrid* gvSales = nullptr;
  QLabel* lblPaymentSummary = nullptr;
  TDataGrid* gvPayment = nullptr;
  QToolButton* imgEdit = nullptr;
  QPushButton* btnSaveEdit = nullptr;
  QPushButton* btnCancelEdit = nullptr;
  TDataGrid* gvDeduction = nullptr;
  QLabel* lblCashSummary = nullptr;
  TDataGrid* gvCashSum = nullptr;
  QTabWidget* tabDetails = nullptr;
  TDataGrid* gvCashFlow = nullptr;
  TDataGrid* gvHoldBill = nullptr;
  TDataGrid* gvVoidBill = nullptr;
  QMenu* puMenu = nullptr;
  QAction* miUndo = nullptr;
  QAction* miViewTransaction = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void BuildLeft(QWidget* panel);
  QWidget* BuildRight();
  void SetupGrids();
  void SetupPaymentGrid(bool editing);
  void ShowDetails();
  void ShowEditing();
  void FitGrids();
  void CardChanged(int row);

  TCtrMgmtController FController;
  bool FReports;
  bool FShowing = false;  // the view is writing the list; its signals are not the user's
  QScrollArea* FDetailsScroll = nullptr;
  QWidget* FSummaryPanels[2] = {};  // payment and cash summaries, shown for closed sessions
};
