#pragma once

// Stand-ins for what the checkout controller asks of the outside: a layout view that records what it
// is shown, services whose dialogs answer from scripts and whose displays record their calls, and
// rights with scripted supervisors. Plain C++, usable from tests and benchmarks.

#include <BaseCheckoutScreen.View.h>
#include <CheckoutServices.h>

#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <algorithm>
#include <deque>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// Dialog answers are taken from the queues in order; an empty queue cancels. Every call is
// recorded by name, in order, in Calls.
class TFakeCheckoutServices {
public:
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
                                   const TProceedPaymentProc&) {
      Calls.push_back("SinglePayment " + method.Code);
      PaymentDocNos.push_back(docNo);
      PaymentAmounts.push_back(amount);
      return PaymentCompletes;
    };
    s.MultiPaymentScreen = [this](const std::string& docNo, Currency amount, const TProceedPaymentProc&) {
      Calls.push_back("MultiPayment");
      PaymentDocNos.push_back(docNo);
      PaymentAmounts.push_back(amount);
      return PaymentCompletes;
    };
    s.SaveSale = [](const std::vector<TPayment>&, Currency, Currency, Currency) {};
    s.PoleShowWelcome = [this] { Pole.push_back("welcome"); };
    s.PoleShowItem = [this](const std::string& desc, const std::string& uom, const std::string&, Currency price) {
      Pole.push_back("item " + desc + " " + uom + " " + price.ToString(2));
    };
    s.PoleShowTotal = [this](const std::string&, Currency total) { Pole.push_back("total " + total.ToString(2)); };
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
    s.DeleteHoldBill = [this](std::int64_t id) { DeletedHoldBills.push_back(id); };
    s.Ticks = [this] { return Ticks; };
    s.LocalNow = [] { return MakeDateTime(2026, 12, 17, 10, 30); };
    return s;
  }

private:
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
