/*
 * Checks a table that holds one credential for each id until the id is deleted or its lifetime
 * ends. Time moves only when a test adds to Now.
 */
#include "QRSessions.IW.h"

#include <gtest/gtest.h>

namespace {

class QRSessionsTest : public testing::Test {
protected:
  // The lambda reads Now through this at each call, so the table sees a later change at once.
  void SetUp() override { Table.SetClock([this] { return Now; }); }

  TQRSessions Table;
  TUtcTime Now = TUtcTime(std::chrono::hours(24 * 20000));
};

}  // namespace

TEST_F(QRSessionsTest, FirstConfirmationWinsAndIdsIgnoreCase) {
  // 99 is a marker: a failed lookup must leave the argument as it was.
  std::int64_t credential = 99;
  EXPECT_FALSE(Table.TryGetCredential("abc", credential));
  EXPECT_EQ(credential, 99);
  EXPECT_TRUE(Table.TryAdd("abc", -5));
  EXPECT_FALSE(Table.TryAdd("ABC", 7));
  EXPECT_TRUE(Table.TryGetCredential("aBc", credential));
  EXPECT_EQ(credential, -5);
  EXPECT_TRUE(Table.TryGetCredential("abc", credential));  // reading keeps the entry
  Table.Delete("ABC");
  Table.Delete("abc");  // absent: nothing happens
  credential = 1;
  EXPECT_FALSE(Table.TryGetCredential("abc", credential));
  EXPECT_EQ(credential, 1);
  // Even the smallest number is an ordinary credential, so absence shows only in the return value.
  EXPECT_TRUE(Table.TryAdd("abc", INT64_MIN));
  EXPECT_TRUE(Table.TryGetCredential("abc", credential));
  EXPECT_EQ(credential, INT64_MIN);
}

TEST_F(QRSessionsTest, AnIdNobodyDeletesExpires) {
  EXPECT_EQ(Table.Lifetime(), std::chrono::minutes(2));
  std::int64_t credential = 0;
  Table.TryAdd("old", 1);
  Now += std::chrono::seconds(60);
  Table.TryAdd("new", 2);
  Now += std::chrono::seconds(59);
  EXPECT_TRUE(Table.TryGetCredential("old", credential));
  // old was added at 0 s: it is found at 119 s and gone at 120 s, exactly its lifetime. The read
  // at 119 s did not prolong it.
  Now += std::chrono::seconds(1);
  EXPECT_FALSE(Table.TryGetCredential("old", credential));
  EXPECT_TRUE(Table.TryGetCredential("new", credential));
  EXPECT_TRUE(Table.TryAdd("old", 3));  // an expired id can be confirmed afresh
  // The shorter lifetime also applies to entries already present: old, added again at 120 s, is
  // gone at 130 s.
  Table.SetLifetime(std::chrono::seconds(10));
  Now += std::chrono::seconds(10);
  EXPECT_FALSE(Table.TryGetCredential("old", credential));
}
