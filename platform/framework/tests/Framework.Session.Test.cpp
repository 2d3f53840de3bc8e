/*
 * Tests logon, the current session of each thread, and access rights against the users and
 * commands that the fixture stores. The order is the same throughout: create a session, give it a
 * connection, make it current, and only then install a logon. Rights are checked in two forms, one
 * with an explicit connection and user that returns a bool, and one that works on the current
 * session and throws.
 */
#include "Framework.AccessRight.h"
#include "Framework.Session.h"
#include "Framework.Texts.h"

#include <BackOfficeFixture.h>

#include <gtest/gtest.h>

#include <thread>

using namespace Framework;

namespace {

class SessionTest : public testing::Test {
protected:
  // Gives one active user without a password, one inactive user, and one whose password holds a
  // quote and "--", which would break an SQL statement that pasted it in as it stands.
  void SetUp() override {
    Fixture.AddUser("ADMIN", "Administrator");
    Fixture.AddUser("OLD", "Former clerk", false);
    Fixture.AddUser("PW", "With password", true, "s3cret'--");
  }
  // Also runs for tests that never install a session, so freeing must accept that there is none.
  void TearDown() override { FreeCurrentSession(); }

  // Turns the outcome into a text that can be compared: empty for success, otherwise the message
  // of the ELogonError. An exception of another type passes through and fails the test.
  std::string LogonError(const std::string& code, bool noPassword = true, const std::string& password = {}) {
    auto param = TLogonParam::New(code, noPassword, Fixture.URI());
    param->Password = password;
    try {
      TLogonFactory::New()->Logon(*param);
      return "";
    } catch (const ELogonError& e) {
      return e.what();
    }
  }

  TBackOfficeFixture Fixture;
};

}  // namespace

TEST_F(SessionTest, LogonWithoutPasswordResolvesTheStoredCode) {
  const auto logon = TLogonFactory::New();
  // The code is typed in lower case, while UserCode() must give the stored spelling.
  logon->Logon(*TLogonParam::New("admin", true, Fixture.URI()));
  EXPECT_TRUE(logon->LoggedOn());
  EXPECT_EQ(logon->UserCode(), "ADMIN");

  EXPECT_EQ(LogonError("nobody"), Text(TTextId::LogonUnknownUser));
  EXPECT_EQ(LogonError(""), Text(TTextId::LogonUnknownUser));
  // The quotes must be taken as part of the code; if they reached the SQL as syntax, the condition
  // would be true for every row.
  EXPECT_EQ(LogonError("ADMIN' OR '1'='1"), Text(TTextId::LogonUnknownUser));
  EXPECT_EQ(LogonError("old"), Text(TTextId::LogonUserInactive));

  // A wrong password gives the same message as an unknown code, so the caller cannot tell which of
  // the two was wrong.
  EXPECT_EQ(LogonError("pw", false, "wrong"), Text(TTextId::LogonUnknownUser));
  EXPECT_EQ(LogonError("pw", false, "s3cret'--"), "");
  EXPECT_EQ(LogonError("admin", false, ""), Text(TTextId::LogonUnknownUser));  // no password stored
}

TEST_F(SessionTest, EachThreadSeesItsOwnSession) {
  // Each thread builds its own session and connection. The lambda holds the fixture by reference,
  // so both threads must be joined before the test returns.
  auto run = [&](const std::string& code, std::string& seen) {
    auto session = TAppSessionFactory::New();
    SetupSessionWithoutLogon(*session, Fixture.Connect());
    SetCurrentSession(session);
    auto logon = TLogonFactory::New();
    logon->Logon(*TLogonParam::New(code, true, Fixture.URI()));
    // Needs the current session set above; without one it throws ELogonError, as the last line of
    // this test shows.
    SetCurrentLogon(std::move(logon));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the other thread install its own
    seen = CurrentLogon()->UserCode() + "/" + CurrentSession()->GetView("SY_USER");
    FreeCurrentSession();
  };
  std::string first, second;
  // std::thread copies its arguments, so std::ref is needed for the result to reach the string out
  // here.
  std::thread a(run, "admin", std::ref(first));
  std::thread b(run, "pw", std::ref(second));
  a.join();
  b.join();
  EXPECT_EQ(first, "ADMIN/SY_USER");
  EXPECT_EQ(second, "PW/SY_USER");
  // The main thread never installed a session, so it must still see none after two other threads
  // have used theirs.
  EXPECT_EQ(CurrentSession(), nullptr);
  EXPECT_EQ(CurrentLogon(), nullptr);
  EXPECT_THROW(SetCurrentLogon(TLogonFactory::New()), ELogonError);
}

TEST_F(SessionTest, TearDownEndsLogonAndConnection) {
  auto session = TAppSessionFactory::New();
  SetupSessionWithoutLogon(*session, Fixture.Connect());
  SetCurrentSession(session);
  auto logon = TLogonFactory::New();
  logon->Logon(*TLogonParam::New("ADMIN", true, Fixture.URI()));
  SetCurrentLogon(std::move(logon));
  // GetView accepts a view name only; text that goes on after the name must be refused, not run.
  EXPECT_THROW(session->GetView("SY_USER; DROP"), ESQLError);
  // The session object outlives its teardown: the logon is gone, and asking for the connection
  // throws instead of returning something unusable.
  TearDownSession(*session);
  EXPECT_EQ(CurrentLogon(), nullptr);
  EXPECT_FALSE(session->HasConnection());
  EXPECT_THROW(session->Connection(), ELogonError);
}

TEST_F(SessionTest, RightsFollowStoredValuesAndInversion) {
  const std::string Users = "{03673DF4-7452-4B22-99F5-29AE668C9EBF}";
  const std::string Locked = "{A8EA1398-856F-491B-9272-B86EE6A3F0A7}";
  Fixture.AddCommand(Users, "Users");
  // The last argument inverts the command: a stored true denies, a stored false grants, and null
  // still denies.
  Fixture.AddCommand(Locked, "Locked documents", true);
  Fixture.AddCommand("{NONE}", "Nobody has a row");
  // The first four values are execute, new, edit and delete; std::nullopt stands for a right with
  // no stored value.
  Fixture.SetRights("ADMIN", Users, {true, true, false, std::nullopt, true, true, true, true});
  Fixture.SetRights("ADMIN", Locked, {true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  const auto connection = Fixture.Connect();

  struct TCase { const char* Name; std::string Command; int Bit; bool Want; };
  const TCase Cases[] = {
      {"stored true", Users, rbExecute, true},     {"stored true, new", Users, rbNew, true},
      {"stored false", Users, rbEdit, false},      {"null", Users, rbDelete, false},
      {"export", Users, rbExport, true},           {"inverted true is denied", Locked, rbExecute, false},
      {"inverted false is granted", Locked, rbNew, true}, {"inverted null", Locked, rbEdit, false},
      {"no row", "{NONE}", rbExecute, false},      {"unknown command", "{X}", rbPrint, false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TAccessRight::HasRight(*connection, "ADMIN", c.Command, c.Bit), c.Want);
    // PW has no rights rows at all, so even the inverted command must deny: a missing row is not
    // the same as a stored false.
    EXPECT_FALSE(TAccessRight::HasRight(*connection, "PW", c.Command, c.Bit));
  }
  // The bit must be exactly one right: 3 joins two bits, and 256 lies beyond the eight values of a
  // row (1 to 128).
  EXPECT_THROW(TAccessRight::HasRight(*connection, "ADMIN", Users, 3), std::invalid_argument);
  EXPECT_THROW(TAccessRight::HasRight(*connection, "ADMIN", Users, 256), std::invalid_argument);

  // Through the current session.
  EXPECT_THROW(TAccessRight::HasRight(Users, rbExecute, false, "No session"), EAccessDenied);
  auto session = TAppSessionFactory::New();
  SetupSessionWithoutLogon(*session, Fixture.Connect());
  SetCurrentSession(session);
  // A session alone is not enough; without a logon there is no user whose rights could be read.
  EXPECT_THROW(TAccessRight::HasRight(Users, rbExecute, false, "Not logged on"), EAccessDenied);
  auto logon = TLogonFactory::New();
  logon->Logon(*TLogonParam::New("admin", true, Fixture.URI()));
  SetCurrentLogon(std::move(logon));
  EXPECT_NO_THROW(TAccessRight::HasRight(Users, rbNew, false, "x"));
  try {
    TAccessRight::HasRight(Users, rbEdit, false, "You may not edit users.");
    FAIL();
  } catch (const EAccessDenied& e) {
    EXPECT_STREQ(e.what(), "You may not edit users.");
  }
  // The same right was refused just above; passing true as the third argument lets the call
  // through.
  EXPECT_NO_THROW(TAccessRight::HasRight(Users, rbEdit, true, "x"));
}
