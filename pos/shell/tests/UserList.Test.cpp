/*
 * Exercises the user list and the password change on a new embedded database with two contrasting
 * users: ANNE, complete and with a hashed password, and BOB, with blank contact fields, no hash
 * and two rights rows. Two tests drive the controllers directly and one drives the windows through
 * their widgets. Message boxes are recorded by the base fixture, so a test clears the record
 * before a case and then compares the texts. The selected user's rights are static state in
 * TAccessRight, which TearDown clears.
 */
#include <TestApp.h>
#include "UserList.Listing.Controller.h"
#include "UserList.Listing.fm.h"
#include "UserList.ResetPwd.Controller.h"
#include "UserList.ResetPwd.fm.h"
#include <WindowsTestSupport.h>

#include <Hash.Password.h>
#include <POSModels.h>
#include <UserAuthentication.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

class UserListTest : public TWindowsDbTest {
protected:
  void SetUp() override {
    // The base must run first because it opens the connection; SY_USER then exists already, while
    // SY_USER_RIGHT has to be created here.
    TWindowsDbTest::SetUp();
    Exec("CREATE TABLE SY_USER_RIGHT (CODE VARCHAR(20), OBJECTID VARCHAR(50))");
    AddUser("ANNE", "Anne Tan", "012-3456", "anne@shop.test", true, "1234");
    AddUser("BOB", "Bob O'Neil", "", "  ", false, "");
    // A row takes a right away: with the SystemSettings row BOB shows "System Settings=No", while
    // Print Barcode, which has no row, stays "Yes".
    Exec(std::string("INSERT INTO SY_USER_RIGHT (CODE, OBJECTID) VALUES ('BOB', '") + RightId::VoidBill + "')");
    Exec(std::string("INSERT INTO SY_USER_RIGHT (CODE, OBJECTID) VALUES ('BOB', '") + RightId::SystemSettings + "')");
  }
  void TearDown() override {
    // Cleared so that the next test does not start with the rights of a user selected here.
    TAccessRight::ClearSelectedUserRights();
    TWindowsDbTest::TearDown();
  }
  void AddUser(const std::string& code, const std::string& name, const std::string& phone, const std::string& email,
               bool pic, const std::string& pin) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO SY_USER (CODE, NAME, PHONE, EMAIL, PASSWD, ISPIC, ISACTIVE) VALUES (:C, :N, :P, :E, :H, :PIC, TRUE)");
    q.ParamByName("C").SetString(code);
    q.ParamByName("N").SetString(name);
    q.ParamByName("P").SetString(phone);
    q.ParamByName("E").SetString(email);
    // An empty pin is stored as empty text, not as the hash of an empty password, which gives the
    // account without a stored hash that the password test needs.
    q.ParamByName("H").SetString(pin.empty() ? "" : THash_Password::Make(pin).ToText());
    q.ParamByName("PIC").SetBool(pic);
    q.ExecSQL();
  }
  std::int64_t KeyOf(const std::string& code) {
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT AUTOKEY FROM SY_USER WHERE CODE = :C");
    q.ParamByName("C").SetString(code);
    q.Open();
    return q.FieldByName("AUTOKEY").AsInt64();
  }
  // Turns a rights group into "description=Yes" or "description=No" lines in dataset order, so one
  // comparison covers both the content and the order.
  std::vector<std::string> RightsShown(TUserListingController& c, TRightGroup group) {
    std::vector<std::string> rows;
    TMemDataSet& rights = c.Rights(group);
    for (int i = 0; i < rights.RecordCount(); ++i)
      rows.push_back(rights.Row(i).AsString("DESCRIPTION") + "=" + rights.Row(i).AsString("HAS_ACCESS"));
    return rows;
  }
};

TEST_F(UserListTest, SearchDetailsAndRights) {
  TUserListingController c;
  c.LoadUsers();
  ASSERT_EQ(c.Users().RecordCount(), 2);
  // No row has been selected by the test, so this also shows that loading makes the first user
  // current.
  EXPECT_EQ(c.Details(), (TUserListingController::TDetails{"ANNE", "Anne Tan", "012-3456", "anne@shop.test", "PIC"}));
  EXPECT_EQ(RightsShown(c, rgSY), (std::vector<std::string>{"System Settings=Yes", "Print Barcode=Yes"}));
  EXPECT_EQ(c.Rights(rgSL).RecordCount(), 17);

  // A quote in the text is only a character to look for, in any letter case.
  c.SetSearchText(" o'neil ");
  ASSERT_EQ(c.Users().RecordCount(), 1);
  // BOB's empty phone, his e-mail of two blanks and his missing PIC flag all come out as "-".
  EXPECT_EQ(c.Details(), (TUserListingController::TDetails{"BOB", "Bob O'Neil", "-", "-", "-"}));
  EXPECT_EQ(RightsShown(c, rgSY), (std::vector<std::string>{"System Settings=No", "Print Barcode=Yes"}));

  // Pasted into SQL, the first text would match every user, and "%" and "_" are LIKE wildcards; no
  // rows for them shows that they are searched for literally.
  for (const char* text : {"' OR 1=1 --", "zzz", "%", "_"}) {
    SCOPED_TRACE(text);
    c.SetSearchText(text);
    EXPECT_EQ(c.Users().RecordCount(), 0);
    EXPECT_EQ(c.Details(), TUserListingController::TDetails{});
    // The cast walks the groups by number, so it relies on rgSL to rgSY having consecutive values.
    for (int g = rgSL; g <= rgSY; ++g) EXPECT_EQ(c.Rights(TRightGroup(g)).RecordCount(), 0);
    EXPECT_TRUE(TAccessRight::SelectedUserRights().empty());
  }
  c.SetSearchText("SHOP.TEST");  // e-mail
  EXPECT_EQ(c.Users().RecordCount(), 1);
  c.SetSearchText("3456");  // phone
  EXPECT_EQ(c.Details().LoginID, "ANNE");

  c.SetSearchText("");
  // Rows count from 0, so with the search emptied row 1 is BOB.
  c.SelectRow(1);
  EXPECT_EQ(c.CurrentUserCode(), "BOB");
  c.Close();
  EXPECT_TRUE(TAccessRight::SelectedUserRights().empty());
}

TEST_F(UserListTest, ChangePasswordChecksInOrderAndStoresANewHash) {
  const std::int64_t anne = KeyOf("ANNE");
  struct TCase { const char* Name; const char* Current; const char* New; const char* Confirm; const char* Message; };
  // The first case breaks two rules at once and expects one message, which pins the order of the
  // checks. In the second, three blanks trim to nothing and so equal the confirmation, leaving
  // emptiness as the reason.
  const TCase failures[] = {
      {"wrong current before an empty new one", "9999", "", "", "Invalid Password! Please enter a correct password."},
      {"empty new", "1234", "   ", "", "New password cannot be empty!"},
      {"confirmation differs", "1234", "5678", "5679", "New password and Confirm password do not match!"},
  };
  for (const TCase& c : failures) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    EXPECT_FALSE(TResetPwdController(anne).Save(c.Current, c.New, c.Confirm));
    EXPECT_EQ(Texts(), std::vector<std::string>{c.Message});
    EXPECT_EQ(Messages[0].Type, mtWarning);
  }

  // Blanks around any of the three are ignored; the trimmed text is what gets hashed.
  Messages.clear();
  EXPECT_TRUE(TResetPwdController(anne).Save(" 1234", " 5678 ", "5678"));
  EXPECT_EQ(Texts(), std::vector<std::string>{TResetPwdController::SuccessMessage});
  TUser user;
  ASSERT_TRUE(GetActiveUser("ANNE", user));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(user.Passwd.rfind("$y$", 0), 0u);
  EXPECT_TRUE(AuthenticateUser("ANNE", "5678", user));
  EXPECT_FALSE(AuthenticateUser("ANNE", "1234", user));

  // The same password again is accepted.
  EXPECT_TRUE(TResetPwdController(anne).Save("5678", "5678", "5678"));

  // An account without a stored hash never accepts a current password, an empty one included.
  Messages.clear();
  EXPECT_FALSE(TResetPwdController(KeyOf("BOB")).Save("", "1", "1"));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Invalid Password! Please enter a correct password."});

  // A database failure is shown and nothing is claimed.
  Messages.clear();
  DisconnectDatabase();
  EXPECT_FALSE(TResetPwdController(anne).Save("5678", "1", "1"));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text.rfind("Error changing password: ", 0), 0u);
  EXPECT_EQ(Messages[0].Type, mtError);
  // Connects again so that TearDown finds an open connection, as after the other tests.
  ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);
}

TEST_F(UserListTest, ListWindowFollowsTheSearchAndOpensThePasswordWindow) {
  // Comes before the first window because Qt widgets need an application object.
  TestApp();
  TfrmUserListing window(nullptr);
  window.resize(1200, 700);
  window.show();
  EXPECT_EQ(window.gvUserList->model()->rowCount(), 2);
  EXPECT_EQ(window.edtRole->text(), "PIC");
  window.edtSearch->setText("bob");
  EXPECT_EQ(window.gvUserList->model()->rowCount(), 1);
  EXPECT_EQ(window.edtLoginID->text(), "BOB");
  EXPECT_EQ(window.edtEmail->text(), "-");
  window.edtSearch->setText("nobody");
  window.btnChangePwd->click();
  // The search left no row, so the button warns instead of opening the password window.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Please select a user first."});

  TResetPwd dialog(&window, KeyOf("ANNE"));
  dialog.TextEditOri->setText("1234");
  dialog.TextEditNew->setText("4321");
  dialog.TextEditConfirm->setText("4321");
  dialog.btnSave->click();
  EXPECT_EQ(dialog.result(), mrOk);
  // A width of 1000 gives 350, but 500 gives 300 rather than 175, so a narrow window gets a list
  // wider than its proportional share.
  EXPECT_EQ(TUserListingController::ListWidth(1000), 350);
  EXPECT_EQ(TUserListingController::ListWidth(500), 300);
}

}  // namespace
