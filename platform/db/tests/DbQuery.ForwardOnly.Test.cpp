/*
 * Opens queries with OpenForwardOnly on a real Firebird database and checks what a caller may rely
 * on: rows come in order, no more than one fetch buffer of them is held, and the result closes
 * when its transaction ends or a fetch fails. The fixture makes a fresh database with table R for
 * each test. Fill derives each row's contents from its number, so the tests can compute what they
 * expect instead of storing it.
 */
#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"

#include <gtest/gtest.h>

#include "DbTestSupport.h"

namespace {

class DbForwardOnlyTest : public ::testing::Test {
protected:
  void SetUp() override {
    TDbConnectionParams p;
    p.Database = Folder.File("fwd.fdb");
    p.Password = "masterkey";
    TDbConnection::CreateDatabase(p);
    Db.SetParams(p);
    Db.Connect();
    Db.ExecSQL("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), TX BLOB SUB_TYPE TEXT, "
               "BL BLOB SUB_TYPE BINARY)");
  }

  // Rows 1..count; every seventh has NULL BLOBs, the others BLOBs naming their row.
  void Fill(int count) {
    // The loop runs inside the engine, so even a thousand rows cost one statement. Row 7 gets NULL
    // in TX and BL, row 8 gets 'text 8' and 'bin 8'.
    Db.ExecSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(count) +
               ") DO BEGIN INSERT INTO R VALUES (:I, 'row ' || :I, IIF(MOD(:I, 7) = 0, NULL, 'text ' || :I), "
               "IIF(MOD(:I, 7) = 0, NULL, CAST('bin ' || :I AS BLOB SUB_TYPE BINARY))); I = I + 1; END END");
  }

  // Declared before Db so that it is destroyed after it: the connection ends before the folder
  // holding its database file goes.
  TTempFolder Folder;
  TDbConnection Db;
};

TEST_F(DbForwardOnlyTest, ReadsEveryRowInOrderHoldingAtMostOneFetchBuffer) {
  Fill(1000);
  TDbQuery q(Db);
  q.SetSQL("SELECT ID, S, TX, BL FROM R WHERE ID > :FROM ORDER BY ID");
  q.ParamByName("FROM").SetInt64(0);
  // With 1000 rows this means fifteen full buffers and a last one of 40, so the peak checked below
  // is 64 and not the row count.
  q.SetFetchRows(64);
  q.OpenForwardOnly();
  EXPECT_TRUE(q.ForwardOnly());
  int expected = 1;
  for (; !q.Eof(); q.Next(), ++expected) {
    const std::string n = std::to_string(expected);
    ASSERT_EQ(q.FieldByName("ID").AsInt64(), expected);
    EXPECT_EQ(q.FieldByName("S").AsString(), "row " + n);
    const bool nullBlobs = expected % 7 == 0;
    EXPECT_EQ(q.FieldByName("TX").IsNull(), nullBlobs);
    EXPECT_EQ(q.FieldByName("BL").IsNull(), nullBlobs);
    if (expected % 3 == 0) continue;  // some rows leave their BLOBs unread
    EXPECT_EQ(q.FieldByName("TX").AsString(), nullBlobs ? "" : "text " + n);
    EXPECT_EQ(q.FieldByName("BL").AsBlob(), nullBlobs ? "" : "bin " + n);
    EXPECT_EQ(q.FieldByName("TX").AsString(), nullBlobs ? "" : "text " + n) << "read twice";
  }
  // It starts at 1 and goes up once per row, so it ends one past the last ID.
  EXPECT_EQ(expected, 1001);
  EXPECT_EQ(q.RecordCount(), 1000u);
  EXPECT_EQ(q.PeakRowsHeld(), 64u);
  EXPECT_TRUE(q.FieldByName("TX").IsNull()) << "past the last row every field is NULL";
  // Going back is impossible once rows have been passed, because they are no longer held.
  EXPECT_THROW(q.First(), EDatabaseError);

  q.Open();  // the same query buffered holds the whole result
  EXPECT_FALSE(q.ForwardOnly());
  EXPECT_EQ(q.PeakRowsHeld(), 1000u);
}

TEST_F(DbForwardOnlyTest, AnEmptyResultAndANonSelect) {
  TDbQuery q(Db);
  q.SetSQL("SELECT ID, TX FROM R");
  q.OpenForwardOnly();
  EXPECT_TRUE(q.Active());
  EXPECT_TRUE(q.Eof());
  EXPECT_TRUE(q.FieldByName("TX").IsNull());
  // With no row passed there is nothing to go back to, so First is allowed here, unlike after a
  // read.
  EXPECT_NO_THROW(q.First());

  q.SetSQL("INSERT INTO R (ID, TX) VALUES (1, 'x') RETURNING ID, TX");
  q.OpenForwardOnly();
  // A statement that is no SELECT still opens and gives its RETURNING row, but not in forward-only
  // mode.
  EXPECT_FALSE(q.ForwardOnly());
  EXPECT_EQ(q.FieldByName("TX").AsString(), "x");
}

TEST_F(DbForwardOnlyTest, EndingTheTransactionItReadsInClosesTheResult) {
  Fill(20);
  TDbQuery q(Db);
  q.SetSQL("SELECT ID, TX FROM R ORDER BY ID");
  q.SetFetchRows(5);
  // The second pass opens the same query object again, so it also shows that a result closed from
  // outside leaves the query usable.
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    Db.StartTransaction();
    q.OpenForwardOnly();
    // Row 2 of 20 with a buffer of 5: most of the result is still unfetched when the transaction
    // ends.
    q.Next();
    EXPECT_EQ(q.FieldByName("TX").AsString(), "text 2");
    if (commit) Db.Commit();
    else Db.Rollback();
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldCount(), 0u);
  }

  // Outside a transaction it reads in one of its own that stays open until the end or Close, so a
  // statement of the connection in between does not disturb it.
  q.OpenForwardOnly();
  // Row 20 lies far beyond the first buffer of 5, so it is fetched only after this update. With a
  // fetch size of 20 the old text could already be held and the check on the last value would
  // fail.
  Db.ExecSQL("UPDATE R SET TX = 'changed' WHERE ID = 20");
  int rows = 0;
  std::string last;
  for (; !q.Eof(); q.Next(), ++rows) last = q.FieldByName("TX").AsString();
  EXPECT_EQ(rows, 20);
  EXPECT_EQ(last, "changed") << "read committed: the newest committed value when the row is fetched";
}

TEST_F(DbForwardOnlyTest, AnEngineErrorWhileFetchingThrowsAndClosesTheResult) {
  Fill(300);
  TDbQuery q(Db);
  // Row 200 divides by zero and belongs to the fourth buffer of 50. The error must therefore come
  // from Next inside the try, since OpenForwardOnly stands outside it.
  q.SetSQL("SELECT ID, 1 / (ID - 200) AS X FROM R ORDER BY ID");
  q.SetFetchRows(50);
  q.OpenForwardOnly();
  try {
    while (!q.Eof()) q.Next();
    FAIL() << "division by zero went unnoticed";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.EngineCode(), 0);
  }
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.RecordCount(), 0u);
  Db.ExecSQL("DELETE FROM R WHERE ID = 200");  // the connection and its next transaction are fine
  q.OpenForwardOnly();
  int rows = 0;
  for (; !q.Eof(); q.Next()) ++rows;
  EXPECT_EQ(rows, 299);
}

}  // namespace
