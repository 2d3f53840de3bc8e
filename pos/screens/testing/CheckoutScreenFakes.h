#pragma once

// Stand-ins for what the checkout controller asks of the outside: a layout view that records what it
// is shown, services whose dialogs answer from scripts and whose displays record their calls, and
// rights with scripted supervisors. Plain C++, usable from tests and benchmarks.

#include <BaseCheckoutScreen.View.h>
#include <CheckoutServices.h>

#include <UserAccessRight.h>
#include <UserAuthorization.h>
#include <dmCheckout.HoldBill.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A layout with every control unless told otherwise.
class TFakeCheckoutView : public IBaseCheckoutView {
public:
  bool HasSearchBox() const override { return SearchBox; }
  std::string SearchText() const override { return Search; }
  void SetSearchText(const std::string& AText) override { Search = AText; }
  void FocusSearchBox() override { Focus = "search"; }
  void FocusCartGrid() override { Focus = "grid"; }
  void FocusRow(int ARecNo) override { FocusedRow = ARecNo; }
  bool HasTotalLabel() const override { return TotalLabel; }
  void ShowTotals(const TCheckoutTotalsTexts& ATexts) override { Totals = ATexts; }
  void ShowPromoter(const std::string& ACode) override { Promoter = ACode; }
  void ShowPriceTag(const std::string& ACode) override { PriceTag = ACode; }
  void ShowDocNo(const std::string& ADocNo) override { DocNo = ADocNo; }
  bool IsShownAndFocusable() const override { return Shown; }

  bool SearchBox = true;
  bool TotalLabel = true;
  bool Shown = true;
  std::string Search;
  std::string Focus;
  int FocusedRow = -1;
  TCheckoutTotalsTexts Totals;
  std::string Promoter;
  std::string PriceTag;
  std::string DocNo;
};

class TFakeScale : public ICheckoutScale {
public:
  explicit TFakeScale(std::string APort) : Port(std::move(APort)) {}
  bool IsMatchPort(const std::string& APort) const override {
    std::string a = Port, b = APort;
    for (std::string* s : {&a, &b})
      for (char& c : *s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return a == b;
  }
  std::string Port;
};

// What a fake payment screen hands to the checkout's callback once "paid".
struct TFakePayment {
  std::vector<TPayment> Payments;
  Currency Shortfall;
  Currency Rounding;
  Currency Tender;
};

// Dialog answers are taken from the queues in order; an empty queue cancels. Every call is
// recorded by name, in order, in Calls.
class TFakeCheckoutServices {
public:
  // A payment screen with an answer queued calls the checkout's callback with it and reports the
  // payment completed, or, when the callback throws, records its message in ProceedErrors and
  // reports it not completed (as the payment screens do). Without one it answers PaymentCompletes.
  std::deque<TFakePayment> PaymentAnswers;
  std::vector<std::string> ProceedErrors;
  std::deque<std::optional<THoldBillChoice>> HoldRemarkAnswers;
  std::deque<std::optional<std::int64_t>> HoldListAnswers;
  std::deque<std::optional<TTagChoice>> TagAnswers;  // promoter and price-tag pickers
  std::deque<std::optional<std::string>> BillDiscAnswers;
  // What the bill search window does with the copy procedure it is given.
  std::function<void(const TCopySaleProc&)> OnSearchBill;
  // Thrown by the hold-bill slip and by the deletion of a held bill when not empty.
  std::string PrintError;
  std::string DeleteHoldBillError;
  // The deletion of a held bill really deletes it (the data class) after recording it.
  bool DeleteHoldBillInDb = false;
  std::vector<std::string> Printed;  // "hold <docno>", "preview <docno>", "kick <printer>"

  std::deque<TPriceUomChoice> PriceUomAnswers;
  std::deque<std::optional<Currency>> QtyAnswers;
  std::deque<std::optional<TLineDiscountChoice>> DiscAnswers;
  std::deque<std::optional<std::vector<std::string>>> SerialAnswers;
  std::deque<std::optional<std::string>> BatchAnswers;
  std::deque<std::optional<std::string>> SerialItemAnswers;
  std::deque<std::optional<TCustomItemChoice>> CustomItemAnswers;
  // Items the template dialog and the item lookup add, with their template name.
  std::vector<std::pair<TItem, std::string>> TemplateItems;
  std::vector<TItem> LookUpItems;
  bool PaymentCompletes = true;

  std::map<std::string, std::vector<std::string>> SerialItems;  // serial number -> item codes
  std::map<std::string, std::vector<std::string>> Batches;      // item code -> batches
  std::vector<std::int64_t> DeletedHoldBills;

  std::vector<std::string> Calls;
  std::vector<TPriceUomMode> PriceUomModes;
  std::vector<std::vector<std::string>> PriceUomUnits;  // the units each price-and-unit dialog offered
  std::vector<std::vector<std::string>> SerialUsed;  // the used list of each serial dialog
  std::vector<std::vector<std::string>> SerialItemUsedKeys;
  std::vector<std::string> PaymentDocNos;
  std::vector<Currency> PaymentAmounts;
  std::vector<std::string> Pole;  // "welcome", "item <desc> <uom> <price>", "total <amount>"
  std::vector<std::string> OpenedScales;
  std::vector<TCheckoutTotalsTexts> DisplayTotals;
  bool DisplayEnabled = true;
  bool DisplayVisible = true;
  bool CartLent = false;
  std::uint64_t Ticks = 1000;

  TCheckoutServices Services() {
    TCheckoutServices s;
    s.ChangePriceUom = [this](const std::vector<TItem>& units, const std::string&, Currency, TPriceUomMode mode) {
      Calls.push_back("ChangePriceUom");
      PriceUomModes.push_back(mode);
      std::vector<std::string>& offered = PriceUomUnits.emplace_back();
      for (const TItem& unit : units) offered.push_back(unit.UOM);
      return Take(PriceUomAnswers, TPriceUomChoice{});
    };
    s.AdjustQty = [this](Currency, ICheckoutScale*) {
      Calls.push_back("AdjustQty");
      return Take(QtyAnswers, std::optional<Currency>());
    };
    s.AdjustDisc = [this](const TSalesItems&) {
      Calls.push_back("AdjustDisc");
      return Take(DiscAnswers, std::optional<TLineDiscountChoice>());
    };
    s.SerialNumbers = [this](const TSalesItems&, const std::vector<std::string>& used) {
      Calls.push_back("SerialNumbers");
      SerialUsed.push_back(used);
      return Take(SerialAnswers, std::optional<std::vector<std::string>>());
    };
    s.BatchNumber = [this](const TSalesItems&, const std::vector<std::string>&) {
      Calls.push_back("BatchNumber");
      return Take(BatchAnswers, std::optional<std::string>());
    };
    s.SerialNoItem = [this](const std::vector<TItem>&, const std::vector<std::string>& usedKeys) {
      Calls.push_back("SerialNoItem");
      SerialItemUsedKeys.push_back(usedKeys);
      return Take(SerialItemAnswers, std::optional<std::string>());
    };
    s.CustomItem = [this](const std::string&, Currency) {
      Calls.push_back("CustomItem");
      return Take(CustomItemAnswers, std::optional<TCustomItemChoice>());
    };
    s.ItemTemplate = [this](const TAddToCartProc& add) {
      Calls.push_back("ItemTemplate");
      for (const auto& [item, name] : TemplateItems) add(item, name, true);
    };
    s.ItemLookUp = [this](const TAddItemFromListProc& add) {
      Calls.push_back("ItemLookUp");
      for (const TItem& item : LookUpItems) add(item);
    };
    s.SinglePaymentScreen = [this](const std::string& docNo, Currency amount, const TPayment& method,
                                   const TProceedPaymentProc& proceed) {
      Calls.push_back("SinglePayment " + method.Code);
      PaymentDocNos.push_back(docNo);
      PaymentAmounts.push_back(amount);
      return Pay(proceed);
    };
    s.MultiPaymentScreen = [this](const std::string& docNo, Currency amount, const TProceedPaymentProc& proceed) {
      Calls.push_back("MultiPayment");
      PaymentDocNos.push_back(docNo);
      PaymentAmounts.push_back(amount);
      return Pay(proceed);
    };
    s.HoldBillRemark = [this] {
      Calls.push_back("HoldBillRemark");
      return Take(HoldRemarkAnswers, std::optional<THoldBillChoice>());
    };
    s.HoldBillList = [this] {
      Calls.push_back("HoldBillList");
      return Take(HoldListAnswers, std::optional<std::int64_t>());
    };
    s.SearchBill = [this](const TCopySaleProc& copy) {
      Calls.push_back("SearchBill");
      if (OnSearchBill) OnSearchBill(copy);
    };
    s.PriceChecker = [this] { Calls.push_back("PriceChecker"); };
    s.PromoterPicker = [this](const std::string& code, const std::string&) {
      Calls.push_back("PromoterPicker " + code);
      return Take(TagAnswers, std::optional<TTagChoice>());
    };
    s.PriceTagPicker = [this](const std::string& code, const std::string&) {
      Calls.push_back("PriceTagPicker " + code);
      return Take(TagAnswers, std::optional<TTagChoice>());
    };
    s.BillDiscount = [this](Currency total, const std::string& disc, const TPromotion&, Currency) {
      Calls.push_back("BillDiscount " + total.ToString(2) + " " + disc);
      return Take(BillDiscAnswers, std::optional<std::string>());
    };
    s.PrintHoldBill = [this](const std::string& docNo) {
      Printed.push_back("hold " + docNo);
      if (!PrintError.empty()) throw std::runtime_error(PrintError);
    };
    s.PreviewReceipt = [this](const std::string& docNo) { Printed.push_back("preview " + docNo); };
    s.KickCashDrawer = [this](const std::string& printer) { Printed.push_back("kick " + printer); };
    s.GetDefaultPrinter = [] { return std::string("Receipt"); };
    s.EnsureProcessed = [this](const std::string& docNo) { Calls.push_back("EnsureProcessed " + docNo); };
    s.CashInOut = [this](std::int64_t counterId) { Calls.push_back("CashInOut " + std::to_string(counterId)); };
    s.LockCounter = [this] { Calls.push_back("LockCounter"); };
    s.PoleShowWelcome = [this] { Pole.push_back("welcome"); };
    s.PoleShowItem = [this](const std::string& desc, const std::string& uom, const std::string&, Currency price) {
      Pole.push_back("item " + desc + " " + uom + " " + price.ToString(2));
    };
    s.PoleShowTotal = [this](const std::string&, Currency total) { Pole.push_back("total " + total.ToString(2)); };
    s.PoleShowPayment = [this](const std::string&, Currency paid, Currency change) {
      Pole.push_back("payment " + paid.ToString(2) + " " + change.ToString(4));
    };
    s.OpenScale = [this](const std::string& port) {
      OpenedScales.push_back(port);
      return std::make_unique<TFakeScale>(port);
    };
    s.CustomerDisplayEnabled = [this] { return DisplayEnabled; };
    s.CustomerDisplayVisible = [this] { return DisplayVisible; };
    s.LendCartToCustomerDisplay = [this](bool lend) { CartLent = lend; };
    s.ShowCustomerDisplayTotals = [this](const TCheckoutTotalsTexts& texts) { DisplayTotals.push_back(texts); };
    s.ItemsBySerialNo = [this](const std::string& serial) {
      const auto found = SerialItems.find(serial);
      return found == SerialItems.end() ? std::vector<std::string>{} : found->second;
    };
    s.BatchList = [this](const std::string& code) {
      const auto found = Batches.find(code);
      return found == Batches.end() ? std::vector<std::string>{} : found->second;
    };
    s.DeleteHoldBill = [this](std::int64_t id) {
      Calls.push_back("DeleteHoldBill " + std::to_string(id));
      DeletedHoldBills.push_back(id);
      if (!DeleteHoldBillError.empty()) throw std::runtime_error(DeleteHoldBillError);
      if (DeleteHoldBillInDb) TdmCheckout::DeleteHoldBills(id);
    };
    s.Ticks = [this] { return Ticks; };
    s.LocalNow = [] { return MakeDateTime(2026, 12, 17, 10, 30); };
    return s;
  }

private:
  bool Pay(const TProceedPaymentProc& AProceed) {
    if (PaymentAnswers.empty()) return PaymentCompletes;
    const TFakePayment answer = std::move(PaymentAnswers.front());
    PaymentAnswers.pop_front();
    try {
      AProceed(answer.Payments, answer.Shortfall, answer.Rounding, answer.Tender);
    } catch (const std::exception& e) {
      ProceedErrors.push_back(e.what());
      return false;
    }
    Calls.push_back("Proceeded");
    return true;
  }

  template <class T>
  static T Take(std::deque<T>& AQueue, T AEmpty) {
    if (AQueue.empty()) return AEmpty;
    T value = std::move(AQueue.front());
    AQueue.pop_front();
    return value;
  }
};

// The signed-in cashier holds every right except those denied; the supervisor sign-in is answered by
// the scripted supervisors in turn (each holding the rights listed), and refused when none is left.
// Every sign-in records the rights it was asked for.
class TScriptedRights {
public:
  explicit TScriptedRights(std::vector<std::string> ADenied = {}) {
    Deny(std::move(ADenied));
    SetAuthorizationPrompt([this](const std::vector<std::string>& rights) {
      for (const std::string& right : rights) Requests.push_back(right);
      if (Supervisors.empty()) return false;
      const std::set<std::string> held = std::move(Supervisors.front());
      Supervisors.pop_front();
      return std::all_of(rights.begin(), rights.end(), [&](const std::string& r) { return held.count(r) > 0; });
    });
  }
  ~TScriptedRights() {
    SetAuthorizationPrompt(nullptr);
    TAccessRight::ClearLoginUserRights();
  }
  TScriptedRights(const TScriptedRights&) = delete;
  TScriptedRights& operator=(const TScriptedRights&) = delete;

  void Deny(std::vector<std::string> ADenied) {
    TAccessRight::LoginUserRights().clear();
    TAccessRight::FillRights(TAccessRight::LoginUserRights(), ADenied);
  }
  // A supervisor who will sign in next, holding these rights.
  void AddSupervisor(std::set<std::string> ARights) { Supervisors.push_back(std::move(ARights)); }

  std::deque<std::set<std::string>> Supervisors;
  std::vector<std::string> Requests;
};
