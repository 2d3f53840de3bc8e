/*
 * Checks the shared checkout state: one instance with one cart, lists loaded from a data source
 * once or again on request, and settings that depend on other settings. A fake source hands out
 * fixed records and counts the calls, so tests can tell a reload from a cached answer and see
 * where a failed load stopped. The instance, its source and the session values are static, so the
 * fixture resets the instance and sets the others before each test.
 */
#include "CheckoutState.h"

#include <MemDataSet.h>

#include <gtest/gtest.h>

namespace {

// Answers from fixed tables and counts the calls, so tests see what was (re)loaded.
class TFakeSource : public ICheckoutDataSource {
public:
  // Keyed by method name; a name that was not called reads as 0. Registry reads and the two
  // document number helpers, GetNextAvailableDocNo and UpdateNextDocNo, are not counted.
  std::map<std::string, int> Calls;
  // A key that was not set reads as empty text and as a false flag.
  std::map<std::string, std::string> Registry;
  std::vector<TCustomer> Customers;
  TWeightSettings Weight;
  std::vector<TDocNoSettings> DocNoReads;  // answered in turn, the last one repeated
  std::int64_t NextAvailable = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> DocNoUpdates;
  TDateTime PriceDate{};
  std::string Location;
  bool FailCustomers = false;

  // Assigns a new item under its key, which also clears the prices and categories that an earlier
  // load added to it.
  void GetItem(TItemsByCode& byCode, TItemsByBarcode& byBarcode) override {
    ++Calls["GetItem"];
    TItem item;
    item.Code = "A100";
    item.UOM = "PCS";
    byCode["A100|PCS"] = item;
    byBarcode["955"] = TBarcode{"A100", "PCS"};
  }
  // Adds a price to the items already in the map, so it has an effect only after GetItem.
  void GetCustPrice(TDateTime date, TItemsByCode& items) override {
    ++Calls["GetCustPrice"];
    PriceDate = date;
    for (auto& [key, item] : items) item.CustPrice.push_back(TCustPrice{});
  }
  void GetItemCategory(TItemsByCode& items) override {
    ++Calls["GetItemCategory"];
    for (auto& [key, item] : items) item.Category.push_back("FOOD");
  }
  std::vector<TItemCategory> GetCategory() override { ++Calls["GetCategory"]; return {{"FOOD", "Food"}}; }
  std::vector<TPayment> GetPaymentMethod() override {
    ++Calls["GetPaymentMethod"];
    TPayment cash;
    cash.Code = "CASH";
    return {cash};
  }
  TWeightSettings GetWeightSettings() override { ++Calls["GetWeightSettings"]; return Weight; }
  std::vector<TPromotion> GetPromotionInfo(const std::string& location) override {
    ++Calls["GetPromotionInfo"];
    Location = location;
    return {TPromotion{}};
  }
  std::vector<TPromoter> GetPromoter() override { ++Calls["GetPromoter"]; return {{"----", "None"}, {"P1", "Pat"}}; }
  // Counts the call before it may throw, so a failed attempt shows in the count as well.
  std::vector<TCustomer> GetCustomer() override {
    ++Calls["GetCustomer"];
    if (FailCustomers) throw std::runtime_error("database gone");
    return Customers;
  }
  std::vector<TPricetag> GetPriceTag() override { ++Calls["GetPriceTag"]; return {{"VIP", "Members"}}; }
  TDocNoSettings GetDocNoSettings(TFrequencyState) override {
    // The count before the increment picks the record: with two entries the reads give the first,
    // the second and then the second again. Clearing Calls starts the sequence over.
    const std::size_t n = std::size_t(Calls["GetDocNoSettings"]++);
    return DocNoReads.empty() ? TDocNoSettings{} : DocNoReads[std::min(n, DocNoReads.size() - 1)];
  }
  std::int64_t GetNextAvailableDocNo(const std::string&, std::int64_t start) override {
    // With NextAvailable left at 0 the start number comes back unchanged, which means it is free.
    return std::max(start, NextAvailable);
  }
  void UpdateNextDocNo(std::int64_t key, std::int64_t next) override { DocNoUpdates.emplace_back(key, next); }
  std::string GetRegistryValue(const std::string& key) override { return Registry[key]; }
  bool GetRegistryFlag(const std::string& key) override { return Registry[key] == "T" || Registry[key] == "1"; }
};

class CheckoutStateTest : public ::testing::Test {
protected:
  // Releases first, because an instance left from another test would keep its loaded data. The
  // source is set before any test asks for the instance.
  void SetUp() override {
    TCheckoutState::ReleaseInstance();
    TCheckoutState::SetDataSource(Source);
    // Stored as UTC from a local time of 23:30. Close to midnight, a missing or doubled conversion
    // can change the date as well as the hour, except where local time is UTC.
    TAppSession::CounterOpenAtValue = TDateTimeOffset::FromUtc(LocalToUtc(MakeDateTime(2026, 5, 1, 23, 30)));
    TAppSession::LocationCode = "HQ";
    TAppSession::QtyDecimals = 2;
  }
  // Clears the static instance and source, so later tests cannot reach this fixture's fake. The
  // session values stay as they were set.
  void TearDown() override {
    TCheckoutState::ReleaseInstance();
    TCheckoutState::SetDataSource(nullptr);
  }
  std::shared_ptr<TFakeSource> Source = std::make_shared<TFakeSource>();
};

TEST_F(CheckoutStateTest, OneSharedInstanceAndCartUntilReleased) {
  TCheckoutState& first = TCheckoutState::Instance();
  TCheckoutState& second = TCheckoutState::Instance();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.CDS().FieldCount(), 34);
  EXPECT_TRUE(first.CDS().IsEmpty());
  first.CDS().AppendRecord({std::string("A100")});
  first.SetSessionInitialized(true);
  first.QtyByItemKey()["A100|PCS|0|0"] = Currency(2);
  EXPECT_EQ(second.CDS().RecordCount(), 1) << "a row appended by one layout shows in the other";

  // Cart rows, the session flag and the quantities by key must all go with the old instance. The
  // test takes a new reference afterwards and does not use the earlier ones again.
  TCheckoutState::ReleaseInstance();
  TCheckoutState& fresh = TCheckoutState::Instance();
  EXPECT_TRUE(fresh.CDS().IsEmpty());
  EXPECT_FALSE(fresh.SessionInitialized());
  EXPECT_TRUE(fresh.QtyByItemKey().empty());
  EXPECT_EQ(fresh.CheckoutSvc()->BuildCartItemKey("a", "b", false, false), "A|B|0|0");
}

TEST_F(CheckoutStateTest, LoadsEverythingOnceAndRefreshesOnDemand) {
  // "C1" comes twice. The list is keyed by code and the later record wins, so three records leave
  // two customers.
  Source->Customers = {{"C1", "First"}, {"C2", "Second"}, {"C1", "Replaced"}};
  TCheckoutState& state = TCheckoutState::Instance();
  state.LoadAllData();
  state.LoadAllData();
  EXPECT_EQ(Source->Calls["GetItem"], 1) << "LoadAllData queries only the first time";
  // A refresh queries again whether or not the data was loaded before.
  state.RefreshAllData();
  EXPECT_EQ(Source->Calls["GetItem"], 2);

  ASSERT_EQ(state.ItemsByCode().count("A100|PCS"), 1u);
  const TItem& item = state.ItemsByCode().at("A100|PCS");
  // Still one price after two loads, so a refresh must not pile prices onto the old items.
  EXPECT_EQ(item.CustPrice.size(), 1u);
  EXPECT_EQ(item.Category, std::vector<std::string>{"FOOD"});
  EXPECT_EQ(state.ItemsByBarcode().at("955").ItemCode, "A100");
  EXPECT_EQ(Source->PriceDate, MakeDateTime(2026, 5, 1, 23, 30)) << "the opening moment in local time, once";
  EXPECT_EQ(state.PromoterList().size(), 2u);
  ASSERT_EQ(state.CustomerList().size(), 2u);
  EXPECT_EQ(state.CustomerList().at("C1").CompanyName, "Replaced");
  EXPECT_EQ(state.PriceTagList().at(0).Code, "VIP");
  EXPECT_EQ(state.PaymentList().at(0).Code, "CASH");
  EXPECT_EQ(state.CategoryList().size(), 1u);
  EXPECT_EQ(state.Promotions().size(), 1u);
  EXPECT_EQ(Source->Location, "HQ");
}

TEST_F(CheckoutStateTest, QuantityFormatFollowsTheSetting) {
  struct TCase { int Decimals; const char* Mask; };
  // The mask has as many decimals as the setting, up to four: 7 gives "0.0000", the same precision
  // that Currency holds.
  for (const TCase& c : {TCase{0, "0"}, TCase{2, "0.00"}, TCase{3, "0.000"}, TCase{7, "0.0000"}}) {
    SCOPED_TRACE(c.Decimals);
    TAppSession::QtyDecimals = c.Decimals;
    // The instance stays the same throughout the loop, so only a refresh picks up the changed
    // setting; LoadAllData would do nothing after its first run.
    TCheckoutState::Instance().RefreshAllData();
    EXPECT_EQ(TCheckoutState::Instance().CDS().FieldByName("QTY").DisplayFormat, c.Mask);
    EXPECT_EQ(TCheckoutState::Instance().CDS().FieldByName("QTY").EditFormat, c.Mask);
  }
}

TEST_F(CheckoutStateTest, WeightSettingsOnlyWhenEnabled) {
  // The record itself says enabled, but the registry flag "weight.enable" is not set, and the flag
  // decides. The source is then not even asked for the record.
  Source->Weight.Enable = true;
  Source->Weight.Prefix = "20";
  Source->Registry["weight.port"] = "  COM3 ";
  TCheckoutState& state = TCheckoutState::Instance();
  state.RefreshWeightSettings();
  EXPECT_FALSE(state.WeightSettings().Enable);
  EXPECT_EQ(state.WeightSettings().Prefix, "") << "the empty record whatever the other keys say";
  // The port is read and trimmed even while weighing is switched off.
  EXPECT_EQ(state.WeightScalePort(), "COM3");
  EXPECT_EQ(Source->Calls["GetWeightSettings"], 0);

  Source->Registry["weight.enable"] = "T";
  state.RefreshWeightSettings();
  EXPECT_TRUE(state.WeightSettings().Enable);
  EXPECT_EQ(state.WeightSettings().Prefix, "20");
}

TEST_F(CheckoutStateTest, DocumentNumberMovesPastUsedNumbers) {
  // The first read offers 7, but 9 is the next free number. The state must write 9 under key 42
  // and read again, which returns the second record.
  Source->DocNoReads = {{"T1-%.5d", 42, 7}, {"T1-%.5d", 42, 9}};
  Source->NextAvailable = 9;
  TCheckoutState& state = TCheckoutState::Instance();
  state.LoadDocNoSetting();
  ASSERT_EQ(Source->DocNoUpdates.size(), 1u);
  EXPECT_EQ(Source->DocNoUpdates[0], (std::pair<std::int64_t, std::int64_t>{42, 9}));
  EXPECT_EQ(state.DocNoSetting().NextNumber, 9) << "read again after the update";

  Source->DocNoReads = {{"T1-%.5d", 42, 9}};
  // Restarts the read sequence, so the next load begins with the new first record. Its 9 is free,
  // and the update list keeps its single entry.
  Source->Calls.clear();
  state.LoadDocNoSetting();
  EXPECT_EQ(Source->DocNoUpdates.size(), 1u) << "a free number is not written";
}

TEST_F(CheckoutStateTest, FailedLoadsKeepWhatWasDone) {
  TCheckoutState& state = TCheckoutState::Instance();
  // Without an opening moment there is no date for the prices. The load gets through the items,
  // fails at the prices and does not reach the promoters.
  TAppSession::CounterOpenAtValue.reset();
  EXPECT_THROW(state.LoadAllData(), EConvertError);
  EXPECT_EQ(state.ItemsByCode().size(), 1u) << "items reloaded";
  EXPECT_TRUE(state.ItemsByCode().at("A100|PCS").CustPrice.empty()) << "without prices";
  EXPECT_EQ(Source->Calls["GetPromoter"], 0);

  TAppSession::CounterOpenAtValue = TDateTimeOffset::FromUtc(UtcNow());
  // Now the prices succeed and the customer query fails. Promoters are loaded before customers and
  // price tags after them, which the two checks below rely on.
  Source->FailCustomers = true;
  EXPECT_THROW(state.LoadAllData(), std::runtime_error) << "not marked loaded, so it tries again";
  EXPECT_EQ(state.PromoterList().size(), 2u) << "steps before the failure stay done";
  EXPECT_EQ(Source->Calls["GetPriceTag"], 0) << "steps after it are not run";

  // With no source set, a refresh is refused with a logic error.
  TCheckoutState::SetDataSource(nullptr);
  EXPECT_THROW(state.RefreshAllData(), std::logic_error);
}

}  // namespace
