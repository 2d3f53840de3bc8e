/*
 * Forwards each request of the checkout state to the function that answers it: items, prices,
 * categories, payments and scale settings go to TdmCheckout; promoters, customers, price tags and
 * document numbers to TdmShare; promotions and registry values to free functions. The class keeps
 * no data and catches nothing, so results and exceptions reach the caller as they come.
 */
#include "CheckoutDataSource.Db.h"

#include "Promotion.Loader.h"
#include "dmCheckout.ReferenceData.h"
#include "dmShare.h"

#include <PosRegistry.h>

void TDbCheckoutDataSource::GetItem(TItemsByCode& AItemByCode, TItemsByBarcode& AItemByBarcode) {
  TdmCheckout::GetItem(AItemByCode, AItemByBarcode);
}

void TDbCheckoutDataSource::GetCustPrice(TDateTime AOpenCounterDate, TItemsByCode& AItemsByCode) {
  TdmCheckout::GetCustPrice(AOpenCounterDate, AItemsByCode);
}

void TDbCheckoutDataSource::GetItemCategory(TItemsByCode& AItemsByCode) { TdmCheckout::GetItemCategory(AItemsByCode); }

std::vector<TItemCategory> TDbCheckoutDataSource::GetCategory() { return TdmCheckout::GetCategory(); }

std::vector<TPayment> TDbCheckoutDataSource::GetPaymentMethod() { return TdmCheckout::GetPaymentMethod(); }

TWeightSettings TDbCheckoutDataSource::GetWeightSettings() { return TdmCheckout::GetWeightSettings(); }

std::vector<TPromotion> TDbCheckoutDataSource::GetPromotionInfo(const std::string& ALocationCode) {
  // The leading :: is needed because this method has the same name as the free function; without
  // it the call would find the method itself and recurse without end.
  return ::GetPromotionInfo(ALocationCode);
}

std::vector<TPromoter> TDbCheckoutDataSource::GetPromoter() { return TdmShare::GetPromoter(); }

std::vector<TCustomer> TDbCheckoutDataSource::GetCustomer() { return TdmShare::GetCustomer(); }

std::vector<TPricetag> TDbCheckoutDataSource::GetPriceTag() { return TdmShare::GetPriceTag(); }

TDocNoSettings TDbCheckoutDataSource::GetDocNoSettings(TFrequencyState AFrequency) {
  // The enumerator's number is what is passed on, so reordering TFrequencyState would change the
  // value TdmShare receives.
  return TdmShare::GetDocNoSettings(int(AFrequency));
}

std::int64_t TDbCheckoutDataSource::GetNextAvailableDocNo(const std::string& AFormat, std::int64_t AStartNum) {
  return TdmShare::GetNextAvailableDocNo(AFormat, AStartNum);
}

void TDbCheckoutDataSource::UpdateNextDocNo(std::int64_t ADocNoDtlAutokey, std::int64_t ANextNum) {
  TdmShare::UpdateNextDocNo(ADocNoDtlAutokey, ANextNum);
}

// Needs the :: for the same reason as GetPromotionInfo, as does GetRegistryFlag below.
std::string TDbCheckoutDataSource::GetRegistryValue(const std::string& AKey) { return ::GetRegistryValue(AKey); }

bool TDbCheckoutDataSource::GetRegistryFlag(const std::string& AKey) { return ::GetRegistryFlag(AKey); }
