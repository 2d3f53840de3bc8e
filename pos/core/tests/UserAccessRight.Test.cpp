#include "UserAccessRight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

class AccessRightTest : public ::testing::Test {
protected:
  void TearDown() override {
    TAccessRight::ClearLoginUserRights();
    TAccessRight::ClearSelectedUserRights();
  }
};

TEST_F(AccessRightTest, CatalogueHasThirtyDistinctRightsInTheirGroups) {
  const auto& catalogue = TAccessRight::Catalogue();
  ASSERT_EQ(catalogue.size(), 30u);
  std::set<std::string> ids;
  int perGroup[4] = {};
  for (const TAccessRightInfo& right : catalogue) {
    ids.insert(right.Id);
    ++perGroup[right.Group];
    EXPECT_TRUE(right.HasAccess);
    EXPECT_EQ(right.Id.size(), 38u);
  }
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_EQ(perGroup[rgSL], 17);
  EXPECT_EQ(perGroup[rgTR], 2);
  EXPECT_EQ(perGroup[rgCT], 9);
  EXPECT_EQ(perGroup[rgSY], 2);
  EXPECT_EQ(catalogue.front().Caption, "Search Item");
  EXPECT_EQ(catalogue.back().Id, RightId::PrintBarcode);
}

TEST_F(AccessRightTest, DeniedRowsTakeRightsAwayByExactTrimmedId) {
  struct TCase { const char* Name; std::vector<std::string> Denied; std::vector<std::string> Lacking; };
  const std::string voidBill = RightId::VoidBill;
  std::string lower = voidBill;
  for (char& c : lower) c = char(std::tolower(c));
  const TCase cases[] = {
      {"no rows: every right", {}, {}},
      {"one row", {voidBill}, {voidBill}},
      {"blanks around the id", {"  " + voidBill + " "}, {voidBill}},
      {"lower-case id changes nothing", {lower}, {}},
      {"unknown id changes nothing", {"{00000000-0000-0000-0000-000000000000}"}, {}},
      {"two rows", {voidBill, RightId::SystemSettings}, {voidBill, RightId::SystemSettings}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAccessRight::FillRights(TAccessRight::LoginUserRights(), c.Denied);
    for (const TAccessRightInfo& right : TAccessRight::Catalogue()) {
      const bool lacking = std::find(c.Lacking.begin(), c.Lacking.end(), right.Id) != c.Lacking.end();
      EXPECT_EQ(TAccessRight::HasRight(right.Id), !lacking) << right.Caption;
    }
  }
}

TEST_F(AccessRightTest, HasRightIsFalseForUnknownIdsAndAnEmptyTable) {
  EXPECT_FALSE(TAccessRight::HasRight(RightId::SearchItem));
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {});
  EXPECT_TRUE(TAccessRight::HasRight(RightId::SearchItem));
  EXPECT_FALSE(TAccessRight::HasRight("{a7a04d97-2900-4d62-88ad-28121b2784ac}"));
  EXPECT_FALSE(TAccessRight::HasRight(" " + std::string(RightId::SearchItem)));
  EXPECT_FALSE(TAccessRight::HasRight(""));
  TAccessRight::ClearLoginUserRights();
  EXPECT_FALSE(TAccessRight::HasRight(RightId::SearchItem));
}

TEST_F(AccessRightTest, GetAllRightsFollowsTheSelectedUserInCatalogueOrder) {
  std::vector<TAccessRightInfo> all = TAccessRight::GetAllRights();
  ASSERT_EQ(all.size(), 30u);
  for (const TAccessRightInfo& right : all)
    EXPECT_TRUE(right.HasAccess);

  TAccessRight::FillRights(TAccessRight::SelectedUserRights(), {RightId::PrintBarcode});
  all = TAccessRight::GetAllRights();
  ASSERT_EQ(all.size(), 30u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].Id, TAccessRight::Catalogue()[i].Id);
    EXPECT_EQ(all[i].HasAccess, all[i].Id != RightId::PrintBarcode);
  }
  // The signed-in user's table is a different one.
  EXPECT_FALSE(TAccessRight::HasRight(RightId::SearchItem));
}

}  // namespace
