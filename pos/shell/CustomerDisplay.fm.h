#pragma once

#include "CustomerDisplay.Controller.h"

#include <BaseForm.h>

#include <memory>

class QAbstractItemModel;
class QLabel;
class QTableView;
class QTimer;
class QFrame;

// The customer-facing screen on a second monitor: the cart with its totals on the left, a slide
// show of pictures (or "Welcome") on the right, the logo and title on top, a thank-you line below.
// It has no input of its own.
//
// The cart comes from the checkout as a table model whose column headers are the cart's field
// names (DESCRIPTION, REF_PRICE, QTY, DISCOUNT, NET_PRICE, IS_PROMOTION_HEADER); the display
// shows it read-only, numbered, and never owns it. The checkout also sets the six total labels.
class TfrmCustomerDisplay : public TBaseForm {
public:
  explicit TfrmCustomerDisplay(QWidget* owner = nullptr);
  ~TfrmCustomerDisplay() override;

  // The cart to show; nullptr shows an empty cart.
  void SetCartModel(QAbstractItemModel* cart);
  // Places the window on the customer's monitor (the first non-primary one), borderless and
  // maximised, and shows it.
  void ShowOnCustomerMonitor();
  // Reads the media folder, rotation time and logo, shows the first picture and starts the slide
  // show. Database errors propagate.
  void LoadFromSettings();
  // The next picture of the slide show (also the timer's tick).
  void ShowNextMedia();

  void AdjustGridFonts() override;

  TCustomerDisplayController& Controller() { return FController; }

  QLabel* imgLogo = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblFooter = nullptr;
  QTableView* grItemCart = nullptr;
  QLabel* lblItemQty = nullptr;
  QLabel* lblSubtotalValue = nullptr;
  QLabel* lblTaxValue = nullptr;
  QLabel* lblBillDiscValue = nullptr;
  QLabel* lblTotalAmt = nullptr;
  QLabel* lblTotalDisc = nullptr;
  QLabel* lblTotalAmtValue = nullptr;
  QLabel* imgQR = nullptr;
  QLabel* lblWelcome = nullptr;
  QTimer* TimerRotation = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ApplySettings();
  void LoadLogo();
  void ShowPicture();

  class TCartView;
  TCustomerDisplayController FController;
  std::unique_ptr<TCartView> FCart;
  QFrame* pnlLeft = nullptr;
  QFrame* pnlTotalPayment = nullptr;
};

// The one customer display of the program (none until start-up or the settings page makes one).
TfrmCustomerDisplay* CustomerDisplayForm();
// Creates the display, reading its settings and media, and shows it on the customer's monitor;
// replaces an earlier one, keeping the cart it showed. Errors propagate; nothing stays behind then.
void ShowCustomerDisplay();
// Closes and frees the display.
void CloseCustomerDisplay();
// The cart the display shows, now and whenever it is made again: the checkout registers its cart
// model here (nullptr: none). The model must outlive its registration.
void SetCustomerDisplayCartModel(QAbstractItemModel* cart);
