/*
 * Fills the checkout's service callbacks with modal dialogs and wires up the bill search. Most
 * adapters call a dialog's static Execute, which reports acceptance as a bool and its values
 * through out-parameters, and turn a refusal into nullopt. The two installers assign different
 * members, so a full set needs both. The bill search gets a service table of its own for each
 * opening, and its void runs through VoidFromBillSearch.
 */
#include "CheckoutDialogs.h"

#include "BillDisc.fm.h"
#include "Cart.HoldBill.fm.h"
#include "Item.AdjustDisc.fm.h"
#include "Item.AdjustQty.fm.h"
#include "Item.BatchNo.fm.h"
#include "Item.ChangePriceUOM.fm.h"
#include "Item.SerialNo.fm.h"
#include "Item.SerialNoItemList.fm.h"
#include "Item.SetCustomItem.fm.h"
#include "ItemTpl.fm.h"
#include "Sys.HoldBill.fm.h"
#include "Sys.PriceChecker.fm.h"
#include "Sys.SearchBill.fm.h"
#include "Sys.TagListBase.fm.h"

#include <AppSession.h>
#include <DbQuery.h>
#include <MainWindow.Intf.h>
#include <PaymentVoidService.Run.h>
#include <POS.EIVRequestService.h>
#include <ReportServiceInterface.h>
#include <VoidBillConfirmation.fm.h>
#include <dmCheckout.HoldBill.h>
#include <dmShare.h>

#include <memory>

// The local void runs only after the provider question, while the attempt's void service still
// lives: that is where the question's answer is read.
bool VoidFromBillSearch(std::int64_t salesId, const std::string& remark, bool& providerWarned) {
  // Works on a local copy of the services, so the two hooks replaced below apply to this void
  // alone.
  TPaymentVoidServices services = PaymentVoidServices();
  // Both hooks share this cell: the factory writes the raw pointer and the local void reads it
  // later. It starts null and owns nothing; the service itself belongs to whoever receives the
  // unique_ptr.
  auto attempt = std::make_shared<TPaymentVoidService*>(nullptr);
  // The previous factory is saved before the member is overwritten, so the wrapper can delegate to
  // it; an empty one falls back to a plain TPaymentVoidService.
  auto newService = services.NewVoidService;
  services.NewVoidService = [attempt, newService] {
    std::unique_ptr<TPaymentVoidService> service = newService ? newService() : std::make_unique<TPaymentVoidService>();
    *attempt = service.get();
    return service;
  };
  auto voidLocally = services.VoidSaleLocally;
  services.VoidSaleLocally = [attempt, voidLocally, &providerWarned](std::int64_t id, const std::string& text) {
    // Set before the local void, so the flag stands even if that void throws. When this hook is
    // not reached, the caller's value stays untouched. The flag is captured by reference, so the
    // hook must not outlive this call.
    providerWarned = *attempt && !(*attempt)->ProviderFailureWarning().empty();
    if (voidLocally)
      voidLocally(id, text);
    else
      TdmShare::UpdateVoidSales(id, TAppSession::UserID, text);
  };
  return RunBillVoid(salesId, remark, TBillVoidCaller::BillSearch, services);
}

void InstallCheckoutDialogs(TCheckoutServices& AServices) {
  AServices.ChangePriceUom = [](const std::vector<TItem>& units, const std::string& defaultUom, Currency price,
                                TPriceUomMode mode) {
    TPriceUomChoice choice;
    // The mode shrinks to one bool: ChangePriceAndUnit gives true, anything else false. A choice
    // is returned even after a cancel, so callers must test Ok before using Uom or Price.
    choice.Ok = TfrmChangePriceUOM::Execute(units, defaultUom, price, mode == TPriceUomMode::ChangePriceAndUnit,
                                            choice.Uom, choice.Price, choice.IsReset);
    return choice;
  };
  AServices.AdjustQty = [](Currency qty, ICheckoutScale* scale) {
    // A cross-cast between two separate interfaces: it succeeds when the scale object implements
    // both. A null scale also yields null, so both cases open the dialog without an adapter.
    auto* source = dynamic_cast<ICheckoutScaleService*>(scale);
    if (!source) return TfrmAdjustQty::Execute(qty, nullptr);
    // The adapter lives on this stack frame, so the dialog may use the pointer only until Execute
    // returns.
    TScaleServiceAdapter adapter(source->ScaleService());
    return TfrmAdjustQty::Execute(qty, &adapter);
  };
  AServices.AdjustDisc = [](const TSalesItems& line) -> std::optional<TLineDiscountChoice> {
    TLineDiscountChoice choice;
    if (!TfrmAdjustDisc::Execute(line, choice.Disc, choice.Reason)) return std::nullopt;
    return choice;
  };
  AServices.SerialNumbers = [](const TSalesItems& line,
                               const std::vector<std::string>& used) -> std::optional<std::vector<std::string>> {
    std::vector<std::string> serials;
    // Cancelling gives nullopt, which stays distinct from an accepted but empty list.
    if (!TfrmSerialNo::Execute(line, used, serials)) return std::nullopt;
    return serials;
  };
  AServices.BatchNumber = [](const TSalesItems& line, const std::vector<std::string>& batches) -> std::optional<std::string> {
    std::string batch;
    if (!TfrmBatchNo::Execute(line, batches, batch)) return std::nullopt;
    return batch;
  };
  AServices.SerialNoItem = [](const std::vector<TItem>& candidates,
                              const std::vector<std::string>& usedKeys) -> std::optional<std::string> {
    std::string key;
    if (!TfrmSerialNoItemList::Execute(candidates, usedKeys, key)) return std::nullopt;
    return key;
  };
  AServices.CustomItem = [](const std::string& name, Currency price) -> std::optional<TCustomItemChoice> {
    TCustomItemChoice choice;
    if (!TfrmSetCustomItem::Execute(name, price, choice.Name, choice.Price)) return std::nullopt;
    return choice;
  };
  // Nothing is returned here; the dialog hands its items over through the add callback.
  AServices.ItemTemplate = [](const TAddToCartProc& add) { TfrmItemTpl::Execute(add); };
}

std::optional<std::string> ShowBillDiscount(Currency ATotalBeforeBillDisc, const std::string& ADisc,
                                            const TPromotion& APromotion, Currency APromotionAmt) {
  std::string disc;
  if (!TfrmBillDisc::Execute(ATotalBeforeBillDisc, ADisc, APromotion, APromotionAmt, disc)) return std::nullopt;
  return disc;
}

std::optional<THoldBillChoice> ShowHoldBillRemark() {
  THoldBillChoice choice;
  if (!TfrmHoldBill::Execute(choice.Remark, choice.Print)) return std::nullopt;
  return choice;
}

std::optional<std::int64_t> ShowHoldBillList() { return TfrmHoldBillList::Execute(); }

void ShowPriceChecker() { TfrmPriceChecker::Execute(CheckoutStateLookups()); }

std::optional<TTagChoice> ShowTagPicker(const TTagTable& ATable, const std::string& ACode,
                                       const std::string& ADescription) {
  TTagChoice pick;
  if (!TfrmTagListBase::Execute(ATable, ACode, ADescription, pick.Code, pick.ResetToDefault)) return std::nullopt;
  return pick;
}

void ShowSearchBill(const TCopySaleProc& ACopy, IMainWindow* AMainWindow) {
  TSearchBillServices services;
  services.SearchSales = TdmCheckout::GetSearchSales;
  services.ConfirmVoid = [](std::string& remark) { return TfrmVoidBillConfirmation::Execute(remark); };
  services.VoidBill = VoidFromBillSearch;
  // Without a main window ViewTransaction stays empty, so it must be tested before it is called.
  if (AMainWindow)
    services.ViewTransaction = [AMainWindow](const std::string& docNo, TDateTime at) {
      AMainWindow->ShowTransaction({}, docNo, at, at);
    };
  services.EnsureProcessed = [](const std::string& docNo) { TEIVRequestService::Instance().EnsureProcessed(docNo); };
  services.PrintReceipt = [](const std::string& docNo) { ReportService().PrintReceipt(docNo, false, ""); };
  services.CopySale = ACopy;
  TfrmSearchBill::Execute(std::move(services));
}

void InstallCheckoutBillDialogs(TCheckoutServices& AServices, IMainWindow* AMainWindow) {
  AServices.HoldBillRemark = ShowHoldBillRemark;
  AServices.HoldBillList = ShowHoldBillList;
  // The raw window pointer is kept inside the callback, so the window must outlive the installed
  // services.
  AServices.SearchBill = [AMainWindow](const TCopySaleProc& copy) { ShowSearchBill(copy, AMainWindow); };
  AServices.PriceChecker = ShowPriceChecker;
  // One picker serves promoters and price tags; the table passed in makes the difference, and it
  // is fetched at each opening, not at installation.
  AServices.PromoterPicker = [](const std::string& code, const std::string& description) {
    return ShowTagPicker(PromoterTable(), code, description);
  };
  AServices.PriceTagPicker = [](const std::string& code, const std::string& description) {
    return ShowTagPicker(PriceTagTable(), code, description);
  };
  AServices.BillDiscount = ShowBillDiscount;
}
