#pragma once

#include "CloseCounter.Controller.h"

#include <BaseForm.h>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TDataGrid;
class TfrmCashCount;

// The close dialog: per payment method, currency and rate the expected amount (masked unless the
// user may see it), the counted amount typed in, the difference; the cash count, the drawer, and
// the print and e-mail choices. Proceed ends with OK and hands the summary over.
class TfrmCloseCounter : public TBaseForm {
public:
  TfrmCloseCounter(QWidget* owner, std::int64_t counterID, TCloseCounterServices services);
  ~TfrmCloseCounter() override;

  // Runs the dialog; on OK `choice` carries the summary and the choices.
  static int Execute(QWidget* owner, std::int64_t counterID, TCloseCounterServices services, TCloseCounterChoice& choice);

  TCloseCounterController& Controller() { return FController; }
  // A click on a column header, as the grid reports it.
  void HeaderClicked(const std::string& columnName);
  void btnCashCountClick();
  void lblEmailClick();
  void btnProceedClick();
  // Shows lblMore exactly while rows lie below the visible area.
  void UpdateScrollHint();
  // The cash count window of this dialog, made on first use.
  TfrmCashCount& CashCountForm();

  QLabel* lblCloseSum = nullptr;
  TDataGrid* gvPmSummary = nullptr;
  QCheckBox* cbPrintCloseReport = nullptr;
  QComboBox* cbCloseCounterTemplate = nullptr;
  QCheckBox* cbSendGmail = nullptr;
  QLabel* lblEmail = nullptr;
  QLabel* lblClose = nullptr;
  QLabel* lblMore = nullptr;
  QLabel* imgEye = nullptr;  // the eye drawn on the "Difference" header
  QPushButton* btnCashCount = nullptr;
  QPushButton* btnOpenDrawer = nullptr;
  QPushButton* btnProceed = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Bind();
  void RefreshMask();
  void PlaceEye();
  void ShowEmail();

  TCloseCounterController FController;
  TfrmCashCount* FCashCountForm = nullptr;
};
