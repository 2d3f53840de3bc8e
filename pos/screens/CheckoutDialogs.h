#pragma once

#include "CheckoutServices.h"
#include "Sys.SearchBill.Controller.h"
#include "Sys.TagListBase.Controller.h"

#include <Promotion.Types.h>

#include <cstdint>
#include <optional>
#include <string>

class IMainWindow;
class TScaleCheckoutService;

// A checkout scale that lends its weighing-scale service to the quantity dialog, which reads
// weights through the service's own handlers while it is open. The program's scale implements it;
// a scale that does not leaves the dialog without its scale button.
class ICheckoutScaleService {
public:
  virtual ~ICheckoutScaleService() = default;
  virtual TScaleCheckoutService& ScaleService() = 0;
};

// Fills the dialog members of the checkout services with the checkout dialogs: price and unit,
// quantity (with the scale), line discount, serial numbers and their item picker, batch, custom
// item and item templates.
void InstallCheckoutDialogs(TCheckoutServices& AServices);

// The dialogs of the bill actions, each as the checkout calls it.
std::optional<std::string> ShowBillDiscount(Currency ATotalBeforeBillDisc, const std::string& ADisc,
                                            const TPromotion& APromotion, Currency APromotionAmt);
// The hold remark (trimmed) and the print choice; none when cancelled.
std::optional<THoldBillChoice> ShowHoldBillRemark();
std::optional<std::int64_t> ShowHoldBillList();
void ShowPriceChecker();
// The picked code, or ResetToDefault; none when cancelled.
std::optional<TTagChoice> ShowTagPicker(const TTagTable& ATable, const std::string& ACode, const std::string& ADescription);
// Voids a bill of the bill search through the program's void services (PaymentVoidServices):
// the e-invoice check, the provider voids, the Abort/OK question after a provider failure, then
// the local void with the e-invoice completion in one transaction. Shows its own refusals and
// errors; true when the bill was voided. AProviderWarned: the cashier went on after a provider
// failure.
bool VoidFromBillSearch(std::int64_t ASalesId, const std::string& ARemark, bool& AProviderWarned);
// The bill search over the program's services; a copy fills the checkout's bill through ACopy.
void ShowSearchBill(const TCopySaleProc& ACopy, IMainWindow* AMainWindow);

// The members of the bill actions (hold remark, held-bill list, bill search, price checker, tag
// pickers, bill discount). AMainWindow (may be null) shows a bill of the bill search in the
// transaction list.
void InstallCheckoutBillDialogs(TCheckoutServices& AServices, IMainWindow* AMainWindow = nullptr);
