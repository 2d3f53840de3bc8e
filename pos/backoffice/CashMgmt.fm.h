#pragma once

#include "CashMgmt.Controller.h"
#include "CounterObserver.h"

#include <BaseForm.h>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One painted mode box ("Cash In", "Cash Out"); a press selects it.
class TModeBox : public QWidget {
public:
  TModeBox(const QString& caption, QWidget* parent);
  bool Selected = false;
  std::function<void()> OnPress;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QString FCaption;
};

// The cash in/out dialog: the mode, the amount, the reason (255 characters at most), and whether
// to open the drawer and print a receipt afterwards. Ends with OK once the movement is written.
class TfrmCashMgmt : public TBaseForm {
public:
  TfrmCashMgmt(QWidget* owner, std::int64_t counterID);

  // Shows the dialog; on OK `choice` holds the cash type and the two choices (reset on Cancel).
  static int Execute(QWidget* owner, std::int64_t counterID, TCashMgmtChoice& choice);

  void SetMode(bool cashIn);
  void btnSaveClick();
  TCashMgmtController& Controller() { return FController; }

  TModeBox* pbModeCashIn = nullptr;
  TModeBox* pbModeCashOut = nullptr;
  QLineEdit* edAmount = nullptr;
  QPlainTextEdit* edReason = nullptr;
  QLabel* lblCounter = nullptr;
  QComboBox* cbCashFlowTemplate = nullptr;
  QCheckBox* cbOpenDrawer = nullptr;
  QCheckBox* cbPrintReceipt = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
  bool FShouldPrint = false;
  bool FShouldOpenDrawer = false;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ReasonChanged();

  TCashMgmtController FController;
};

// The success confirmation of a cash movement; closing it opens the drawer and prints as asked.
class TfrmCashSuccess : public TBaseForm {
public:
  TfrmCashSuccess(QWidget* owner, const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer);

  static int Execute(const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer);
  void btnOKClick();

  QLabel* imgCashSuccess = nullptr;
  QLabel* lblCashSuccess = nullptr;
  QPushButton* btnOK = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  bool FShouldPrint;
  bool FShouldOpenDrawer;
};
