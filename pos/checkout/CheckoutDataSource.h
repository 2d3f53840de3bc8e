#pragma once

#include "CheckoutInterface.h"
#include "Promotion.Types.h"

#include <AppSession.h>
#include <DateTime.h>
#include <POSModels.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Barcode text -> the item code and unit it stands for.
using TItemsByBarcode = std::unordered_map<std::string, TBarcode>;

// Where the checkout state loads its reference data from: the checkout and shared data classes and
// the POS_REGISTRY store. The program registers one over the database at start-up
// (TCheckoutState::SetDataSource); tests register fakes. Database errors pass through unchanged.
class ICheckoutDataSource {
public:
  virtual ~ICheckoutDataSource() = default;

  // Fills both dictionaries (adds or replaces entries; the caller empties them first).
  virtual void GetItem(TItemsByCode& AItemByCode, TItemsByBarcode& AItemByBarcode) = 0;
  // Appends to the loaded items the customer and price-tag prices valid at AOpenCounterDate (local).
  virtual void GetCustPrice(TDateTime AOpenCounterDate, TItemsByCode& AItemsByCode) = 0;
  // Appends category codes to the loaded items.
  virtual void GetItemCategory(TItemsByCode& AItemsByCode) = 0;
  virtual std::vector<TItemCategory> GetCategory() = 0;
  // Active payment methods with their shortcut bindings, in display order.
  virtual std::vector<TPayment> GetPaymentMethod() = 0;
  virtual TWeightSettings GetWeightSettings() = 0;
  // The usable promotion rules at the location (empty code: rules without locations only).
  virtual std::vector<TPromotion> GetPromotionInfo(const std::string& ALocationCode) = 0;

  virtual std::vector<TPromoter> GetPromoter() = 0;
  virtual std::vector<TCustomer> GetCustomer() = 0;
  virtual std::vector<TPricetag> GetPriceTag() = 0;
  virtual TDocNoSettings GetDocNoSettings(TFrequencyState AFrequency) = 0;
  // The first running number from AStartNum on whose document number no stored sale uses yet.
  virtual std::int64_t GetNextAvailableDocNo(const std::string& AFormat, std::int64_t AStartNum) = 0;
  virtual void UpdateNextDocNo(std::int64_t ADocNoDtlAutokey, std::int64_t ANextNum) = 0;

  // POS_REGISTRY: a value as stored, and a flag ("TRUE", "T" or "1", trimmed, any case).
  virtual std::string GetRegistryValue(const std::string& AKey) = 0;
  virtual bool GetRegistryFlag(const std::string& AKey) = 0;
};
