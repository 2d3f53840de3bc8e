#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"

#include <ibase.h>  // the engine's error codes

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DbTestSupport.h"

namespace {

using TOptions = TDbTransactionOptions;

// Two attachments to one database: Db for the transaction under test, Other for the concurrent work.
class DbTransactionTest : public ::testing::Test {
protected:
  void SetUp() override {
    TDbConnection::CreateDatabase(Params());
    Db.SetParams(Params());
    Db.Connect();
    Db.ExecSQL("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    Db.ExecSQL("INSERT INTO T VALUES (1, 0)");
    Other.SetParams(Params());
    Other.Connect();
  }

  TDbConnectionParams Params() const {
    TDbConnectionParams p;
    p.Database = Folder.File("tx.fdb");
    p.Password = "masterkey";
    return p;
  }

  static std::int64_t Count(TDbConnection& db) {
    TDbQuery q(db);
    q.SetSQL("SELECT COUNT(*) FROM T");
    q.Open();
    return q.Fields(0).AsInt64();
  }

  // The engine code of the error `body` throws; 0 when it does not throw.
  template <class F>
  static std::int64_t EngineCodeOf(F&& body) {
    try {
      body();
    } catch (const EDatabaseError& e) {
      return e.EngineCode();
    }
    return 0;
  }

  TTempFolder Folder;
  TDbConnection Db;
  TDbConnection Other;
};

TEST_F(DbTransactionTest, AReadOnlyTransactionReadsButEveryWriteFailsWithTheEngineError) {
  TOptions readOnly;
  readOnly.Access = TOptions::ReadOnly;
  Db.StartTransaction(readOnly);
  EXPECT_EQ(Count(Db), 1);
  for (const char* write : {"INSERT INTO T VALUES (2, 0)", "UPDATE T SET V = 1", "DELETE FROM T"}) {
    SCOPED_TRACE(write);
    EXPECT_EQ(EngineCodeOf([&] { Db.ExecSQL(write); }), isc_read_only_trans);
  }
  Db.Commit();
  Db.ExecSQL("INSERT INTO T VALUES (2, 0)");  // the next transaction writes again
  EXPECT_EQ(Count(Db), 2);
}

TEST_F(DbTransactionTest, ASnapshotKeepsItsViewWhileReadCommittedSeesNewCommits) {
  struct TCase { const char* Name; TOptions::TIsolation Isolation; bool SeesTheOtherCommit; };
  const TCase cases[] = {
      {"snapshot", TOptions::Snapshot, false},
      {"read committed", TOptions::ReadCommitted, true},
  };
  int next = 2;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOptions options;
    options.Isolation = c.Isolation;
    Db.StartTransaction(options);
    const std::int64_t before = Count(Db);
    Other.ExecSQL("INSERT INTO T VALUES (" + std::to_string(next++) + ", 0)");  // commits at once
    EXPECT_EQ(Count(Db), before + (c.SeesTheOtherCommit ? 1 : 0));
    Db.Commit();
  }
  TOptions defaults;
  EXPECT_EQ(defaults.Isolation, TOptions::ReadCommitted) << "StartTransaction() keeps its old behaviour";
  EXPECT_EQ(defaults.Access, TOptions::ReadWrite);
}

// The engine reports a row another transaction holds as isc_deadlock ("update conflicts with
// concurrent update"), whether the transaction did not wait or its lock time-out ran out.
TEST_F(DbTransactionTest, NoWaitFailsOnALockedRowAndWaitWaitsForItsHolder) {
  Db.StartTransaction();
  Db.ExecSQL("UPDATE T SET V = 1 WHERE ID = 1");  // Db holds the row until it ends

  TOptions noWait;
  noWait.Wait = false;
  Other.StartTransaction(noWait);
  EXPECT_EQ(EngineCodeOf([&] { Other.ExecSQL("UPDATE T SET V = 2 WHERE ID = 1"); }), isc_deadlock);
  Other.Rollback();

  TOptions shortWait;
  shortWait.LockTimeoutSeconds = 1;
  Other.StartTransaction(shortWait);
  EXPECT_EQ(EngineCodeOf([&] { Other.ExecSQL("UPDATE T SET V = 2 WHERE ID = 1"); }), isc_deadlock)
      << "a holder that keeps the row makes the wait end with the time-out";
  Other.Rollback();

  // A waiting update goes through once the holder rolls back.
  std::atomic<bool> started = false;
  std::string error;
  std::thread waiter([&] {
    try {
      TDbConnection own(Params());
      own.Connect();
      own.StartTransaction();  // waits up to ten seconds
      started = true;
      own.ExecSQL("UPDATE T SET V = 3 WHERE ID = 1");
      own.Commit();
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the update reach the lock
  Db.Rollback();
  waiter.join();
  EXPECT_EQ(error, "");
  TDbQuery q(Db);
  q.SetSQL("SELECT V FROM T WHERE ID = 1");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInt64(), 3);
}

}  // namespace
