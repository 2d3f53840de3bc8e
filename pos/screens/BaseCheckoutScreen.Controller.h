#pragma once

#include "BaseCheckoutScreen.View.h"
#include "CheckoutActions.h"
#include "CheckoutServices.h"
#include "SearchText.h"

#include <CheckoutState.h>
#include <Promotion.CartAdapter.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sale behind every checkout layout: adding, merging and pricing cart lines, recalculating the
// bill, the search box with its commands, the bill's customer, promoter and price tag, the edits and
// actions on the current line, the form keys and the upkeep of the displays.
//
// It holds no cart of its own: the cart, the reference data, the per-key quantity totals and the
// bill live in the process-wide TCheckoutState, so every layout shares one sale. The current cart
// line is the cart's cursor. Every operation ends with RecalculateCart, which writes each row's
// amounts and the six totals texts; payment and saving read the amounts back from those texts.
//
// Refusals and questions go through PosMessageDlg; rights through CheckAccessRight,
// RequestAuthorization and TAccessRight::HasRight. Pricing errors ("Invalid discount format") and
// database errors pass out to the caller's action boundary. UI thread only.
class TBaseCheckoutScreenController {
public:
  // Key codes are Qt's (Qt::Key_Return, Qt::Key_Up, ...).
  struct TKeyModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
  };

  // Two Enters closer than this (milliseconds) open the payment screen.
  static constexpr std::uint64_t DoubleEnterMs = 350;

  // AChooseBest replaces the promotion search (benchmarks); empty: the real engine.
  TBaseCheckoutScreenController(IBaseCheckoutView& AView, TCheckoutServices AServices, TChooseBestFunc AChooseBest = {});
  ~TBaseCheckoutScreenController();
  TBaseCheckoutScreenController(const TBaseCheckoutScreenController&) = delete;
  TBaseCheckoutScreenController& operator=(const TBaseCheckoutScreenController&) = delete;

  TCheckoutState& State() const { return FState; }
  TMemDataSet& Cart() const { return FState.CDS(); }
  TCheckoutServices& Services() { return FServices; }

  // --- Window life cycle ---
  // The first checkout window of the process sets the default customer and no promoter.
  void FormCreate();
  // Scale service, document number, promoter and price tag, recalculation, customer display.
  void FormShow();
  void FormHide();
  // Form-level keys, seen before the focused control. True: the key is consumed.
  bool FormKeyDown(int AKey, TKeyModifiers AModifiers);
  // The search box's own keys (Down, Enter). True: the key is consumed.
  bool SearchBoxKeyDown(int AKey);

  // -1 for an empty cart, else the current row's number from 1.
  int CurrentLineNo() const;
  Currency CurrentLineQty() const;
  // Moves the current row, or the promotion block it belongs to, one block up (-1) or down (1).
  void MoveSelection(int ADirection);
  void UI_UpdateDocNo();
  const std::string& SalesNo() const { return FSalesNo; }

  // --- Adding, merging and pricing ---
  void AddItemToCart(TItem AItem, bool AEnableCheck, bool AIsWeight, const std::string& ASerialNo);
  Currency GetItemUnitPrice(const TItem& AItem, Currency AQty) const;
  // Re-prices the lines of a key (all lines for an empty key) by the key's quantity total.
  void RepriceItemLines(const std::string& AKey);
  void AddQtyByItemKey(const std::string& AKey, Currency AQty);
  bool CheckZeroPrice(Currency APrice, const std::string& AItemCode);
  static bool IsExemptTaxType(std::int32_t ATaxType);
  void AddItemFromDialog(const TItem& AItem, const std::string& AItemTemplateName, bool AEnableCheck);
  void AddItemFromList(const TItem& AItem);
  void RunAddItemChecks();

  // --- Recalculation ---
  void RecalculateCart();
  void DoClearBill(bool APreserveVFD);
  static std::string FormatItemQtyText(Currency AQty);
  const TCheckoutTotalsTexts& TotalsTexts() const { return FTotals; }
  Currency TotalBeforeBillDisc() const { return FTotalBeforeBillDisc; }
  Currency TotalItemDisc() const { return FTotalItemDisc; }
  // Recalculations since construction (benchmarks count them per operation).
  std::uint64_t RecalculationCount() const { return FRecalculations; }

  // --- Search box ---
  // Resolves a search text as Enter in the search box does; the box is emptied where the chain says.
  void ResolveSearchText(const std::string& AText);
  bool ExecuteSearchCommand(const std::string& AText);
  struct TSearchCommand {
    int Code = 0;  // 1..8; 0: a quantity and a code that matched nothing
    Currency Value;  // quantity or amount
    std::string Disc;
    std::string ItemCode;
  };
  std::optional<TSearchCommand> ParseSearchCommand(const std::string& AText);
  void JumpToLine(int ALineNo);
  void AppendItemWithQty(Currency AQty, const std::string& ACode);
  void ChangeQtyByBarcode(Currency AQty, const std::string& ABarcode);
  std::optional<TItem> FindItemByCode(const std::string& ACode) const;
  std::vector<TItem> FindItemListByCode(const std::string& ACode) const;
  std::optional<TItem> FindItemByBarcode(const std::string& ABarcode) const;
  std::vector<TItem> GetUOMList(const std::string& AItemCode) const;
  // True with the chosen unit and its price.
  bool ChooseUOM(const std::string& ACode, const std::string& ADefaultUom, Currency APrice, std::string& AUom,
                 Currency& ANewPrice);
  void HandleItemNotFound(const std::string& AText);

  // --- Customer, promoter, price tag ---
  void SM_SetCustomer(const std::string& ACode);
  void SM_SetPromoter(const std::string& ACode);
  void SM_SetPriceTag(const std::string& ACode);
  std::optional<TCustomer> FindCustomerByCode(const std::string& ACode) const;
  std::optional<TPromoter> FindPromoterByCode(const std::string& ACode) const;
  std::optional<TPricetag> FindPriceTagByCode(const std::string& ACode) const;

  // --- Line edits (current line) ---
  void SetLineQty(Currency AQty);
  void DeleteCurrentLine();
  void MergeCurrentLine();
  void ChangeLinePrice(Currency APrice);
  void ApplyLineDiscount(const std::string& ADisc);
  void SetLineDiscountPercent(Currency APercent);
  void CheckLineDiscount();
  void ResetLineDiscount();
  void SetLineUOMPrice(const std::string& AUom, Currency APrice, bool AIsCustomPrice);
  void SetPromotionOriginalPrice(Currency APrice);

  // --- Line actions ---
  void ChangeQtyBy(Currency AStep);
  void ChangeQuantity();
  void FixedPercentDiscount(Currency APercent);
  void ApplyItemDiscount();
  void ChooseBatchNumber(bool AShowMessage);
  void ChooseSerialNumber();
  void SelectItemTemplate();
  // True when the dialog was confirmed; false for an empty cart or a cancel.
  bool ChangeItemPriceUOM();

  // --- Payment hand-off and saving ---
  // Opens the single-method screen for AMethod, or the multi-method screen when null, with the
  // provisional document number and the total; nothing for an empty cart or without a total label.
  // A completed payment deletes a recalled held bill, clears the bill and shows the next number.
  void ProceedToPayment(const TPayment* AMethod);
  // A payment-method button: the method whose code is AHint; nothing when none has it.
  void PaymentMethodClick(const std::string& AHint);
  // The first payment method whose code equals ACode exactly.
  std::optional<TPayment> FindPaymentByCode(const std::string& ACode) const;
  // The payment screens' callback: the sale, its lines and its payments in one transaction on the
  // shared connection, the document number allocated inside it. Throws "Failed to process
  // payment:", a line break and the cause, with nothing written, when any of it fails (a layout
  // without the subtotal, tax or bill-discount text included).
  void SaveSale(const std::vector<TPayment>& APayments, Currency AShortfall, Currency ARounding, Currency ATender);
  // The bill-discount text a sale stores: "M" and the manual text, else the minimum-spend
  // promotion's amount; then "+" and an accepted shortfall.
  std::string SaleDiscText(Currency AShortfall) const;

  // --- Holding and reloading the bill ---
  // HOLD BILL: a new held bill, or the recalled one rewritten after a Yes. Errors are shown.
  void HoldBill();
  TCopyPriceMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyPriceMode AMode) { FCopyMode = AMode; }
  // The lines of a stored sale into the cart, by the copy mode; the caller has set the bill's
  // customer, price tag and promoter.
  void CopyItems(std::int64_t ASalesId);
  // A whole copy of a past sale, as the bill search and the transaction list make it.
  void CopySale(std::int64_t ASalesId, TCopyPriceMode AMode, const std::string& ACustId, const std::string& APriceTag,
                const std::string& APromoter);
  void SetArrayCopyItems(const std::vector<TSalesItems>& ALines);
  void AppendSalesLine(const TSalesItems& ALine);
  void RecallHoldBill(std::int64_t AHoldId);
  // After a synchronisation replaced the items: the cart rebuilt against the reloaded items, lines
  // whose item is gone kept and marked missing.
  void Cart_ReaddItemAfterSync();

  // --- Actions and configured buttons ---
  TCheckoutActions& Actions() { return FActions; }
  // Empties the registry and registers the checkout's 18 actions; a layout adds its own after it.
  void RegPOSBtnAction();
  // The layout's default set with the shortcut keys of the configured buttons.
  void LoadPosButtons(const std::vector<TPosButton>& ADefaultSet);

  // --- Bill and counter actions ---
  void ItemLookUp();
  void SelectPromoter();
  void ClearPromoter();
  void SelectPriceTag();
  void ClearPriceTag();
  void BillDiscClick();
  void ClearBill();
  void ShowHoldBillList();
  void SearchBill();
  void PrintLastReceipt();
  void ShowPriceChecker();
  void OpenDrawer();
  void CashInOut();
  void LockCounter();

  // --- Displays ---
  void UpdateScaleService();
  ICheckoutScale* Scale() const { return FScale.get(); }
  void UpdateCustomerDisplay();
  void UpdatePoleDisplay();
  bool VFDPaymentCompleted() const { return FVFDPaymentCompleted; }

private:
  std::string RowKey() const;
  const TItem* ItemOfRow() const;
  void AppendCustomItemLine(const std::string& AText);
  // The item's tax fields on the cart row being edited: the rate goes to EXEMPTED_TAX for an
  // exempt tax type, else to TAX.
  void WriteItemTax(const TItem& AItem);
  void AddSerialItem(const std::string& AKey, const std::string& ASerialNo);
  void ResolveSerialNumber(const std::string& AText, bool& AHandled);
  void ApplyLinePrice(Currency APrice);
  bool MergeTargetMatches(int ARecNo, const std::string& AKey) const;
  void WriteBillTotals(Currency AItemCount, Currency ASubtotal, Currency ATax, Currency ABillDiscAmt, Currency AAmountAfter);
  int BlockStart(int ARecNo) const;
  int BlockEnd(int ARecNo) const;
  void FocusSearchBoxIfShown();
  void ClearSearchBox();
  // Warns "Invalid quantity." and answers false for a quantity that may not start a new line.
  bool CheckNewLineQty(Currency AQty);
  void PaymentTransaction(const TPayment* AMethod);
  // The sale header both saving and holding fill from the bill and the totals texts; throws when a
  // totals text is missing.
  TSales BillSalesRecord() const;
  void HoldNewBill();
  void UpdateHeldBill();
  void EmptyCart();

  IBaseCheckoutView& FView;
  TCheckoutServices FServices;
  TCheckoutState& FState;
  TPromotionCartAdapter FPromotionCartAdapter;
  std::unique_ptr<ICheckoutScale> FScale;
  std::optional<std::uint64_t> FLastEnterTime;  // none: no Enter to pair with
  bool FVFDPaymentCompleted = false;
  Currency FTotalBeforeBillDisc;
  Currency FTotalItemDisc;
  TCheckoutTotalsTexts FTotals;
  std::optional<TWeightLabel> FWeightBarcode;
  std::string FSalesNo;
  TCopyPriceMode FCopyMode = TCopyPriceMode::cpmOriginal;
  TCheckoutActions FActions;
  std::uint64_t FRecalculations = 0;
};
