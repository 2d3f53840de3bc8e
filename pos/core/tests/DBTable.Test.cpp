#include "DBTable.h"

#include "AppConfig.h"
#include "Currency.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  EXPECT_EQ(TDBTable::POS_SETTINGS, "POS_SETTINGS_20240301120000");
  EXPECT_EQ(TDBTable::PM_METHOD_BINDS, "PM_METHOD_BINDS");
  TDBTable::Clear();
  EXPECT_EQ(TDBTable::ST_ITEM, "");
  TDBTable::Initialize("");
}

TEST(TDBTable, StoreTimestampWritesTheIniButLeavesTheNames) {
  TTempFolder folder;
  ::setenv("LOCALAPPDATA", folder.File("local").c_str(), 1);
  TDBTable::Initialize("");
  TDBTable::StoreTimestamp("20240301120000");
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "?"), "20240301120000");
  EXPECT_EQ(TDBTable::ST_ITEM, "ST_ITEM");
  EXPECT_THROW(TDBTable::StoreTimestamp("_20240301120000"), EConvertError);
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "?"), "20240301120000");
}

}  // namespace
