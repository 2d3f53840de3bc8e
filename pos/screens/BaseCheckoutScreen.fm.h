#pragma once

#include "BaseCheckoutScreen.Controller.h"
#include "BaseCheckoutScreen.View.h"
#include "CheckoutLayout.h"

#include <BaseForm.h>
#include <GridColumn.h>
#include <ModuleInterfaces.h>

#include <QList>

#include <exception>
#include <functional>

#include <memory>
#include <string>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;
class TDataGrid;
class TfrmPaymentButtons;

// The shown configured button rows, by SEQ.
using TConfiguredButtonsFunc = std::function<std::vector<TPosButton>()>;

// The base window of the five checkout layouts: the search box, the cart grid, the totals, the
// bill's header (number, promoter, price tag), the action buttons and the payment strip. The sale
// itself is the controller's; this window moves keys, clicks and texts between it and the widgets.
//
// A layout (CheckoutLayouts.fm.h) derives from it, places the widgets the base creates into its own
// panels (PlaceControls), and chooses its button set and strip grid. The window sees every key
// before the focused control does (the controller's form keys), and the configured shortcuts of its
// buttons fire through the application's shortcut filter while the window is shown.
class TfrmBaseCheckout : public TBaseForm, public IBaseCheckoutView, public ICheckoutModule {
public:
  ~TfrmBaseCheckout() override;

  TScreenLayout Layout() const { return FLayout; }
  TBaseCheckoutScreenController& Controller() { return *FController; }

  // --- IBaseCheckoutView ---
  bool HasSearchBox() const override { return FSearchEdit != nullptr; }
  std::string SearchText() const override;
  void SetSearchText(const std::string& AText) override;
  void FocusSearchBox() override;
  void FocusCartGrid() override;
  void FocusRow(int ARecNo) override;
  bool HasTotalLabel() const override { return lblTotalAmount != nullptr; }
  void ShowTotals(const TCheckoutTotalsTexts& ATexts) override;
  void ShowPromoter(const std::string& ACode) override;
  void ShowPriceTag(const std::string& ACode) override;
  void ShowDocNo(const std::string& ADocNo) override;
  bool IsShownAndFocusable() const override;

  // --- ICheckoutModule ---
  void UI_CreatePaymentButton() override;
  void UI_UpdateDocNo() override { FController->UI_UpdateDocNo(); }
  void Cart_ReaddItemAfterSync() override;

  // The buttons of the two groups as built for the current screen ("TC", "AB").
  const QList<QToolButton*>& SysButtons() const { return FSysButtons; }
  const QList<QToolButton*>& ItemButtons() const { return FItemButtons; }
  TfrmPaymentButtons* PaymentButtons() const { return FPaymentButtons; }
  TDataGrid* CartGrid() const { return FGrid; }

  // Runs the action of the definition at ATag of the current screen through the controller's
  // registry; an unknown tag or an unregistered action does nothing.
  void ExecuteButtonAction(int ATag);
  // A payment-method button of the strip (the method's code), and the strip's "More Payment".
  void PaymentMethodClick(const std::string& ACode);
  void ProceedToPayment();

protected:
  TfrmBaseCheckout(QWidget* AOwner, TScreenLayout ALayout, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured);
  // The layout's constructor calls this last: places the controls and runs the creation steps.
  void Initialize();

  // The layout puts the base's controls into its panels.
  virtual void PlaceControls() = 0;
  // Fills the controller's definitions of the current screen (the layout's default set, or the
  // configured rows).
  virtual void LoadButtonDefinitions() = 0;
  // Puts the buttons of the two groups into their panels; called after every rebuild.
  virtual void PlaceActionButtons() = 0;
  // Fills the controller's action registry; page-switching layouts add MORE and PREVIOUS to it.
  virtual void RegPOSBtnAction();
  // The show steps of the layout (the order differs between layouts); the base runs BaseShow.
  virtual void LayoutShow();
  void BaseShow();
  virtual void LayoutResize() {}

  // Rebuilds the definitions and the buttons of both groups. The registry is emptied with them, so
  // RegPOSBtnAction runs again before a button is pressed.
  void UI_CreateActionButtons();
  void ClearActionButtons();
  // The controller's registry and definitions, which the buttons are made from.
  TCheckoutActions& Actions() { return FController->Actions(); }
  std::vector<TPosButton> ConfiguredButtons() const { return FConfigured ? FConfigured() : std::vector<TPosButton>{}; }
  // The layout's default set, each entry with the shortcut key of its configured row.
  void LoadPosButtons(const std::vector<TPosButton>& ADefaultSet) { Actions().LoadPosButtons(ADefaultSet, ConfiguredButtons()); }

  // Runs a controller action at the window's action boundary: an error is shown once.
  template <class F>
  void Guarded(F&& AAction) {
    try {
      AAction();
    } catch (const std::exception& e) {
      PosMessageDlg(e.what(), mtError, mbOK);
    }
  }
  // The cart grid's columns (AEditing: cells of writable columns can be typed into).
  void SetupCartColumns(std::vector<TGridColumn> AColumns, bool AEditing);
  // Columns a narrow layout leaves out until the cashier shows them (the stored layout wins).
  void HideCartColumns(const std::vector<std::string>& ANames);
  // The width of the screen the window is on (its own width before it is placed on one).
  int ScreenWidth() const;

  // A grid panel of equal cells holding a group's buttons row by row (page-switching layouts).
  static void FillButtonGrid(QGridLayout* AGrid, const QList<QToolButton*>& AButtons, int ARows, int ACols);

  void showEvent(QShowEvent* AEvent) override;
  void hideEvent(QHideEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  // Controls the base creates; every layout places them.
  QLineEdit* FSearchEdit = nullptr;  // btnSearchEdit
  QPushButton* btnItemLookUp = nullptr;
  QPushButton* btnMoveUp = nullptr;
  QPushButton* btnMoveDown = nullptr;
  TDataGrid* FGrid = nullptr;  // grItemCart
  QLabel* lblItemQty = nullptr;
  QLabel* lblTotalDisc = nullptr;
  QLabel* lblSubTotalAmount = nullptr;
  QLabel* lblTaxAmount = nullptr;
  QLabel* lblBillDiscAmount = nullptr;
  QLabel* lblTotalAmount = nullptr;
  QPushButton* imgBillDisc = nullptr;
  QLabel* lblBillNo = nullptr;
  QLabel* lblPromoterDesc = nullptr;
  QLabel* lblPriceTagCode = nullptr;
  QFrame* pnlHeader = nullptr;        // logo, bill number, promoter, price tag
  QFrame* pnlLogo = nullptr;
  QFrame* pnlMember = nullptr;        // the membership card
  QFrame* pnlSearchBar = nullptr;     // search box, lookup and move buttons
  QFrame* pnlPurchaseInfo = nullptr;  // the totals
  QFrame* pnlPayment = nullptr;       // receives the payment strip
  QWidget* pnlItemButton = nullptr;   // action buttons ("AB")
  QWidget* pnlSysButton = nullptr;    // title commands ("TC")

private:
  void CreateControls();
  void PrepareCartGrid();
  void ShowGridLayout(bool ARestore);
  void StretchNameColumn();
  QToolButton* MakeActionButton(const TCheckoutActionEntry& AEntry);
  bool FormKeyDown(QKeyEvent& AEvent);
  bool GridKeyDown(QKeyEvent& AEvent);
  bool GridWheel(int ADelta);
  void GridCellClicked(int AColumn);

  TScreenLayout FLayout;
  TConfiguredButtonsFunc FConfigured;
  bool FCartEditing = false;
  std::unique_ptr<TBaseCheckoutScreenController> FController;
  QList<QToolButton*> FSysButtons;
  QList<QToolButton*> FItemButtons;
  std::vector<int> FShortcutIds;
  TfrmPaymentButtons* FPaymentButtons = nullptr;
};
