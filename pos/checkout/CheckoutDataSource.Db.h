#pragma once

#include "CheckoutDataSource.h"

// The checkout state's reference data from the local database: the checkout and shared data
// classes, the promotion loader and POS_REGISTRY, all on the shared connection. Register one at
// start-up with TCheckoutState::SetDataSource. Database errors pass through unchanged.
class TDbCheckoutDataSource : public ICheckoutDataSource {
public:
  void GetItem(TItemsByCode& AItemByCode, TItemsByBarcode& AItemByBarcode) override;
  void GetCustPrice(TDateTime AOpenCounterDate, TItemsByCode& AItemsByCode) override;
  void GetItemCategory(TItemsByCode& AItemsByCode) override;
  std::vector<TItemCategory> GetCategory() override;
  std::vector<TPayment> GetPaymentMethod() override;
  TWeightSettings GetWeightSettings() override;
  std::vector<TPromotion> GetPromotionInfo(const std::string& ALocationCode) override;

  std::vector<TPromoter> GetPromoter() override;
  std::vector<TCustomer> GetCustomer() override;
  std::vector<TPricetag> GetPriceTag() override;
  TDocNoSettings GetDocNoSettings(TFrequencyState AFrequency) override;
  std::int64_t GetNextAvailableDocNo(const std::string& AFormat, std::int64_t AStartNum) override;
  void UpdateNextDocNo(std::int64_t ADocNoDtlAutokey, std::int64_t ANextNum) override;

  std::string GetRegistryValue(const std::string& AKey) override;
  bool GetRegistryFlag(const std::string& AKey) override;
};
