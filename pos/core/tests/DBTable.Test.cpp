/*
 * Checks how table names are built from a base name and a timestamp suffix, and how package names
 * translate to the shorter stored names and back. TDBTable holds the current names in static
 * members that Initialize fills and Clear empties, so they are shared by the tests of one process.
 * A test that sets a suffix therefore calls Initialize with an empty one before it ends. The
 * translation functions are tried as plain text conversions, without setting a suffix first.
 */
#include "DBTable.h"

#include "AppConfig.h"
#include "Currency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "CoreDbTestSupport.h"

namespace {

TEST(TDBTable, ListsTheFortyEightTablesThirtyFiveOfThemVersioned) {
  EXPECT_EQ(TDBTable::Tables().size(), 48u);
  EXPECT_EQ(std::count_if(TDBTable::Tables().begin(), TDBTable::Tables().end(),
                          [](const TDBTable::TTableInfo& t) { return t.Versioned; }),
            35);
}

TEST(TDBTable, OnlyAnUnderscoreAndFourteenDigitsBecomeASuffix) {
  struct TCase { const char* Suffix; const char* Item; };
  // The bad suffixes are near misses: no underscore, thirteen digits, fifteen digits, a letter in
  // the last place, and text after a valid stamp. Each is dropped as a whole, never cut down to a
  // valid part.
  const TCase cases[] = {
      {"_20240301120000", "ST_ITEM_20240301120000"},
      {"", "ST_ITEM"},
      {"20240301120000", "ST_ITEM"},
      {"_2024030112000", "ST_ITEM"},
      {"_202403011200001", "ST_ITEM"},
      {"_2024030112000a", "ST_ITEM"},
      {"_20240301120000 OR 1=1", "ST_ITEM"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Suffix);
    TDBTable::Initialize(c.Suffix);
    EXPECT_EQ(TDBTable::ST_ITEM, c.Item);
    EXPECT_EQ(TDBTable::SALES, "SALES");
    EXPECT_EQ(TDBTable::POS_REGISTRY, "POS_REGISTRY");
  }
  TDBTable::Initialize("_20240301120000");
  // Whether a table takes the suffix is decided per table and not by its prefix: POS_SETTINGS
  // does, POS_REGISTRY above does not.
  EXPECT_EQ(TDBTable::POS_SETTINGS, "POS_SETTINGS_20240301120000");
  EXPECT_EQ(TDBTable::PM_METHOD_BINDS, "PM_METHOD_BINDS");
  // Clear empties even the plain names, so Initialize has to run again before a later test reads
  // them.
  TDBTable::Clear();
  EXPECT_EQ(TDBTable::ST_ITEM, "");
  TDBTable::Initialize("");
}

TEST(TDBTable, PackageNamesMapToStoredNamesAndBack) {
  struct TCase { const char* Package; const char* Stored; };
  // The suffix takes 15 characters. POS_PROMO_ITEMBASED has 19, which would make 34, while
  // POS_PROMO_ITEMB gives 30. ST_ITEM_CATEGORY has 16 and just fits into 31, so it keeps its name.
  const TCase cases[] = {
      {"POS_PROMO_ITEMBASED_20260101000000", "POS_PROMO_ITEMB_20260101000000"},
      {"POS_PROMO_BXDX_DTL_20260101000000", "POS_PROMO_BXDX_D_20260101000000"},
      {"POS_PROMO_MINSPEND_20260101000000", "POS_PROMO_MINSP_20260101000000"},
      {"POS_PROMO_MNM_DTL_20260101000000", "POS_PROMO_MNM_D_20260101000000"},
      {"POS_PROMO_LOCATION_20260101000000", "POS_PROMO_LOC_20260101000000"},
      {"POS_PROMO_PRICETAG_20260101000000", "POS_PROMO_PTAG_20260101000000"},
      {"POS_PROMO_SCHEDULE_20260101000000", "POS_PROMO_SCHED_20260101000000"},
      {"POS_PROMO_ITEMBASED", "POS_PROMO_ITEMB"},
      {"POS_PROMO_BXDX_20260101000000", "POS_PROMO_BXDX_20260101000000"},
      {"ST_ITEM_CATEGORY_20260101000000", "ST_ITEM_CATEGORY_20260101000000"},
      {"SALES", "SALES"},
      {"UNKNOWN_TABLE_20260101000000", "UNKNOWN_TABLE_20260101000000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Package);
    EXPECT_EQ(TDBTable::StoredName(c.Package), c.Stored);
    EXPECT_EQ(TDBTable::PackageName(c.Stored), c.Package);
  }
  // Only a whole base name with a well-formed suffix maps; anything else stays as it is.
  for (const char* other : {"POS_PROMO_ITEMBASED_2026010100000", "POS_PROMO_ITEMBASEDX_20260101000000",
                            "pos_promo_itembased_20260101000000", "POS_PROMO_ITEMB_20260101000000 "}) {
    // The last name is aimed at PackageName: a stored name with a blank after its stamp, which
    // must not be trimmed into a match.
    SCOPED_TRACE(other);
    EXPECT_EQ(TDBTable::StoredName(other), other);
    EXPECT_EQ(TDBTable::PackageName(other), other);
  }
}

TEST(TDBTable, EveryStampedNameFitsTheEngineAndMapsBack) {
  std::set<std::string> stored;
  for (const TDBTable::TTableInfo& table : TDBTable::Tables()) {
    SCOPED_TRACE(table.BaseName);
    stored.insert(TDBTable::StoredBaseName(table.BaseName));
    if (!table.Versioned) continue;
    EXPECT_LE(TDBTable::StoredBaseName(table.BaseName).size(), TDBTable::MaxStoredBaseLength);
    const std::string package = std::string(table.BaseName) + "_20991231235959";
    // With 15 characters gone to the stamp, a stored base name may use at most 16 of the 31.
    EXPECT_LE(TDBTable::StoredName(package).size(), 31u);
    EXPECT_EQ(TDBTable::PackageName(TDBTable::StoredName(package)), package);
  }
  // The set drops duplicates, so equal sizes mean that no two tables share a stored name. If two
  // did, PackageName could not tell which one to return.
  EXPECT_EQ(stored.size(), TDBTable::Tables().size()) << "two tables share a stored name";

  TDBTable::Initialize("_20240301120000");
  EXPECT_EQ(TDBTable::POS_PROMO_ITEMBASED, "POS_PROMO_ITEMB_20240301120000");
  EXPECT_EQ(TDBTable::POS_PROMO_SCHEDULE, "POS_PROMO_SCHED_20240301120000");
  EXPECT_EQ(TDBTable::POS_PROMO_BXDX, "POS_PROMO_BXDX_20240301120000");
  TDBTable::Initialize("");
  EXPECT_EQ(TDBTable::POS_PROMO_ITEMBASED, "POS_PROMO_ITEMB");
}

TEST(TDBTable, StampOfTakesTheFourteenDigitsAfterTheLastUnderscore) {
  struct TCase { const char* Name; const char* Stamp; };
  // The table name itself is not checked, so an empty one before the underscore still yields a
  // stamp. In ST_ITEMX20240301120000 the last underscore stands before ITEMX, so what follows it
  // is not fourteen digits.
  const TCase cases[] = {
      {"ST_ITEM_20240301120000", "20240301120000"},
      {"POS_PROMO_ITEMB_20240301120000", "20240301120000"},
      {"_20240301120000", "20240301120000"},
      {"ST_ITEM", ""},
      {"ST_ITEM_2024030112000", ""},
      {"ST_ITEM_202403011200000", ""},
      {"ST_ITEMX20240301120000", ""},
      {"ST_ITEM_2024030112000a", ""},
      {"20240301120000", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TDBTable::StampOf(c.Name), c.Stamp);
  }
}

TEST(TDBTable, StoreTimestampWritesTheIniButLeavesTheNames) {
  TTempFolder folder;
  ::setenv("LOCALAPPDATA", folder.File("local").c_str(), 1);
  TDBTable::Initialize("");
  TDBTable::StoreTimestamp("20240301120000");
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "?"), "20240301120000");
  // Storing a timestamp does not apply it: the names change when Initialize is given the suffix.
  EXPECT_EQ(TDBTable::ST_ITEM, "ST_ITEM");
  // StoreTimestamp wants the bare digits, unlike Initialize, which wants the underscore too. A
  // refused value must leave the stored one in place.
  EXPECT_THROW(TDBTable::StoreTimestamp("_20240301120000"), EConvertError);
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "?"), "20240301120000");
}

}  // namespace
