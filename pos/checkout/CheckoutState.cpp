/*
 * Keeps one shared checkout state: an open cart dataset, the pricing service and the reference
 * data a sale needs. A data source must be registered through SetDataSource before the first load.
 * LoadAllData then fetches everything once, and RefreshAllData fetches it again; each loader goes
 * through Source() and replaces its own part.
 */
#include "CheckoutState.h"

#include "CartDataset.h"

#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <StringFormatter.h>

#include <algorithm>
#include <stdexcept>

namespace {

std::unique_ptr<TCheckoutState> TheInstance;
std::shared_ptr<ICheckoutDataSource> TheDataSource;

}  // namespace

TCheckoutState& TCheckoutState::Instance() {
  if (!TheInstance) TheInstance = std::make_unique<TCheckoutState>();
  return *TheInstance;
}

// The registered data source stays in place, so the next Instance() call builds a new state that
// can load without registering again. References obtained earlier are invalid after this.
void TCheckoutState::ReleaseInstance() { TheInstance.reset(); }

void TCheckoutState::SetDataSource(std::shared_ptr<ICheckoutDataSource> ADataSource) {
  TheDataSource = std::move(ADataSource);
}

TCheckoutState::TCheckoutState() : FCheckoutSvc(NewCheckoutService()), FCDS(std::make_unique<TMemDataSet>()) {
  CreateCartDataset(*FCDS);
}

TCheckoutState::~TCheckoutState() = default;

ICheckoutDataSource& TCheckoutState::Source() const {
  if (!TheDataSource) throw std::logic_error("No checkout data source is registered");
  return *TheDataSource;
}

void TCheckoutState::LoadAllData() {
  if (!FDataLoaded) RefreshAllData();
}

void TCheckoutState::RefreshAllData() {
  LoadItems();
  LoadPromoters();
  LoadCustomers();
  LoadPriceTags();
  LoadPaymentMethods();
  LoadWeightSettings();
  LoadCategories();
  LoadPromotions();
  LoadDocNoSetting();
  ApplyQtyFormat();
  // Set last, so that a first load broken off by an exception runs in full at the next
  // LoadAllData.
  FDataLoaded = true;
}

void TCheckoutState::LoadItems() {
  ICheckoutDataSource& source = Source();
  FItemsByCode.clear();
  FItemsByBarcode.clear();
  source.GetItem(FItemsByCode, FItemsByBarcode);
  // Prices are chosen by the day the counter was opened, on the computer's clock. The session keeps
  // that moment as an instant, so it is turned into local time exactly once.
  if (!TAppSession::CounterOpenAtValue)
    throw EConvertError("'" + TAppSession::CounterOpenAt + "' is not a valid date and time: no counter is open");
  // This call and the next add to items already in the dictionary, so both must follow GetItem.
  source.GetCustPrice(UtcToLocal(TAppSession::CounterOpenAtValue->Utc), FItemsByCode);
  source.GetItemCategory(FItemsByCode);
}

void TCheckoutState::LoadPromoters() { FPromoterList = Source().GetPromoter(); }

void TCheckoutState::LoadCustomers() {
  // Fetched before the old list is cleared, so a failing query leaves that list untouched. When
  // two customers share a code, the later one wins.
  std::vector<TCustomer> customers = Source().GetCustomer();
  FCustomerList.clear();
  for (TCustomer& customer : customers) FCustomerList.insert_or_assign(customer.Code, std::move(customer));
}

void TCheckoutState::LoadPriceTags() { FPriceTagList = Source().GetPriceTag(); }

void TCheckoutState::LoadPaymentMethods() { FPOSPaymentList = Source().GetPaymentMethod(); }

void TCheckoutState::LoadWeightSettings() {
  ICheckoutDataSource& source = Source();
  // Starts from defaults so that a disabled scale keeps no earlier settings; the port is read
  // either way. When enabled, the whole record, Enable included, is replaced.
  FWeightSettings = TWeightSettings{};
  FWeightSettings.Enable = source.GetRegistryFlag("weight.enable");
  FWeightScalePort = TrimText(source.GetRegistryValue("weight.port"));
  if (FWeightSettings.Enable) FWeightSettings = source.GetWeightSettings();
}

void TCheckoutState::LoadCategories() { FCategoryList = Source().GetCategory(); }

void TCheckoutState::LoadPromotions() { FPromotions = Source().GetPromotionInfo(TAppSession::LocationCode); }

void TCheckoutState::LoadDocNoSetting() {
  ICheckoutDataSource& source = Source();
  FDocNoSetting = source.GetDocNoSettings(TAppSession::DocNoReset);
  // If the stored next number is 105 and sales already use 105 and 106, this gives 107. The new
  // number is then stored and the settings are read back, so that memory follows the store.
  const std::int64_t next = source.GetNextAvailableDocNo(FDocNoSetting.Format, FDocNoSetting.NextNumber);
  if (next != FDocNoSetting.NextNumber) {
    source.UpdateNextDocNo(FDocNoSetting.DocNoDtlAutoKey, next);
    FDocNoSetting = source.GetDocNoSettings(TAppSession::DocNoReset);
  }
}

void TCheckoutState::RefreshWeightSettings() { LoadWeightSettings(); }

void TCheckoutState::RefreshPaymentShortcut() { LoadPaymentMethods(); }

void TCheckoutState::ApplyQtyFormat() {
  // QTY is a Currency field with four decimals, so a setting of 6 is cut to 4 and -1 is raised to
  // 0.
  const std::string mask = BuildDecimalMask(std::clamp(TAppSession::QtyDecimals, 0, 4));
  TField& qty = FCDS->FieldByName("QTY");
  qty.DisplayFormat = mask;
  qty.EditFormat = mask;
}
