/*
 * Creates a back-office database through a running Firebird server, then writes a user and logs on
 * with the same URI. The server has to outlive the connection, so the connection is closed before
 * the server stops.
 */
#include "Framework.Connection.h"
#include "Framework.Schema.h"
#include "Framework.Session.h"

#include <FirebirdServer.h>

#include <gtest/gtest.h>

using namespace Framework;

// The server form of a company URI: the database made and used through a Firebird server.
TEST(ServerConnection, BackOfficeDatabaseThroughAServerURI) {
  TFirebirdServer server;
  TDatabaseURI uri = TDatabaseURI::Parse("firebird://SYSDBA@127.0.0.1:" + std::to_string(server.Port()) +
                                         server.DataFile("company.fdb"));
  uri.Password = server.Password();
  ASSERT_EQ(uri.ConnectionType, ctServer);
  CreateBackOfficeDatabase(uri);

  const auto connection = TDBConnectionFactoryCatalog::New(uri);
  connection->Open();
  connection->Db().ExecSQL("INSERT INTO SY_USER (Code, Name) VALUES ('CLERK', 'Clerk')");
  EXPECT_EQ(connection->GetFields("SY_USER")[0].Name, "CODE");

  TLogon logon;
  // The lower-case name must find the user stored as CLERK.
  logon.Logon(*TLogonParam::New("clerk", true, uri));
  EXPECT_EQ(logon.UserCode(), "CLERK");
  connection->Close();
  server.Stop();
}
