#pragma once

#include "CheckoutServices.h"

#include <string>

// What the checkout controller needs of the layout window showing it. Every layout control is
// optional: a layout without a search box or a total label says so and the controller skips the
// work that needs it. The cart grid shows the checkout state's cart; its focused row follows the
// cart's cursor, and FocusRow is called where the controller moves the focus itself.
class IBaseCheckoutView {
public:
  virtual ~IBaseCheckoutView() = default;

  virtual bool HasSearchBox() const = 0;
  virtual std::string SearchText() const = 0;
  virtual void SetSearchText(const std::string& AText) = 0;
  virtual void FocusSearchBox() = 0;
  virtual void FocusCartGrid() = 0;
  // The grid focuses this row (1-based); 0 leaves no row focused.
  virtual void FocusRow(int ARecNo) = 0;

  // Whether the layout has the total label (lblTotalAmount); without it no payment starts from a
  // shortcut key and the pole display shows no total.
  virtual bool HasTotalLabel() const = 0;
  // The labels the layout has take their texts.
  virtual void ShowTotals(const TCheckoutTotalsTexts& ATexts) = 0;
  virtual void ShowPromoter(const std::string& ACode) = 0;
  virtual void ShowPriceTag(const std::string& ACode) = 0;
  virtual void ShowDocNo(const std::string& ADocNo) = 0;

  // The window is shown and can take the focus.
  virtual bool IsShownAndFocusable() const = 0;
};
