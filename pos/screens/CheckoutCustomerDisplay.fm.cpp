/*
 * Feeds the customer display from the checkout. One model over the cart is handed to the display
 * or withdrawn from it, and the totals are copied as finished texts into its labels. The display
 * window is asked for at each call and not remembered, so it may be absent, which the visibility
 * test and the totals allow for.
 */
#include "CheckoutCustomerDisplay.fm.h"

#include <CheckoutState.h>
#include <CustomerDisplay.fm.h>
#include <DataSetModel.h>
#include <MemDataSet.h>

#include <QLabel>

#include <memory>

namespace {

// Replaces only the horizontal display headers of an open data set's existing fields. Other roles,
// the vertical header and sections out of range get the base model's answer.
class TFieldNameCartModel : public TDataSetModel {
public:
  using TDataSetModel::TDataSetModel;

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !DataSet() || !DataSet()->Active() || section < 0 ||
        section >= DataSet()->FieldCount())
      return TDataSetModel::headerData(section, orientation, role);
    return QString::fromStdString(DataSet()->Fields(section).FieldName());
  }
};

// Lives as long as the process: the display keeps a pointer to it while it is registered.
TFieldNameCartModel& CartModel() {
  static TFieldNameCartModel* model = new TFieldNameCartModel();
  return *model;
}

void SetLabel(QLabel* label, const std::string& text) {
  if (label) label->setText(QString::fromStdString(text));
}

}  // namespace

bool CheckoutCustomerDisplayVisible() {
  const TfrmCustomerDisplay* display = CustomerDisplayForm();
  return display && display->isVisible();
}

void LendCartToCustomerDisplay(bool ALend) {
  if (ALend) {
    // The checkout state is made anew after a database switch; follow its cart.
    TMemDataSet* cart = &TCheckoutState::Instance().CDS();
    if (CartModel().DataSet() != cart) CartModel().SetDataSet(cart);
    SetCustomerDisplayCartModel(&CartModel());
  } else {
    // Only the display lets go of the model; the model itself stays bound to its cart, and the
    // next lending checks whether that is still the current one.
    SetCustomerDisplayCartModel(nullptr);
  }
}

void ShowCustomerDisplayTotals(const TCheckoutTotalsTexts& ATexts) {
  TfrmCustomerDisplay* display = CustomerDisplayForm();
  if (!display) return;
  SetLabel(display->lblSubtotalValue, ATexts.SubTotal);
  SetLabel(display->lblTaxValue, ATexts.Tax);
  SetLabel(display->lblBillDiscValue, ATexts.BillDisc);
  SetLabel(display->lblItemQty, ATexts.ItemQty);
  SetLabel(display->lblTotalDisc, ATexts.TotalDisc);
  SetLabel(display->lblTotalAmtValue, ATexts.Total);
}
