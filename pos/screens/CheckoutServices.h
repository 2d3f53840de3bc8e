#pragma once

#include <ProceedPayment.h>

#include <Currency.h>
#include <DateTime.h>
#include <POSModels.h>
#include <Promotion.Types.h>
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

// The hold-bill dialog's answer: the remark, trimmed (empty for none), and whether to print the
// hold-bill slip.
struct THoldBillChoice {
  std::string Remark;
  bool Print = false;
};

// A promoter or price-tag picker's answer: the chosen code, or ResetToDefault (Code then empty)
// when the cashier asked for the default (no promoter, or the default price tag).
struct TTagChoice {
  std::string Code;
  bool ResetToDefault = false;
};

// Copies a past sale into a new bill: the bill takes the sale's customer, price tag and promoter
// (in that order), then its lines, at the stored prices (cpmOriginal) or today's (cpmUpdated).
using TCopySaleProc = std::function<void(std::int64_t ASalesId, TCopyPriceMode AMode, const std::string& ACustId,
                                         const std::string& APriceTag, const std::string& APromoter)>;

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
  // The hold-bill dialog (remark of at most 200 characters, print box unticked when it opens).
  std::function<std::optional<THoldBillChoice>()> HoldBillRemark;
  // The held-bill list; answers the hold id the cashier chose to recall.
  std::function<std::optional<std::int64_t>()> HoldBillList;
  // The bill search window; a copy it makes goes through ACopy, which fills this checkout's bill.
  std::function<void(const TCopySaleProc& ACopy)> SearchBill;
  // The price checker.
  std::function<void()> PriceChecker;
  // The promoter and price-tag pickers, opened on the bill's current code and description.
  std::function<std::optional<TTagChoice>(const std::string& ACode, const std::string& ADescription)> PromoterPicker;
  std::function<std::optional<TTagChoice>(const std::string& ACode, const std::string& ADescription)> PriceTagPicker;
  // The bill-discount dialog, given the total before the bill discount, the current discount text,
  // the minimum-spend promotion and its amount; answers the new discount text (empty: none, the
  // best minimum-spend promotion then applies).
  std::function<std::optional<std::string>(Currency ATotalBeforeBillDisc, const std::string& ADisc,
                                           const TPromotion& APromotion, Currency APromotionAmt)>
      BillDiscount;

  // --- Payment screens; true when the payment was completed ---
  std::function<bool(const std::string& ADocNo, Currency AAmount, const TPayment& AMethod, const TProceedPaymentProc& AProceed)>
      SinglePaymentScreen;
  std::function<bool(const std::string& ADocNo, Currency AAmount, const TProceedPaymentProc& AProceed)> MultiPaymentScreen;
  // The payment screens call AProceed (the controller's SaveSale) once the payment is complete; an
  // exception from it is theirs to show, and they then answer false.

  // --- Pole display ---
  std::function<void()> PoleShowWelcome;
  std::function<void(const std::string& ADescription, const std::string& AUom, const std::string& ACurrency, Currency APrice)>
      PoleShowItem;
  std::function<void(const std::string& ACurrency, Currency ATotal)> PoleShowTotal;
  // The payment page after a saved sale: the amount tendered and the change.
  std::function<void(const std::string& ACurrency, Currency APaid, Currency AChange)> PoleShowPayment;

  // --- Receipts, drawer and e-invoice requests ---
  // The hold-bill slip of a held bill's document number; a printing failure throws.
  std::function<void(const std::string& ADocNo)> PrintHoldBill;
  // The report engine's preview window of a sale's receipt (the sample receipt for an empty number).
  std::function<void(const std::string& ADocNo)> PreviewReceipt;
  std::function<void(const std::string& APrinter)> KickCashDrawer;
  std::function<std::string()> GetDefaultPrinter;
  // Makes sure the sale's e-invoice request is made; never throws.
  std::function<void(const std::string& ADocNo)> EnsureProcessed;

  // --- Counter ---
  // Cash in or out of the open counter (its id, -1 when none): the cash management window and what
  // follows it. Empty until the counter screens install it; then CASH IN/OUT does nothing.
  std::function<void(std::int64_t ACounterId)> CashInOut;
  // The main window's lock screen over the current module.
  std::function<void()> LockCounter;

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

class IMainWindow;

// The services of the running program: the data class calls, the customer display of the shell, the
// registry's "cd.enable", the pole display, the scale, the report service, the e-invoice request
// service, the steady tick counter and the local clock, and the lock screen of AMainWindow (none:
// LOCK COUNTER does nothing), and the checkout dialogs. The payment screens and cash in/out belong to
// libraries built after this one: start-up fills them.
TCheckoutServices ProgramCheckoutServices(IMainWindow* AMainWindow = nullptr);
