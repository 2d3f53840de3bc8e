#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"

#include <FirebirdServer.h>

#include <gtest/gtest.h>

namespace {

// The server connection type against a real server of the test's own: a database the server
// creates, statements and BLOBs over the wire, the engine's refusal of a wrong password, and the
// tool's view of the same rows through the server.
TEST(DbServerConnection, CreatesConnectsAndWritesThroughAServer) {
  TFirebirdServer server;
  const TDbConnectionParams params = server.ParamsFor("remote.fdb");
  TDbConnection::CreateDatabase(params);

  TDbConnection db(params);
  db.Connect();
  db.ExecSQL("CREATE TABLE T (ID INTEGER, NOTE BLOB SUB_TYPE TEXT)");
  TDbQuery q(db);
  q.SetSQL("INSERT INTO T VALUES (:ID, :NOTE)");
  q.ParamByName("ID").SetInt64(1);
  q.ParamByName("NOTE").SetString(std::string(100000, 'n'));
  q.ExecSQL();
  q.SetSQL("SELECT MON$REMOTE_PROTOCOL AS P, (SELECT CHAR_LENGTH(NOTE) FROM T) AS N FROM MON$ATTACHMENTS "
           "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  q.OpenForwardOnly();
  EXPECT_EQ(q.FieldByName("P").AsString(), "TCPv4");
  EXPECT_EQ(q.FieldByName("N").AsInt64(), 100000);
  db.Disconnect();

  TDbConnectionParams wrong = params;
  wrong.Password += "x";
  TDbConnection refused(wrong);
  try {
    refused.Connect();
    FAIL() << "a wrong password was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.EngineCode(), 0);
  }

  const std::string output = server.Isql("remote.fdb", "SELECT 'rows=' || COUNT(*) FROM T;");
  EXPECT_NE(output.find("rows=1"), std::string::npos) << output;
}

}  // namespace
