/*
 * Tests TDbConnection on database files in temporary folders: creation, connecting, transactions,
 * reconnecting, thread ownership and lifetime. The DbCreate and DbConnect tests make their own
 * files, while the DbConnectionTest fixture starts from a connected database with an empty table
 * T. Many tests change T through Db and then let CountRows show what was really kept, often after
 * a reconnect, since disconnecting drops uncommitted work.
 */
#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"
#include "EngineFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "DbTestSupport.h"

namespace {

TDbConnectionParams ParamsFor(const std::string& file) {
  TDbConnectionParams p;
  p.Database = file;
  p.Password = "masterkey";
  return p;
}

// Needs an open connection on the calling thread and the table T. Inside an explicit transaction
// it would also count rows not yet committed.
std::int64_t CountRows(TDbConnection& db) {
  TDbQuery q(db);
  q.SetSQL("SELECT COUNT(*) AS N FROM T");
  q.Open();
  return q.FieldByName("N").AsInt64();
}

class DbConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    TDbConnection::CreateDatabase(ParamsFor(File()));
    Db.SetParams(ParamsFor(File()));
    Db.Connect();
    Db.ExecSQL("CREATE TABLE T (ID INTEGER)");
  }
  std::string File() const { return Folder.File("t.fdb"); }

  // Declared before Db so that it is destroyed after it: the connection closes its file before the
  // folder is removed.
  TTempFolder Folder;
  TDbConnection Db;
};

TEST(DbCreate, MakesMissingFoldersPrivateAndTheFileOwnerOnly) {
  TTempFolder folder;
  const std::string file = folder.File("a/b/c/new.fdb");
  TDbConnection::CreateDatabase(ParamsFor(file));

  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds; 0600 leaves reading and writing to
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.File("a/b/c").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  TDbConnection db(ParamsFor(file));
  db.Connect();
  TDbQuery q(db);
  // ParamsFor sets no character set, so this checks the default one. The system column is padded
  // with blanks, hence TRIM.
  q.SetSQL("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS CS FROM RDB$DATABASE");
  q.Open();
  EXPECT_EQ(q.FieldByName("CS").AsString(), "UTF8");
}

TEST(DbCreate, FailuresLeaveNoFile) {
  TTempFolder folder;
  const std::string file = folder.File("bad.fdb");
  TDbConnectionParams bad = ParamsFor(file);
  bad.CharacterSet = "NO_SUCH_CHARSET";
  EXPECT_THROW(TDbConnection::CreateDatabase(bad), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(file));

  // A path below a plain file cannot become a folder.
  std::ofstream(folder.File("plain")) << "x";
  EXPECT_THROW(TDbConnection::CreateDatabase(ParamsFor(folder.File("plain/sub/x.fdb"))), EDatabaseError);

  // The name that failed above now works, which also shows that nothing was left in the way; only
  // the second creation must fail.
  TDbConnection::CreateDatabase(ParamsFor(file));
  EXPECT_THROW(TDbConnection::CreateDatabase(ParamsFor(file)), EDatabaseError) << "an existing file is never replaced";
}

TEST(DbConnect, MissingFileRaisesTheEngineError) {
  TTempFolder folder;
  TDbConnection db(ParamsFor(folder.File("none.fdb")));
  try {
    db.Connect();
    FAIL() << "connected to a missing file";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.EngineCode(), 0);
    EXPECT_NE(std::string(e.what()).find("none.fdb"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(db.Connected());
}

TEST_F(DbConnectionTest, AnEmbeddedDatabaseNeverSweepsOnItsOwn) {
  const auto sweepInterval = [this] {
    TDbQuery q(Db);
    q.SetSQL("SELECT MON$SWEEP_INTERVAL FROM MON$DATABASE");
    q.Open();
    return q.Fields(0).AsInt64();
  };
  EXPECT_EQ(sweepInterval(), 0);
  // gfix opens the file from a process of its own, so this connection has to let go of it first.
  Db.Disconnect();
  // A file made elsewhere with the engine's default interval loses it at the next open.
  const std::string gfix = "gfix -h 20000 -user SYSDBA -password masterkey '" + File() + "'";
  ASSERT_EQ(std::system(gfix.c_str()), 0);
  // gfix has set the interval to 20000, so reading 0 afterwards proves that connecting resets it,
  // not just creating the file.
  Db.Connect();
  EXPECT_EQ(sweepInterval(), 0);
}

// Holds only when the environment named neither folder before the process started, because
// UsePrivateEngineFolders keeps values that are already set.
TEST_F(DbConnectionTest, TheEngineKeepsItsLockAndTemporaryFilesInAFolderOfThisUser) {
  for (const auto& [variable, folder] : {std::pair{"FIREBIRD_LOCK", "/lock"}, std::pair{"FIREBIRD_TMP", "/tmp"}}) {
    SCOPED_TRACE(variable);
    ASSERT_NE(std::getenv(variable), nullptr);
    EXPECT_EQ(std::string(std::getenv(variable)), PrivateEngineFolder() + folder);
    struct stat info {};
    ASSERT_EQ(::stat(std::getenv(variable), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
  }
}

TEST_F(DbConnectionTest, StatementsOutsideATransactionCommitOnTheirOwn) {
  Db.ExecSQL("INSERT INTO T VALUES (1)");
  // Disconnect rolls back an open transaction, so the row is found again only if its insert was
  // committed at once.
  Db.Disconnect();
  Db.Connect();
  EXPECT_EQ(CountRows(Db), 1);
}

TEST_F(DbConnectionTest, ExplicitTransactionsCommitOrRollBack) {
  Db.StartTransaction();
  EXPECT_TRUE(Db.InTransaction());
  Db.ExecSQL("INSERT INTO T VALUES (1)");
  Db.Rollback();
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(CountRows(Db), 0);

  Db.StartTransaction();
  Db.ExecSQL("INSERT INTO T VALUES (2)");
  // The refused second start must leave the first transaction intact: the Commit below still
  // stores row 2. The count is then 1, as row 1 was rolled back.
  EXPECT_THROW(Db.StartTransaction(), EDatabaseError);
  Db.Commit();
  EXPECT_EQ(CountRows(Db), 1);

  // Without a transaction Commit throws but Rollback does nothing, so cleanup code may call
  // Rollback without asking first.
  EXPECT_THROW(Db.Commit(), EDatabaseError);
  EXPECT_NO_THROW(Db.Rollback());
}

TEST_F(DbConnectionTest, DisconnectRollsBackAnOpenTransaction) {
  Db.StartTransaction();
  Db.ExecSQL("INSERT INTO T VALUES (1)");
  Db.Disconnect();
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_NO_THROW(Db.Disconnect());
  Db.Connect();
  EXPECT_EQ(CountRows(Db), 0);
}

TEST_F(DbConnectionTest, QueriesSurviveAReconnect) {
  TDbQuery q(Db);
  q.SetSQL("INSERT INTO T VALUES (:ID)");
  q.ParamByName("ID").SetInt64(1);
  q.ExecSQL();
  Db.Disconnect();
  EXPECT_THROW(q.ExecSQL(), EDatabaseError);
  Db.Connect();
  // The query keeps its SQL and the parameter value 1 across the reconnect and prepares again, so
  // T ends with two rows of the same ID.
  q.ExecSQL();
  EXPECT_EQ(CountRows(Db), 2);
}

TEST_F(DbConnectionTest, AnotherThreadMayNotUseTheConnection) {
  std::string error;
  // The exception is caught inside the thread, since one that leaves a thread's function ends the
  // program. The message is checked after join, when `error` is no longer being written.
  std::thread([&] {
    try {
      Db.ExecSQL("INSERT INTO T VALUES (1)");
    } catch (const EDatabaseError& e) {
      error = e.what();
    }
    EXPECT_THROW(TDbQuery query(Db), EDatabaseError);
    EXPECT_THROW(Db.StartTransaction(), EDatabaseError);
  }).join();
  EXPECT_NE(error.find("thread"), std::string::npos) << error;
  EXPECT_EQ(CountRows(Db), 0);
}

TEST_F(DbConnectionTest, AWorkerOpensItsOwnConnectionFromACopyOfTheParameters) {
  Db.Disconnect();  // an embedded file is open in one process at a time, but many attachments are fine
  Db.Connect();
  const TDbConnectionParams copy = Db.Params();
  std::string error;
  std::thread([&] {
    try {
      // A connection belongs to one thread, so the worker builds its own and shares only the
      // copied parameters. Its insert commits by itself, and Db sees the row after join.
      TDbConnection own(copy);
      own.Connect();
      own.ExecSQL("INSERT INTO T VALUES (7)");
    } catch (const std::exception& e) {
      error = e.what();
    }
  }).join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(CountRows(Db), 1);
}

TEST_F(DbConnectionTest, AQueryOutlivingItsConnectionThrows) {
  auto db = std::make_unique<TDbConnection>(ParamsFor(File()));
  db->Connect();
  TDbQuery q(*db);
  q.SetSQL("SELECT 1 AS X FROM RDB$DATABASE");
  q.Open();
  // Destroys the connection while the query still has an open result. The query must notice this
  // and throw, and its own destructor later runs without a connection too.
  db.reset();
  EXPECT_THROW(q.Open(), EDatabaseError);
}

}  // namespace
