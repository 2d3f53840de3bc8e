#pragma once

#include "CheckoutDataSource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TMemDataSet;

// The one object behind every checkout window: the cart dataset, the pricing service, the reference
// data a checkout needs at hand, and the bill being rung up, which must survive switching between
// the checkout layouts. UI thread only; nothing here is locked.
//
// The reference data comes from the data source registered with SetDataSource. Load errors pass out
// unchanged; a refresh that fails keeps the steps done so far and leaves the later ones as they were.
class TCheckoutState {
public:
  // The process-wide instance, created empty on first use. Released when the database is switched
  // (after the checkout windows are gone) and at exit; the next Instance() starts a new, empty one.
  static TCheckoutState& Instance();
  static void ReleaseInstance();
  // Where every instance loads from. Not owned by the instance; kept until replaced.
  static void SetDataSource(std::shared_ptr<ICheckoutDataSource> ADataSource);

  TCheckoutState();
  ~TCheckoutState();
  TCheckoutState(const TCheckoutState&) = delete;
  TCheckoutState& operator=(const TCheckoutState&) = delete;

  // Runs RefreshAllData the first time only.
  void LoadAllData();
  // Reloads items (with prices and categories), promoters, customers, price tags, payment methods,
  // weight settings, categories, promotions and the document-number setting, then formats QTY.
  // Throws EConvertError when no counter is open (items are then reloaded without prices), and
  // std::logic_error when no data source is registered.
  void RefreshAllData();
  void RefreshWeightSettings();
  void RefreshPaymentShortcut();
  // Reads the setting of the session's reset frequency; when stored sales already use its next
  // number, moves the number past them, stores it and reads the setting again.
  void LoadDocNoSetting();

  const std::shared_ptr<ICheckoutService>& CheckoutSvc() const { return FCheckoutSvc; }
  TMemDataSet& CDS() const { return *FCDS; }
  const std::vector<TPromoter>& PromoterList() const { return FPromoterList; }
  const std::vector<TPricetag>& PriceTagList() const { return FPriceTagList; }
  const std::map<std::string, TCustomer>& CustomerList() const { return FCustomerList; }
  const std::vector<TPayment>& PaymentList() const { return FPOSPaymentList; }
  const TItemsByCode& ItemsByCode() const { return FItemsByCode; }
  const TItemsByBarcode& ItemsByBarcode() const { return FItemsByBarcode; }
  // Running quantity per cart item key, kept by the checkout windows.
  std::map<std::string, Currency>& QtyByItemKey() { return FQtyByItemKey; }
  const TWeightSettings& WeightSettings() const { return FWeightSettings; }
  const std::string& WeightScalePort() const { return FWeightScalePort; }
  const std::vector<TItemCategory>& CategoryList() const { return FCategoryList; }

  const TCustomer& CurrentCustomer() const { return FCurrentCustomer; }
  void SetCurrentCustomer(const TCustomer& AValue) { FCurrentCustomer = AValue; }
  const TPricetag& CurrentPriceTag() const { return FCurrentPriceTag; }
  void SetCurrentPriceTag(const TPricetag& AValue) { FCurrentPriceTag = AValue; }
  const TPromoter& CurrentPromoter() const { return FCurrentPromoter; }
  void SetCurrentPromoter(const TPromoter& AValue) { FCurrentPromoter = AValue; }
  const std::string& BillDisc() const { return FBillDisc; }
  void SetBillDisc(const std::string& AValue) { FBillDisc = AValue; }
  const TPromotion& BillDiscPromotion() const { return FBillDiscPromotion; }
  void SetBillDiscPromotion(const TPromotion& AValue) { FBillDiscPromotion = AValue; }
  Currency BillDiscAmtPromotion() const { return FBillDiscAmtPromotion; }
  void SetBillDiscAmtPromotion(Currency AValue) { FBillDiscAmtPromotion = AValue; }
  std::int64_t CurrentHoldID() const { return FCurrentHoldID; }
  void SetCurrentHoldID(std::int64_t AValue) { FCurrentHoldID = AValue; }
  bool SessionInitialized() const { return FSessionInitialized; }
  void SetSessionInitialized(bool AValue) { FSessionInitialized = AValue; }
  const TDocNoSettings& DocNoSetting() const { return FDocNoSetting; }
  void SetDocNoSetting(const TDocNoSettings& AValue) { FDocNoSetting = AValue; }
  const std::vector<TPromotion>& Promotions() const { return FPromotions; }
  void SetPromotions(std::vector<TPromotion> AValue) { FPromotions = std::move(AValue); }

private:
  ICheckoutDataSource& Source() const;
  void LoadItems();
  void LoadPromoters();
  void LoadCustomers();
  void LoadPriceTags();
  void LoadPaymentMethods();
  void LoadWeightSettings();
  void LoadCategories();
  void LoadPromotions();
  void ApplyQtyFormat();

  std::shared_ptr<ICheckoutService> FCheckoutSvc;
  std::unique_ptr<TMemDataSet> FCDS;
  std::vector<TPromoter> FPromoterList;
  std::vector<TPricetag> FPriceTagList;
  std::map<std::string, TCustomer> FCustomerList;
  TItemsByCode FItemsByCode;
  TItemsByBarcode FItemsByBarcode;
  std::map<std::string, Currency> FQtyByItemKey;
  std::vector<TPayment> FPOSPaymentList;
  TWeightSettings FWeightSettings;
  std::string FWeightScalePort;
  std::vector<TItemCategory> FCategoryList;
  TCustomer FCurrentCustomer;
  TPricetag FCurrentPriceTag;
  TPromoter FCurrentPromoter;
  std::string FBillDisc;
  TPromotion FBillDiscPromotion;
  Currency FBillDiscAmtPromotion;
  std::int64_t FCurrentHoldID = 0;
  bool FSessionInitialized = false;
  bool FDataLoaded = false;
  TDocNoSettings FDocNoSetting;
  std::vector<TPromotion> FPromotions;
};
