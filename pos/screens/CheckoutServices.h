#pragma once

#include <ProceedPayment.h>

#include <Currency.h>
#include <DateTime.h>
#include <POSModels.h>
#include <TickSource.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The weighing scale a checkout window keeps on the configured port while it is shown. The
// program's adapter wraps the payments' scale service; the quantity dialog reads weights from it.
class ICheckoutScale {
public:
  virtual ~ICheckoutScale() = default;
  // Whether the scale listens on this port: trimmed, ignoring letter case.
  virtual bool IsMatchPort(const std::string& APort) const = 0;
};

// What the price-and-unit dialog returns. Ok false: cancelled, the other fields empty.
struct TPriceUomChoice {
  bool Ok = false;
  std::string Uom;
  Currency Price;  // four decimals
  bool IsReset = false;  // the price was last set by the reset button
};

// The dialog's two forms: the full price-and-unit change, or the unit choice alone ("Select UOM",
// price part hidden) used while an item is being added.
enum class TPriceUomMode { ChangePriceAndUnit, SelectUnitOnly };

// The discount dialog's answer.
struct TLineDiscountChoice {
  std::string Disc;
  std::string Reason;
};

// The custom-item dialog's answer.
struct TCustomItemChoice {
  std::string Name;
  Currency Price;
};

// The six total texts of a layout, exactly as its labels show them.
struct TCheckoutTotalsTexts {
  std::string ItemQty;
  std::string TotalDisc;
  std::string SubTotal;
  std::string Tax;
  std::string BillDisc;
  std::string Total;
};

using TAddToCartProc = std::function<void(const TItem& AItem, const std::string& AItemTemplateName, bool AEnableCheck)>;
using TAddItemFromListProc = std::function<void(const TItem& AItem)>;

// Everything the checkout controller asks of the world outside the cart: the checkout dialogs, the
// payment screens, the pole display, the weighing scale, the customer display, the data class calls
// and the clocks. Start-up fills it with the real windows and services; tests put in fakes. A member
// left empty is a feature not installed: a dialog then counts as cancelled, a display as absent.
// Message boxes and access rights are not here: they go through the process-wide PosMessageDlg and
// CheckAccessRight, whose hooks tests replace.
struct TCheckoutServices {
  // --- Dialogs; each returns nothing (or false) on cancel ---
  // The price-and-unit dialog over the item's units (in the caller's order), opened on the default
  // unit and the current price.
  std::function<TPriceUomChoice(const std::vector<TItem>& AUnits, const std::string& ADefaultUom, Currency APrice,
                                TPriceUomMode AMode)>
      ChangePriceUom;
  // The quantity dialog; the scale is the window's (none when no scale is in use).
  std::function<std::optional<Currency>(Currency AQty, ICheckoutScale* AScale)> AdjustQty;
  // The line discount dialog with UnitPrice, Qty, Disc, DiscAmt and Remark2 of the line.
  std::function<std::optional<TLineDiscountChoice>(const TSalesItems& ALine)> AdjustDisc;
  // Serial numbers of a line (ItemCode, ItemDesc, Uom, SerialNumber, Qty set); AUsed are those of the
  // other lines of the same item and unit. At least one number on OK.
  std::function<std::optional<std::vector<std::string>>(const TSalesItems& ALine, const std::vector<std::string>& AUsed)>
      SerialNumbers;
  // The batch of a line (ItemCode, ItemDesc, Uom, Qty, BatchNo set) among ABatches.
  std::function<std::optional<std::string>(const TSalesItems& ALine, const std::vector<std::string>& ABatches)>
      BatchNumber;
  // The item that carries a typed serial number, among the candidates; answers an item-unit key.
  std::function<std::optional<std::string>(const std::vector<TItem>& ACandidates, const std::vector<std::string>& AUsedKeys)>
      SerialNoItem;
  // The name and price of a custom line.
  std::function<std::optional<TCustomItemChoice>(const std::string& AName, Currency APrice)> CustomItem;
  // The item-template dialog and the item lookup; each adds what the cashier picks through the proc.
  std::function<void(const TAddToCartProc& AAdd)> ItemTemplate;
  std::function<void(const TAddItemFromListProc& AAdd)> ItemLookUp;

  // --- Payment screens; true when the payment was completed ---
  std::function<bool(const std::string& ADocNo, Currency AAmount, const TPayment& AMethod, const TProceedPaymentProc& AProceed)>
      SinglePaymentScreen;
  std::function<bool(const std::string& ADocNo, Currency AAmount, const TProceedPaymentProc& AProceed)> MultiPaymentScreen;
  // Saves the sale when a payment screen reports it complete; empty until saving is installed, and
  // then no payment screen opens.
  TProceedPaymentProc SaveSale;

  // --- Pole display ---
  std::function<void()> PoleShowWelcome;
  std::function<void(const std::string& ADescription, const std::string& AUom, const std::string& ACurrency, Currency APrice)>
      PoleShowItem;
  std::function<void(const std::string& ACurrency, Currency ATotal)> PoleShowTotal;

  // --- Weighing scale: a new, connected scale on the port ---
  std::function<std::unique_ptr<ICheckoutScale>(const std::string& APort)> OpenScale;

  // --- Customer display on the second monitor ---
  // Whether the registry's "cd.enable" reads as true.
  std::function<bool()> CustomerDisplayEnabled;
  // Whether the display window exists and is visible.
  std::function<bool()> CustomerDisplayVisible;
  // Lends the cart to the display (true) or takes it back (false).
  std::function<void(bool ALend)> LendCartToCustomerDisplay;
  std::function<void(const TCheckoutTotalsTexts& ATexts)> ShowCustomerDisplayTotals;

  // --- Data ---
  // Item codes carrying the serial number at this terminal's location.
  std::function<std::vector<std::string>(const std::string& ASerialNo)> ItemsBySerialNo;
  std::function<std::vector<std::string>(const std::string& AItemCode)> BatchList;
  std::function<void(std::int64_t AHoldId)> DeleteHoldBill;

  // --- Clocks ---
  TTickSource Ticks;
  std::function<TDateTime()> LocalNow;
};

// The services of the running program: the data class calls, the customer display of the shell, the
// registry's "cd.enable", the steady tick counter and the local clock. Dialogs, payment screens,
// pole display and scale stay empty until their windows and services install them.
TCheckoutServices ProgramCheckoutServices();
