/*
 * Backs up and restores whole databases through TFbServices and judges the outcome by counting the
 * rows of table T over a new connection. Each test works in its own temporary folder, where
 * MakeDatabase prepares sources with differing row counts, so a count tells which database is
 * being read. Failures must throw and must neither leave a new file nor alter an existing one.
 */
#include "FbServices.h"

#include "DbError.h"
#include "DbQuery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "DbTestSupport.h"

namespace {

TDbConnectionParams ParamsFor(const std::string& file) {
  TDbConnectionParams p;
  p.Database = file;
  p.Password = "masterkey";
  return p;
}

// The connection is local, so it is gone before the caller starts a backup or restore on the file.
void MakeDatabase(const std::string& file, int rows) {
  TDbConnection::CreateDatabase(ParamsFor(file));
  TDbConnection db(ParamsFor(file));
  db.Connect();
  db.ExecSQL("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
  for (int i = 0; i < rows; ++i)
    db.ExecSQL("INSERT INTO T VALUES (" + std::to_string(i) + ", 'row')");
}

std::int64_t CountRows(const std::string& file) {
  TDbConnection db(ParamsFor(file));
  db.Connect();
  TDbQuery q(db);
  q.SetSQL("SELECT COUNT(*) AS N FROM T");
  q.Open();
  return q.FieldByName("N").AsInt64();
}

TEST(FbServices, BackupAndRestoreRoundTripWhileTheSourceStaysOpen) {
  TTempFolder folder;
  MakeDatabase(folder.File("a.fdb"), 25);
  // Held until the test ends, so the backup has to work beside another attachment.
  TDbConnection open(ParamsFor(folder.File("a.fdb")));
  open.Connect();

  TFbServices::Backup(ParamsFor(folder.File("a.fdb")), folder.File("a.fbk"));
  TFbServices::Restore(ParamsFor(folder.File("b.fdb")), folder.File("a.fbk"));
  EXPECT_EQ(CountRows(folder.File("b.fdb")), 25);
}

TEST(FbServices, RestoresWhatGbakWrote) {
  TTempFolder folder;
  MakeDatabase(folder.File("a.fdb"), 3);
  const std::string gbak = "gbak -b -user SYSDBA '" + folder.File("a.fdb") + "' '" + folder.File("a.fbk") + "'";
  // An assertion that stops the test, since without the backup file the restore below would prove
  // nothing.
  ASSERT_EQ(std::system(gbak.c_str()), 0);
  TFbServices::Restore(ParamsFor(folder.File("b.fdb")), folder.File("a.fbk"));
  EXPECT_EQ(CountRows(folder.File("b.fdb")), 3);
}

TEST(FbServices, FailuresThrowAndLeaveNoDatabaseBehind) {
  TTempFolder folder;
  EXPECT_THROW(TFbServices::Backup(ParamsFor(folder.File("missing.fdb")), folder.File("x.fbk")), EDatabaseError);

  // The temporary stream closes at the end of this statement, so the text is on disk before
  // Restore reads it.
  std::ofstream(folder.File("junk.fbk")) << "this is no backup";
  EXPECT_THROW(TFbServices::Restore(ParamsFor(folder.File("b.fdb")), folder.File("junk.fbk")), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(folder.File("b.fdb")));

  MakeDatabase(folder.File("a.fdb"), 1);
  TFbServices::Backup(ParamsFor(folder.File("a.fdb")), folder.File("a.fbk"));
  MakeDatabase(folder.File("c.fdb"), 7);
  // The target already exists and must be refused. It has 7 rows and the backup 1, so the count
  // below would show an overwrite.
  EXPECT_THROW(TFbServices::Restore(ParamsFor(folder.File("c.fdb")), folder.File("a.fbk")), EDatabaseError);
  EXPECT_EQ(CountRows(folder.File("c.fdb")), 7);
}

}  // namespace
