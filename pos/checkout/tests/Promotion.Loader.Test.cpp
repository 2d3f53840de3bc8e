/*
 * Runs the promotion loader against real Firebird databases and checks the rules it returns, the
 * log lines it writes and the errors it throws. The fixture builds a database with bare promotion
 * tables for each test; a test inserts rows through Exec, calls GetPromotionInfo with a location
 * code and compares the resulting vector by position, so the order of the rules is part of what is
 * checked. The last test instead uses the checkout fixture, to show that two stamped table sets in
 * one database stay apart. TDBTable holds the current table names as shared state, so it has to be
 * initialised before any statement is built or any load is run.
 */
#include "Promotion.Loader.h"

#include "CheckoutFixture.h"

#include <DBTable.h>
#include <DbConnection.h>
#include <DeveloperLog.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// The statements below name the tables as a data package does; the database holds some of them
// under their short stored names.
std::string WithStoredNames(const std::string& sql) {
  // Copies the statement while collecting runs of letters, digits and underscores into a word; at
  // any other character the word goes through StoredName and the character is copied as it is.
  // Keywords, column names and the words inside quoted values take the same path as table names,
  // so test data must not contain a word that StoredName would change.
  std::string out;
  std::string word;
  const auto flush = [&] {
    out += TDBTable::StoredName(word);
    word.clear();
  };
  for (char c : sql) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else {
      flush();
      out += c;
    }
  }
  // A statement that ends in a word has no separator after it to trigger the flush: without this
  // call, "DELETE FROM POS_PROMO_MNM" would lose its table name.
  flush();
  return out;
}

// A new database in a private folder, holding the promotion tables with the columns the loader
// reads (the real ones arrive with synchronised data).
class PromotionLoaderTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-promo-XXXXXX").string();
    // mkdtemp writes the unique suffix into the buffer it is given, so the pattern has to be a
    // writable string; the path copies the result before that string goes out of scope.
    FFolder = ::mkdtemp(pattern.data());
    // Has to come before the first Exec, which asks TDBTable for the stored names.
    TDBTable::Initialize("");
    ConnectDatabase((FFolder / "promo.fdb").string(), ctEmbedded);
    // The columns carry no keys or constraints, so tests can store the empty codes, NULLs and
    // fractional quantities that the loader must judge itself. The inserts of this fixture's tests
    // give no column list: a change to the column order here shifts their values.
    for (const char* ddl : {
             "CREATE TABLE POS_PROMOTION (AUTOKEY BIGINT, CODE VARCHAR(20), DESCRIPTION VARCHAR(100), ISACTIVE BOOLEAN)",
             "CREATE TABLE POS_PROMO_LOCATION (PROMOTIONKEY BIGINT, CODE VARCHAR(20))",
             "CREATE TABLE POS_PROMO_PRICETAG (AUTOKEY BIGINT, PROMOTIONKEY BIGINT, CODE VARCHAR(20))",
             "CREATE TABLE POS_PROMO_SCHEDULE (AUTOKEY BIGINT, PROMOTIONKEY BIGINT, DATEFROM DATE, DATETO DATE, "
             "TIMEFROM TIME, TIMETO TIME, DAYS VARCHAR(7))",
             "CREATE TABLE POS_PROMO_ITEMBASED (AUTOKEY BIGINT, PROMOTIONKEY BIGINT, ITEMCODE VARCHAR(20), UOM VARCHAR(10), "
             "DISCVALUE VARCHAR(20), SEQ INTEGER)",
             "CREATE TABLE POS_PROMO_BXDX (AUTOKEY BIGINT, PROMOTIONKEY BIGINT, CODE VARCHAR(20), DISCVALUE VARCHAR(20), "
             "SEQ INTEGER, DISCQTY NUMERIC(18,8), DISCITEMCODE VARCHAR(20), DISCCATCODE VARCHAR(20), DISCUOM VARCHAR(10), "
             "ISSAMEITEM BOOLEAN)",
             "CREATE TABLE POS_PROMO_BXDX_DTL (AUTOKEY BIGINT, BXDXKEY BIGINT, ITEMCODE VARCHAR(20), CATEGORYCODE VARCHAR(20), "
             "UOM VARCHAR(10), QTY NUMERIC(18,8))",
             "CREATE TABLE POS_PROMO_MNM (AUTOKEY BIGINT, PROMOTIONKEY BIGINT, CODE VARCHAR(20), QTY NUMERIC(18,8), "
             "DISCTYPE INTEGER, DISCVALUE NUMERIC(18,8), SEQ INTEGER, ISSAMEITEM BOOLEAN)",
             "CREATE TABLE POS_PROMO_MNM_DTL (AUTOKEY BIGINT, MNMKEY BIGINT, ITEMCODE VARCHAR(20), CATEGORYCODE VARCHAR(20), "
             "UOM VARCHAR(10))",
             "CREATE TABLE POS_PROMO_MINSPEND (AUTOKEY BIGINT, PROMOTIONKEY BIGINT, CODE VARCHAR(20), MINSPEND NUMERIC(18,4), "
             "DISCVALUE VARCHAR(20), CAPPEDVALUE NUMERIC(18,4), SEQ INTEGER)",
         }) {
      Exec(ddl);
    }
  }

  void TearDown() override {
    // The connection is closed before its database file is deleted with the folder.
    DisconnectDatabase();
    std::error_code ec;
    // The overload with an error code keeps a failed delete from throwing out of the teardown.
    std::filesystem::remove_all(FFolder, ec);
  }

  // Statements of this fixture's tests go through here so that they can use the long table names
  // whatever the database calls them.
  static void Exec(const std::string& sql) { GetConnection().ExecSQL(WithStoredNames(sql)); }

  // The folder made for one test; SetUp creates it and TearDown removes it with everything inside.
  std::filesystem::path FFolder;
};

// For SHOP, P1 applies because it has no location rows and P4 because one of its two rows matches;
// P2 is tied to OTHER and P3 is inactive. Keys and SEQ values are deliberately out of step with
// the insertion order, so rows returned as they were stored would fail the checks.
TEST_F(PromotionLoaderTest, ReadsEveryKindForTheLocation) {
  for (const char* row : {
           "INSERT INTO POS_PROMOTION VALUES (1, 'P1', 'Chairs', TRUE)",
           "INSERT INTO POS_PROMOTION VALUES (2, 'P2', 'Elsewhere', TRUE)",
           "INSERT INTO POS_PROMOTION VALUES (3, 'P3', 'Switched off', FALSE)",
           "INSERT INTO POS_PROMOTION VALUES (4, 'P4', 'Here', TRUE)",
           "INSERT INTO POS_PROMO_LOCATION VALUES (2, 'OTHER')",
           "INSERT INTO POS_PROMO_LOCATION VALUES (4, 'OTHER')",
           "INSERT INTO POS_PROMO_LOCATION VALUES (4, 'SHOP')",
           "INSERT INTO POS_PROMO_PRICETAG VALUES (2, 1, 'RETAIL')",
           "INSERT INTO POS_PROMO_PRICETAG VALUES (1, 1, 'MEMBER')",
           "INSERT INTO POS_PROMO_SCHEDULE VALUES (1, 1, DATE '2026-12-01', NULL, TIME '09:30:00', NULL, '1111100')",
           // Buy X discount Y: two alternatives of one rule, and a same-item rule.
           "INSERT INTO POS_PROMO_BXDX VALUES (10, 1, 'BOGO', '100%', 5, 1, NULL, 'CHAIRS', NULL, NULL)",
           "INSERT INTO POS_PROMO_BXDX_DTL VALUES (101, 10, 'BLACK', NULL, 'UNIT', 1)",
           "INSERT INTO POS_PROMO_BXDX_DTL VALUES (100, 10, 'GREY', NULL, NULL, 2)",
           "INSERT INTO POS_PROMO_BXDX VALUES (11, 1, 'SAME', '5', 1, 2, NULL, NULL, NULL, TRUE)",
           "INSERT INTO POS_PROMO_BXDX_DTL VALUES (110, 11, 'WHITE', 'CHAIRS', 'UNIT', 1)",
           "INSERT INTO POS_PROMO_BXDX VALUES (12, 1, 'NODETAIL', '10%', 1, 1, 'X', NULL, NULL, FALSE)",
           "INSERT INTO POS_PROMO_BXDX VALUES (13, 2, 'ELSEWHERE', '10%', 1, 1, 'X', NULL, NULL, FALSE)",
           // Minimum spend in threshold order; item based with the promotion's code.
           "INSERT INTO POS_PROMO_MINSPEND VALUES (20, 1, 'MS500', 500, '8%', NULL, 1)",
           "INSERT INTO POS_PROMO_MINSPEND VALUES (21, 1, 'MS50', 50, '5%', 40, 2)",
           "INSERT INTO POS_PROMO_ITEMBASED VALUES (30, 4, 'LAMP', 'BOX', ' 12.5 % ', 3)",
           "INSERT INTO POS_PROMO_ITEMBASED VALUES (31, 3, 'LAMP', 'BOX', '1', 3)",
           // Mix and match: duplicates dropped when distinct items are required, kept otherwise.
           "INSERT INTO POS_PROMO_MNM VALUES (40, 1, 'SET3', 3, 1, 80, 1, NULL)",
           "INSERT INTO POS_PROMO_MNM_DTL VALUES (400, 40, 'BLACK', NULL, NULL)",
           "INSERT INTO POS_PROMO_MNM_DTL VALUES (401, 40, 'black', NULL, NULL)",
           "INSERT INTO POS_PROMO_MNM VALUES (41, 1, 'BUNDLE', 2, 0, 30, 2, TRUE)",
           "INSERT INTO POS_PROMO_MNM_DTL VALUES (410, 41, 'A', NULL, NULL)",
           "INSERT INTO POS_PROMO_MNM_DTL VALUES (411, 41, 'A', NULL, NULL)",
           "INSERT INTO POS_PROMO_MNM VALUES (42, 1, 'EMPTY', 2, 1, 10, 3, NULL)",
       }) {
    Exec(row);
  }
  // The capture has to exist before the load, whose lines it is to hold.
  const TDeveloperLogCapture log;
  const std::vector<TPromotion> rules = GetPromotionInfo("SHOP");
  const std::vector<std::string> lines = log.Lines(TLogCategory::Promotion);

  // Three buy-X entries (one for SAME, two for BOGO), two minimum spends, one item-based rule and
  // two mix-and-match rules make eight. NODETAIL and EMPTY are skipped for want of details. This
  // is an ASSERT because the indexing below needs all eight.
  ASSERT_EQ(rules.size(), 8u);
  // Buy X discount Y alternatives, in detail order, sharing the rule's key and reward.
  EXPECT_EQ(rules[0].Kind, TPromotionKind::pkBuyXGetY);
  EXPECT_EQ(rules[0].RuleKey, 11);  // SEQ 1 before SEQ 5
  EXPECT_EQ(rules[0].RuleDetailKey, 110);
  EXPECT_TRUE(rules[0].BXDXRequiresSameItemCode);
  // A same-item rule names no reward of its own: item and category come from the buy detail, while
  // the quantity is the rule's DISCQTY of 2, not the detail's QTY of 1.
  ASSERT_EQ(rules[0].RewardRequirements.size(), 1u);
  EXPECT_EQ(rules[0].RewardRequirements[0].ItemCode, "WHITE");
  EXPECT_EQ(rules[0].RewardRequirements[0].CategoryCode, "CHAIRS");
  EXPECT_EQ(rules[0].RewardRequirements[0].Qty, 2);
  // A DISCVALUE without a percent sign is an amount, so '5' means 5.00 off, whereas '100%' below
  // fills the percentage.
  EXPECT_EQ(rules[0].RewardDiscountAmount, Currency(5));
  // Rule 10 has two detail rows and so gives two entries, alike except for what must be bought.
  // Its ISSAMEITEM is NULL, which reads as false, so the reward comes from DISCCATCODE.
  for (int i : {1, 2}) {
    EXPECT_EQ(rules[i].RuleKey, 10);
    EXPECT_EQ(rules[i].GroupCode, "BOGO");
    EXPECT_FALSE(rules[i].BXDXRequiresSameItemCode);
    ASSERT_EQ(rules[i].RewardRequirements.size(), 1u);
    EXPECT_EQ(rules[i].RewardRequirements[0].CategoryCode, "CHAIRS");
    EXPECT_EQ(rules[i].RewardDiscountPercent, Currency(100));
  }
  // Detail 100 comes first although it was inserted after 101.
  EXPECT_EQ(rules[1].RuleDetailKey, 100);
  EXPECT_EQ(rules[1].BuyRequirements[0].ItemCode, "GREY");
  EXPECT_EQ(rules[1].BuyRequirements[0].Qty, 2);
  EXPECT_EQ(rules[2].RuleDetailKey, 101);
  // Priority carries the rule's SEQ.
  EXPECT_EQ(rules[2].Priority, 5);
  // RETAIL was inserted first but has the higher AUTOKEY.
  EXPECT_EQ(rules[2].PriceTagCodes, (std::vector<std::string>{"MEMBER", "RETAIL"}));
  ASSERT_EQ(rules[2].Schedules.size(), 1u);
  const TPromotionSchedule& s = rules[2].Schedules[0];
  // The NULL DATETO and TIMETO leave that end of the range open, shown by a cleared flag rather
  // than by a special date.
  EXPECT_TRUE(s.HasDateFrom && !s.HasDateTo && s.HasTimeFrom && !s.HasTimeTo);
  EXPECT_EQ(s.DateFrom, MakeDateTime(2026, 12, 1));
  // Subtracting the start of the day leaves the time of day, so the check does not depend on which
  // date the loader attaches to a TIME value.
  EXPECT_EQ(s.TimeFrom - std::chrono::floor<std::chrono::days>(s.TimeFrom), std::chrono::hours(9) + std::chrono::minutes(30));
  EXPECT_EQ(s.Days, "1111100");

  // Minimum spend by threshold, then item based, then mix and match.
  EXPECT_EQ(rules[3].GroupCode, "MS50");
  // MS50 precedes MS500 although its SEQ is 2 against 1: the threshold decides the order here, not
  // SEQ.
  EXPECT_EQ(rules[3].MaxDiscountAmount, Currency(40));
  EXPECT_EQ(rules[3].DiscountPercent, Currency(5));
  EXPECT_EQ(rules[4].GroupCode, "MS500");
  // A NULL CAPPEDVALUE loads as a default Currency.
  EXPECT_EQ(rules[4].MaxDiscountAmount, Currency());
  EXPECT_EQ(rules[5].Kind, TPromotionKind::pkItemDiscount);
  EXPECT_EQ(rules[5].GroupCode, "P4");
  // The stored text is ' 12.5 % ', so blanks around the number and the sign are accepted.
  EXPECT_EQ(rules[5].DiscountPercent, Currency::Parse("12.5"));
  ASSERT_EQ(rules[5].EligibleRequirements.size(), 1u);
  EXPECT_EQ(rules[5].EligibleRequirements[0].Uom, "BOX");
  EXPECT_EQ(rules[6].GroupCode, "SET3");
  // BLACK and black count as one item, as codes are compared without regard to case. The rule
  // still loads with one eligible item although its QTY is 3.
  EXPECT_EQ(rules[6].EligibleRequirements.size(), 1u);
  // DISCTYPE 1 makes DISCVALUE a percentage; DISCTYPE 0, as in BUNDLE below, makes it the price of
  // the whole set.
  EXPECT_EQ(rules[6].DiscountPercent, Currency(80));
  EXPECT_FALSE(rules[6].MNMAllowsSameItem);
  EXPECT_EQ(rules[7].GroupCode, "BUNDLE");
  // With ISSAMEITEM true, the two identical rows for A both stay.
  EXPECT_EQ(rules[7].EligibleRequirements.size(), 2u);
  EXPECT_TRUE(rules[7].HasBundlePrice);
  EXPECT_EQ(rules[7].BundlePrice, Currency(30));

  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[Promotion] Load BXDX: location=\"SHOP\".");
  EXPECT_EQ(lines.back(), "[Promotion] Promotion load complete: 8 usable rule(s).");
  // Compares whole lines, so wording, the two decimals of amounts and the counts of price tags and
  // schedules are all fixed by these checks.
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("[Promotion] BXDX skipped: rule=NODETAIL needs at least one Buy and one Discount detail."));
  EXPECT_TRUE(has("[Promotion] MNM skipped: rule=EMPTY has no detail rows."));
  EXPECT_TRUE(has("[Promotion] MinSpend loaded: rule=MS50 threshold=50.00 discValue=\"5%\" cap=40.00 priceTags=2 schedules=1."));

  // Without a location only promotions without location rows apply.
  EXPECT_EQ(GetPromotionInfo("").size(), 7u);
}

// One bad row makes the whole load throw instead of being left out, unlike a rule without details,
// which is skipped with a log line.
TEST_F(PromotionLoaderTest, InvalidRowsEndTheLoad) {
  struct TCase {
    const char* Name;
    // Inserted in order into emptied rule tables.
    std::vector<const char*> Rows;
    const char* Message;
  };
  // The first three cases have no detail rows yet expect an error, not the skip that NODETAIL gets
  // above: code, reward and discount quantity must be checked before missing details let a rule be
  // passed over.
  const TCase cases[] = {
      {"bxdx without code", {"INSERT INTO POS_PROMO_BXDX VALUES (10, 1, '', '1', 1, 1, 'X', NULL, NULL, NULL)"},
       "BXDX promotion rule 10 does not have a group code."},
      {"bxdx empty reward", {"INSERT INTO POS_PROMO_BXDX VALUES (10, 1, 'B', '1', 1, 1, NULL, NULL, NULL, FALSE)"},
       "BXDX promotion rule B has an invalid detail row."},
      {"bxdx non-whole discount qty", {"INSERT INTO POS_PROMO_BXDX VALUES (10, 1, 'B', '1', 1, 1.5, 'X', NULL, NULL, FALSE)"},
       "BXDX promotion rule B has a non-whole discount quantity."},
      {"bxdx non-whole qty",
       {"INSERT INTO POS_PROMO_BXDX VALUES (10, 1, 'B', '1', 1, 1, 'X', NULL, NULL, FALSE)",
        "INSERT INTO POS_PROMO_BXDX_DTL VALUES (100, 10, 'A', NULL, NULL, 0.5)"},
       "BXDX promotion rule B has a non-whole quantity."},
      {"bxdx same item, zero discount qty",
       {"INSERT INTO POS_PROMO_BXDX VALUES (10, 1, 'B', '1', 1, 0, NULL, NULL, NULL, TRUE)",
        "INSERT INTO POS_PROMO_BXDX_DTL VALUES (100, 10, 'A', NULL, NULL, 1)"},
       "BXDX promotion rule B has an invalid discount quantity."},
      {"bad discount text", {"INSERT INTO POS_PROMO_MINSPEND VALUES (20, 1, 'M', 50, '5%%', NULL, 1)"},
       "Invalid DISCVALUE \"5%%\" for promotion M."},
      {"min spend zero", {"INSERT INTO POS_PROMO_MINSPEND VALUES (20, 1, 'M', 0, '5%', NULL, 1)"},
       "Min-spend promotion rule 20 is missing its code or minimum spend."},
      {"item without item", {"INSERT INTO POS_PROMO_ITEMBASED VALUES (30, 1, '', 'BOX', '1', 3)"},
       "Item-based promotion rule 30 is missing its code or item."},
      {"mnm 2.5", {"INSERT INTO POS_PROMO_MNM VALUES (40, 1, 'S', 2.5, 1, 80, 1, NULL)"},
       "MNM promotion rule S has a non-whole minimum quantity."},
      {"mnm type 2", {"INSERT INTO POS_PROMO_MNM VALUES (40, 1, 'S', 2, 2, 80, 1, NULL)"},
       "Unsupported MNM discount type for promotion rule S."},
      {"mnm empty detail",
       {"INSERT INTO POS_PROMO_MNM VALUES (40, 1, 'S', 2, 1, 80, 1, NULL)",
        "INSERT INTO POS_PROMO_MNM_DTL VALUES (400, 40, NULL, '', NULL)"},
       "MNM promotion rule S has an empty detail row."},
  };
  // Stays in place for all cases, since the loop below clears just the rule tables. Having no
  // location rows, it applies to the load without a location.
  Exec("INSERT INTO POS_PROMOTION VALUES (1, 'P1', 'One', TRUE)");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rows left by an earlier case could raise that case's message first, and the cases reuse the
    // same keys.
    for (const char* table : {"POS_PROMO_BXDX", "POS_PROMO_BXDX_DTL", "POS_PROMO_MINSPEND", "POS_PROMO_ITEMBASED",
                              "POS_PROMO_MNM", "POS_PROMO_MNM_DTL"}) {
      Exec(std::string("DELETE FROM ") + table);
    }
    for (const char* row : c.Rows) Exec(row);
    try {
      GetPromotionInfo("");
      // Reached when the load did not throw; the loop then goes on to the next case.
      ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
      // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// Two synchronised sets whose promotion tables have names too long for a suffix: each loads its
// own promotions once TDBTable names it, and the newest set is the one the database offers.
TEST(PromotionLoaderTableSets, EachStoredSetLoadsItsOwnPromotions) {
  const std::string older = TCheckoutFixture::TableStamp;
  const std::string newer = "20260301000000";
  TCheckoutFixture fixture;
  TCheckoutFixture::CreateTableSet(newer);
  for (const std::string& stamp : {older, newer}) {
    // The POS_ names used below are read while the statements are put together, so they must
    // already point at this set.
    TDBTable::Initialize("_" + stamp);
    // Characters 4 and 5 of the stamp are its month: 20260301000000 gives ITEM03.
    const std::string item = "ITEM" + stamp.substr(4, 2);
    // Both sets use the same numeric keys, so a load that mixed their tables would still find
    // matching rows; the stamped promotion, price tag and item codes are what reveal it.
    for (const std::string& row : {
             "INSERT INTO " + TDBTable::POS_PROMOTION + " VALUES (1, 'P" + stamp + "', 'Set', TRUE)",
             "INSERT INTO " + TDBTable::POS_PROMO_LOCATION + " VALUES (1, 'SHOP')",
             "INSERT INTO " + TDBTable::POS_PROMO_PRICETAG + " VALUES (1, 1, 'TAG" + stamp + "')",
             "INSERT INTO " + TDBTable::POS_PROMO_SCHEDULE + " VALUES (1, 1, NULL, NULL, NULL, NULL, '1111111')",
             "INSERT INTO " + TDBTable::POS_PROMO_BXDX + " (AUTOKEY, PROMOTIONKEY, CODE, DISCQTY, DISCVALUE, "
                 "DISCITEMCODE, SEQ) VALUES (10, 1, 'B', 1, '10%', '" + item + "', 1)",
             "INSERT INTO " + TDBTable::POS_PROMO_BXDX_DTL + " VALUES (100, 10, '" + item + "', NULL, NULL, 2)",
             "INSERT INTO " + TDBTable::POS_PROMO_MINSPEND + " VALUES (20, 1, 'M', 50, '5%', NULL, 1)",
             "INSERT INTO " + TDBTable::POS_PROMO_ITEMBASED + " VALUES (30, 1, '" + item + "', 'PCS', '1', 1)",
             "INSERT INTO " + TDBTable::POS_PROMO_MNM + " (AUTOKEY, PROMOTIONKEY, CODE, QTY, DISCTYPE, DISCVALUE, SEQ) "
                 "VALUES (40, 1, 'S', 2, 0, 30, 1)",
             "INSERT INTO " + TDBTable::POS_PROMO_MNM_DTL + " VALUES (400, 40, '" + item + "', NULL, NULL)",
         }) {
      TCheckoutFixture::Exec(row);
    }
  }

  for (const std::string& stamp : {older, newer}) {
    SCOPED_TRACE(stamp);
    // Needed again because the loop above ended on the newer set, and the older pass would
    // otherwise read that one.
    TDBTable::Initialize("_" + stamp);
    const std::string item = "ITEM" + stamp.substr(4, 2);
    const std::vector<TPromotion> rules = GetPromotionInfo("SHOP");
    // One rule of each kind, in the order buy-X, minimum spend, item-based, mix and match, which
    // the indexes below rely on.
    ASSERT_EQ(rules.size(), 4u);
    for (const TPromotion& rule : rules) {
      EXPECT_EQ(rule.ParentPromotionCode, "P" + stamp);
      EXPECT_EQ(rule.PriceTagCodes, std::vector<std::string>{"TAG" + stamp});
      EXPECT_EQ(rule.Schedules.size(), 1u);
    }
    // at() throws on an empty list, so a missing requirement fails the test instead of reading
    // past the end.
    EXPECT_EQ(rules[0].BuyRequirements.at(0).ItemCode, item);
    EXPECT_EQ(rules[1].MinOrderAmount, Currency(50));
    EXPECT_EQ(rules[2].EligibleRequirements.at(0).ItemCode, item);
    EXPECT_EQ(rules[3].EligibleRequirements.at(0).ItemCode, item);
  }
  // The result is the bare stamp, without the underscore that Initialize is given.
  EXPECT_EQ(GetLatestVersionFromDB(fixture.DatabasePath()), newer);
}

}  // namespace
