#pragma once

#include "BaseCheckoutScreen.fm.h"

#include <functional>
#include <memory>

class QGridLayout;
class QStackedWidget;
class QSplitter;
class TCatalogueView;
class TQtyKeypad;

// The classic layout: action buttons stacked at the right edge, title commands side by side in the
// bottom bar beside the totals and the payment strip. Its buttons follow the "CheckoutMode" setting.
class TfrmClassicCheckout : public TfrmBaseCheckout {
public:
  TfrmClassicCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured);

protected:
  void PlaceControls() override;
  void LoadButtonDefinitions() override;
  void PlaceActionButtons() override;
  void LayoutResize() override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void ArrangeButtons();
};

// The layouts that page their two button groups in one panel: "More" shows the title commands,
// "Previous" the action buttons again. The page in front stays in front across rebuilds.
class TfrmPagedCheckout : public TfrmBaseCheckout {
public:
  // Shows the title commands (true) or the action buttons.
  void ShowSysButtonPage(bool ASys);
  bool SysButtonPageShown() const;

protected:
  TfrmPagedCheckout(QWidget* AOwner, TScreenLayout ALayout, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured,
                    int ARows, int ACols);
  // The simple touch and touch layouts take typed quantities in the grid's quantity cell.
  void MakeQtyCellEditable(bool AWithStepButtons);
  void LoadButtonDefinitions() override;
  void PlaceActionButtons() override;
  void RegPOSBtnAction() override;
  void LayoutShow() override;
  // The button panel with its two pages.
  QWidget* MakeButtonPages();
  // A column of the button pages above the payment strip.
  QWidget* ButtonsOverPayment();

  QStackedWidget* FPages = nullptr;
  QWidget* grdItemButtons = nullptr;
  QWidget* grdSysButtons = nullptr;
  int FRows;
  int FCols;
};

class TfrmNumpadCheckout : public TfrmPagedCheckout {
public:
  TfrmNumpadCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured);
  TQtyKeypad& Keypad() const { return *FKeypad; }

protected:
  void PlaceControls() override;
  // Enter in the quantity box applies it, after the form keys (a double Enter still pays).
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  TQtyKeypad* FKeypad = nullptr;
};

// The catalogue layout: a catalogue of item tiles at the left edge, whose width the cashier drags
// and which is kept in the grid layout file.
class TfrmCatalogueCheckout : public TfrmPagedCheckout {
public:
  TfrmCatalogueCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured);
  // After a synchronisation: the catalogue is rebuilt under the busy window.
  void BuildUI() override;
  TCatalogueView& Catalogue() const { return *FCatalogue; }

protected:
  void PlaceControls() override;
  void LayoutShow() override;
  void hideEvent(QHideEvent* AEvent) override;

private:
  void RebuildCatalogue();
  TCatalogueView* FCatalogue = nullptr;
  QSplitter* FSplitter = nullptr;
};

class TfrmSimpleTouchCheckout : public TfrmPagedCheckout {
public:
  TfrmSimpleTouchCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured);

protected:
  void PlaceControls() override;
  void LayoutResize() override;
  void LayoutShow() override;
};

class TfrmTouchCheckout : public TfrmPagedCheckout {
public:
  TfrmTouchCheckout(QWidget* AOwner, TCheckoutServices AServices, TConfiguredButtonsFunc AConfigured);
  TQtyKeypad& Keypad() const { return *FKeypad; }

protected:
  void PlaceControls() override;

private:
  TQtyKeypad* FKeypad = nullptr;
};

// The window of a layout; null for a value that names none.
std::unique_ptr<TfrmBaseCheckout> MakeCheckoutLayout(TScreenLayout ALayout, QWidget* AOwner, TCheckoutServices AServices,
                                                     TConfiguredButtonsFunc AConfigured);
