/*
 * Checks staff log-in, denied rights and supervisor authorisation through a test database. The
 * fixture adds five users whose PIN hashes come from command-line tools, stores denied rights for
 * two of them, and replaces the shared login throttle with one on a fake clock. The tests then
 * call the program's own functions and read the outcome from the loaded right sets, the recorded
 * waits and the captured messages. Right sets, prompt and throttle are shared by the whole
 * process, so a test must not rely on what an earlier one left in them.
 */
#include "UserAuthentication.h"

#include "Authorization.Controller.h"
#include "DbQuery.h"
#include "GeneralHelpers.h"
#include "LoginThrottle.h"
#include "POSModels.h"
#include "UserAccessRight.h"
#include "UserAuthorization.h"

#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The tools end their output with a line break, which must not become part of the stored hash.
// Without a line break, find gives npos and the whole text is kept.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class UsersTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // The second callback takes the place of sleeping: it records the delay and moves Now on by
    // the same amount, so a delay counts as served on the fake clock while the test runs at full
    // speed.
    TLoginThrottle::Instance() = TLoginThrottle([this] { return Now; }, [this](std::chrono::milliseconds d) {
      Waits.push_back(d);
      Now += d;
    });
    // SY_USER exists after the base set-up, but this table does not, so it has to be made before
    // the first Deny.
    GetConnection().ExecSQL("CREATE TABLE SY_USER_RIGHT (CODE VARCHAR(20), OBJECTID VARCHAR(50))");
    AddUser("CASHIER", FirstLine(ShellOutput("mkpasswd -m yescrypt 1234")), true);
    AddUser("SUP", FirstLine(ShellOutput("openssl passwd -6 9876")), true);
    AddUser("SUP2", FirstLine(ShellOutput("openssl passwd -6 5555")), true);
    AddUser("OLD", FirstLine(ShellOutput("mkpasswd -m yescrypt 1234")), false);
    AddUser("lower", FirstLine(ShellOutput("mkpasswd -m yescrypt 1234")), true);
    // Blanks around a stored ID must not hide the denial, so this row takes VoidBill away from
    // CASHIER.
    Deny("CASHIER", std::string("  ") + RightId::VoidBill + " ");
    Deny("CASHIER", "{00000000-0000-0000-0000-000000000000}");
    // Stored IDs are compared with regard to letter case: the tests expect CASHIER to keep
    // ClearBill in spite of this lower-cased row.
    std::string lowerId = RightId::ClearBill;
    for (char& c : lowerId)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    Deny("CASHIER", lowerId);
    Deny("SUP2", RightId::VoidBill);
  }
  void TearDown() override {
    // One test installs a prompt that refers to its own local variables, so the prompt has to go
    // before another test can call it.
    SetAuthorizationPrompt(nullptr);
    TAccessRight::ClearLoginUserRights();
    TAccessRight::ClearSelectedUserRights();
    TDatabaseTest::TearDown();
  }
  // Name and e-mail are derived from the code, so that a test can work out the expected values,
  // such as "Name of SUP", from the staff ID alone.
  void AddUser(const std::string& code, const std::string& hash, bool active) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO SY_USER (CODE, NAME, EMAIL, PASSWD, ISPIC, ISACTIVE) VALUES (:C, :N, :E, :P, FALSE, :A)");
    q.ParamByName("C").SetString(code);
    q.ParamByName("N").SetString("Name of " + code);
    q.ParamByName("E").SetString(code + "@shop.test");
    q.ParamByName("P").SetString(hash);
    q.ParamByName("A").SetBool(active);
    q.ExecSQL();
  }
  // A row takes a right away rather than granting it. The ID is stored exactly as given, blanks
  // and letter case included.
  void Deny(const std::string& code, const std::string& objectId) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO SY_USER_RIGHT (CODE, OBJECTID) VALUES (:C, :O)");
    q.ParamByName("C").SetString(code);
    q.ParamByName("O").SetString(objectId);
    q.ExecSQL();
  }

  // Stands still except when the throttle waits, so the expected delays do not depend on the speed
  // of the machine.
  std::chrono::steady_clock::time_point Now{};
  std::vector<std::chrono::milliseconds> Waits;
};

// Walks from a user with denials to nobody signed in and on to the selected user, because "no
// rows" and "no user" must give opposite results: all rights and none.
TEST_F(UsersTest, RightsComeFromTheDeniedRowsOfTheUsersCode) {
  TAccessRight::LoadLoginUserRight("CASHIER");
  for (const TAccessRightInfo& right : TAccessRight::Catalogue())
    EXPECT_EQ(TAccessRight::HasRight(right.Id), right.Id != RightId::VoidBill) << right.Caption;

  // A blank code keeps what is loaded; after a log-out that is nothing at all.
  TAccessRight::LoadLoginUserRight("  ");
  EXPECT_TRUE(TAccessRight::HasRight(RightId::ClearBill));
  TAccessRight::ClearLoginUserRights();
  TAccessRight::LoadLoginUserRight("");
  EXPECT_FALSE(TAccessRight::HasRight(RightId::ClearBill));

  // A user without rows holds all 30; the selected user is kept apart from the signed-in one.
  TAccessRight::LoadSelectedUserRight("SUP");
  std::vector<TAccessRightInfo> all = TAccessRight::GetAllRights();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& r) { return r.HasAccess; }), 30);
  TAccessRight::LoadSelectedUserRight("SUP2");
  all = TAccessRight::GetAllRights();
  // SUP2 has one denied row, so 30 - 1 = 29 rights remain.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& r) { return r.HasAccess; }), 29);
  // Loading two selected users has not refilled the signed-in set, which was emptied above.
  EXPECT_FALSE(TAccessRight::HasRight(RightId::ClearBill));
}

// Found and Valid are separate results: a wrong PIN still finds the user and fills the record,
// while an unknown, inactive or differently cased staff ID leaves it empty.
TEST_F(UsersTest, StaffAreFoundByTheirTrimmedCodeAndCheckedAgainstTheirHash) {
  struct TCase { const char* Name; const char* Code; const char* Pin; bool Found; bool Valid; };
  const TCase cases[] = {
      {"yescrypt hash by mkpasswd", "CASHIER", "1234", true, true},
      {"SHA-512 hash by openssl", "SUP", "9876", true, true},
      {"blanks around the staff ID", "  SUP ", "9876", true, true},
      {"blanks around the PIN", "CASHIER", " 1234 ", true, true},
      {"wrong PIN", "CASHIER", "1235", true, false},
      {"only blanks as PIN", "SUP2", "   ", true, false},
      {"PIN of another user", "SUP", "1234", true, false},
      {"empty PIN", "SUP2", "", true, false},
      {"staff ID in other letter case", "cashier", "1234", false, false},
      {"upper-cased ID of a lower-case code", "LOWER", "1234", false, false},
      {"inactive user", "OLD", "1234", false, false},
      {"unknown staff ID", "NOBODY", "1234", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TUser user;
    EXPECT_EQ(GetActiveUser(c.Code, user), c.Found);
    EXPECT_EQ(!user.Code.empty(), c.Found);
    // The marker shows that AuthenticateUser rewrites the record in each case: with the stored
    // name when the ID is found, and with an empty one when it is not.
    user.Name = "stale";
    EXPECT_EQ(AuthenticateUser(c.Code, c.Pin, user), c.Valid);
    EXPECT_EQ(user.Name, c.Found ? "Name of " + TrimText(c.Code) : "");
    if (c.Found) {
      EXPECT_TRUE(user.IsActive);
      EXPECT_GT(user.ID, 0);
      EXPECT_EQ(user.Email, TrimText(c.Code) + "@shop.test");
    }
  }
}

// The first three attempts pass without delay, the fourth waits 1000 ms and the fifth 2000 ms. SUP
// adds no wait, since the count is kept per staff ID, and " CASHIER" with a blank still falls
// under the count of CASHIER.
TEST_F(UsersTest, RepeatedWrongPinsSlowDownThatStaffIdOnly) {
  TUser user;
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(AuthenticateUser("CASHIER", "0000", user));
  EXPECT_EQ(Waits, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms}));
  EXPECT_TRUE(AuthenticateUser("SUP", "9876", user));
  EXPECT_EQ(Waits.size(), 2u);
  // The right PIN still waits its turn, then clears the count.
  EXPECT_TRUE(AuthenticateUser(" CASHIER", "1234", user));
  EXPECT_EQ(Waits.size(), 3u);
  EXPECT_TRUE(AuthenticateUser("CASHIER", "1234", user));
  EXPECT_EQ(Waits.size(), 3u);
}

// A failed log-in keeps the typed staff ID for another try, while a valid user who lacks a right
// has it cleared. CASHIER and SUP2 hold OpenCounter but not VoidBill, so one missing right out of
// the two is enough for a refusal.
TEST_F(UsersTest, SupervisorAuthorisationNeedsAValidPinAndEveryListedRight) {
  struct TCase { const char* Name; const char* Staff; const char* Pin; bool Granted; bool ClearStaff; const char* Message; };
  const TCase cases[] = {
      {"supervisor holding the right", "SUP", "9876", true, false, nullptr},
      {"wrong PIN", "SUP", "0000", false, false, "Invalid Staff ID or PIN. Please try again."},
      {"inactive user", "OLD", "1234", false, false, "Invalid Staff ID or PIN. Please try again."},
      {"supervisor denied the right", "SUP2", "5555", false, true, "Access denied."},
      {"right denied with blanks around it", "CASHIER", "1234", false, true, "Access denied."},
  };
  TAuthorizationController controller({RightId::VoidBill, RightId::OpenCounter});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Messages pile up over the calls, so they are emptied to let each case be judged by its own.
    Messages.clear();
    const auto result = controller.Authenticate(c.Staff, c.Pin);
    EXPECT_EQ(result.Granted, c.Granted);
    EXPECT_EQ(result.ClearStaffId, c.ClearStaff);
    EXPECT_EQ(MessageTexts(), c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    if (c.Message) {
      EXPECT_EQ(Messages[0].Type, mtWarning);
    }
  }
  EXPECT_TRUE(TAccessRight::LoginUserRights().empty());  // nobody was signed in by it
}

TEST_F(UsersTest, CheckAccessRightAsksTheDialogOnlyForADeniedRight) {
  std::vector<std::vector<std::string>> asked;
  // The prompt plays a dialog in which SUP2 signs in. SUP2 is denied VoidBill only, so the same
  // answer fails for that right and succeeds for OpenCounter at the end.
  SetAuthorizationPrompt([&](const std::vector<std::string>& rights) {
    asked.push_back(rights);
    return TAuthorizationController(rights).Authenticate("SUP2", "5555").Granted;
  });
  TAccessRight::LoadLoginUserRight("CASHIER");
  EXPECT_TRUE(CheckAccessRight(RightId::ClearBill));
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(CheckAccessRight(RightId::VoidBill));
  EXPECT_EQ(asked, std::vector<std::vector<std::string>>{{RightId::VoidBill}});
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Access denied."});
  EXPECT_TRUE(RequestAuthorization(RightId::OpenCounter));
}

}  // namespace
