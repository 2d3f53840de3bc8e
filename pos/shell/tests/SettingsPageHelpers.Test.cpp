/*
 * Checks the helpers shared by settings pages: counting changed settings, asking before a page
 * with changes closes, judging shortcut texts, registering page classes and guarding the system
 * settings right. The dirty count and the records belong to the caller and are passed in, so the
 * tests carry them from call to call. The shortcut search is tested twice, once on open in-memory
 * tables and once on the database. Message hooks and the supervisor prompt are global and are
 * reset by the test that sets them.
 */
#include "SettingsPageHelpers.h"
#include "SettingsPageViews.h"
#include <TestApp.h>
#include <WindowsTestSupport.h>

#include <MemDataSet.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Both values of each record start out equal, so neither one is dirty.
std::vector<TSettingsRecord> TwoSettings() {
  return {{"edTitle", "Shop", "Shop"}, {"cbLayout", "0", "0"}};
}

TEST(SettingsPageHelpers, TrackSettingChangeCountsDirtyRecordsAndReportsEveryChange) {
  struct TStep { const char* Name; const char* Value; int WantCount; bool WantReport; };
  // The count moves only when a record turns dirty or clean again: 1, 1, 2, 1, 1, 0. The report
  // says whether any record is dirty, so it stays true while cbLayout still differs.
  const TStep steps[] = {
      {"edTitle", "Market", 1, true},   // differs from the loaded value
      {"edTitle", "Market 2", 1, true}, // still dirty: counted once
      {"cbLayout", "2", 2, true},
      {"edTitle", "Shop", 1, true},     // back to the loaded value
      {"nobody", "x", 1, true},         // no such record: only the report
      {"cbLayout", "0", 0, false},
  };
  std::vector<TSettingsRecord> records = TwoSettings();
  int dirty = 0;
  std::vector<bool> reports;
  for (const TStep& s : steps) {
    SCOPED_TRACE(std::string(s.Name) + "=" + s.Value);
    TrackSettingChange(s.Name, s.Value, records, dirty, [&](bool any) { reports.push_back(any); });
    EXPECT_EQ(dirty, s.WantCount);
    EXPECT_EQ(reports.back(), s.WantReport);
  }
  EXPECT_FALSE(records[0].IsDirty);
  EXPECT_EQ(records[0].NewValue, "Shop");
}

TEST(SettingsPageHelpers, OnlyEditorsAreTrackedAndAClosingPageAsksOnce) {
  TestApp();
  std::vector<TSettingsRecord> records = TwoSettings();
  int dirty = 0;
  int calls = 0;
  const auto count = [&](bool) { ++calls; };
  // Knows line edits and check boxes only. The cast to a check box is not tested for null, so
  // TrackSettingChange must sort out other widgets before it calls this.
  const auto textOf = [](QObject* c) {
    if (auto* edit = qobject_cast<QLineEdit*>(c)) return edit->text().toStdString();
    return std::string(qobject_cast<QCheckBox*>(c)->isChecked() ? "1" : "0");
  };
  QFrame host;
  auto* page = new QFrame(&host);
  auto* edit = new QLineEdit("Market", page);
  edit->setObjectName("edTitle");
  auto* tick = new QCheckBox(page);
  tick->setObjectName("cbLayout");
  // Ticked reads as "1" against the loaded "0", which makes this the second dirty record.
  tick->setChecked(true);
  auto* button = new QPushButton(page);
  // Given the name of a real record on purpose, so that only the kind of widget can keep the
  // button from being tracked.
  button->setObjectName("edTitle");

  TrackSettingChange(button, records, dirty, count, textOf);
  EXPECT_EQ(calls, 0);
  TrackSettingChange(edit, records, dirty, count, textOf);
  TrackSettingChange(tick, records, dirty, count, textOf);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dirty, 2);

  // The first question is answered No and the second Yes; asked is both the counter and the index.
  std::vector<int> answers = {mrNo, mrYes};
  int asked = 0;
  SetPosMessageHook([&](const TPosMessage& m) {
    EXPECT_EQ(m.Text, "There are unsaved changes. Discard changes and exit?");
    return answers[asked++];
  });
  // Turns null when the page is deleted, which lets the test see the deletion without touching a
  // dead pointer.
  QPointer<QFrame> alive(page);
  // No keeps the page and its changes, so the next call has to ask again.
  EXPECT_FALSE(CloseSettingPage(page, &records));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(CloseSettingPage(page, &records));
  EXPECT_EQ(asked, 2);  // two dirty records, one question each time
  // The hook refers to locals of this test and must not outlive them.
  SetPosMessageHook(nullptr);
  // The page is deleted later, not inside the close call. Without a running event loop, the
  // pending deletion has to be sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST(SettingsPageHelpers, ShortcutTexts) {
  struct TCase { const char* Text; bool Allowed; bool Valid; };
  // The two checks are independent. F13 and K are readable keys that may not be used as shortcuts,
  // while Ctrl+Nothing has an accepted form but no real key. Empty text passes both, as it means
  // no shortcut.
  const TCase cases[] = {
      {"", true, true},         {"f5", true, true},       {"F12", true, true},
      {"F13", false, true},     {"K", false, true},       {"Shift+Alt+K", true, true},
      {"ctrl+q", true, true},   {"Ctrl+Nothing", true, false}, {"  alt+1 ", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsAllowedShortcutKey(c.Text), c.Allowed);
    EXPECT_EQ(IsValidShortcutText(c.Text), c.Valid);
  }
}

TEST(SettingsPageHelpers, RegisterClassIfMissingKeepsTheFirst) {
  EXPECT_TRUE(RegisterClassIfMissing("TfrmTestPage", [](QWidget*) -> QWidget* { return nullptr; }));
  // The empty factory must be turned away; had it replaced the first one, the lookup below would
  // be false. The name stays registered after this test.
  EXPECT_FALSE(RegisterClassIfMissing("TfrmTestPage", {}));
  EXPECT_TRUE(bool(FindRegisteredClass("TfrmTestPage")));
  EXPECT_FALSE(bool(FindRegisteredClass("TfrmOther")));
}

TEST(SettingsPageHelpers, ShortcutTakenInOpenTablesSkipsTheEditedRow) {
  TMemDataSet buttons;
  buttons.AddFieldDef("AUTOKEY", TFieldType::LargeInt);
  buttons.AddFieldDef("SHORTCUTKEY", TFieldType::String);
  buttons.CreateDataSet();
  buttons.AppendRecord({std::int64_t(1), std::string("F5")});
  buttons.AppendRecord({std::int64_t(2), std::string("Ctrl+H")});
  // A button with no shortcut. The empty text in the last case must not match it.
  buttons.AppendRecord({std::int64_t(3), std::monostate{}});
  TMemDataSet methods;
  methods.AddFieldDef("CODE", TFieldType::String);
  methods.AddFieldDef("SHORTCUTKEY", TFieldType::String);
  methods.CreateDataSet();
  methods.AppendRecord({std::string("CASH"), std::string("F9")});
  // Puts the cursor on a known row, so the final check can tell that the search left it there.
  buttons.SetRecNo(2);
  const std::vector<const TMemDataSet*> tables = {&buttons, &methods};

  struct TCase { const char* Name; const char* Key; std::int64_t Button; const char* Method; bool Want; };
  // Button -1 means that no button is being edited, and an empty Method that no method is. Only
  // the edited row is skipped, so F5 is free for button 1 but taken for the method CASH. Letter
  // case does not matter.
  const TCase cases[] = {
      {"own shortcut of the edited button", "F5", 1, "", false},
      {"another button, other letter case", "ctrl+h", 1, "", true},
      {"a payment method's key while editing a button", "f9", 1, "", true},
      {"own key of the edited method", "F9", -1, "CASH", false},
      {"a button's key while editing a method", "F5", -1, "CASH", true},
      {"free key", "F7", 1, "", false},
      {"the empty text", "", 1, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsShortcutKeyTaken(c.Key, &tables, c.Button, c.Method), c.Want);
  }
  EXPECT_EQ(buttons.RecNo(), 2);
}

class ShortcutDbTest : public TWindowsDbTest {};

TEST_F(ShortcutDbTest, ShortcutTakenInTheDatabase) {
  Exec("CREATE TABLE POS_PMMETHOD (CODE VARCHAR(20) NOT NULL PRIMARY KEY)");
  // CARD is the only method that exists. CASH is used below as the code of a method being edited
  // and has no row.
  Exec("INSERT INTO POS_PMMETHOD (CODE) VALUES ('CARD')");
  Exec("DELETE FROM POS_BUTTONS");
  Exec("INSERT INTO POS_BUTTONS (AUTOKEY, ISSHOWN, SHORTCUTKEY) VALUES (10, TRUE, 'F5')");
  Exec("INSERT INTO POS_BUTTONS (AUTOKEY, ISSHOWN, SHORTCUTKEY) VALUES (11, TRUE, 'Ctrl+H')");
  Exec("DELETE FROM PM_METHOD_BINDS");
  Exec("INSERT INTO PM_METHOD_BINDS (CODE, SHORTCUTKEY) VALUES ('CARD', 'F8')");
  Exec("INSERT INTO PM_METHOD_BINDS (CODE, SHORTCUTKEY) VALUES ('GONE', 'F9')");  // method deleted

  struct TCase { const char* Name; const char* Key; std::int64_t Button; const char* Method; bool Want; };
  // Bindings are judged differently by who asks. F9 belongs to a deleted method: it still blocks a
  // button, but not another method. F8 belongs to the live CARD and blocks everyone except CARD
  // itself.
  const TCase cases[] = {
      {"button keeps its own", "f5", 10, "", false},
      {"another button's", "CTRL+H", 10, "", true},
      {"binding of a live method blocks a button", "F8", 10, "", true},
      {"binding of a deleted method blocks a button", "F9", 10, "", true},
      {"binding of a deleted method does not block a method", "F9", -1, "CASH", false},
      {"binding of another live method blocks a method", "F8", -1, "CASH", true},
      {"the method's own binding", "F8", -1, "CARD", false},
      {"a button's key blocks a method", "F5", -1, "CASH", true},
      {"free", "F2", -1, "CASH", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // With no open tables passed, the search goes to the database.
    EXPECT_EQ(IsShortcutKeyTaken(c.Key, nullptr, c.Button, c.Method), c.Want);
  }
}

TEST_F(ShortcutDbTest, SystemSettingsRightAsksASupervisorOnlyWhenMissing) {
  Exec("CREATE TABLE SY_USER_RIGHT (CODE VARCHAR(20), OBJECTID VARCHAR(50))");
  // A row here takes a right away: CASHIER is listed and has to ask, while MANAGER has no row and
  // passes without a prompt.
  Exec(std::string("INSERT INTO SY_USER_RIGHT (CODE, OBJECTID) VALUES ('CASHIER', '") + RightId::SystemSettings + "')");
  int prompts = 0;
  bool grant = false;
  SetAuthorizationPrompt([&](const std::vector<std::string>& rights) {
    ++prompts;
    EXPECT_EQ(rights, std::vector<std::string>{RightId::SystemSettings});
    return grant;
  });
  TAccessRight::LoadLoginUserRight("MANAGER");
  EXPECT_TRUE(HasSystemSettingsRight());
  EXPECT_EQ(prompts, 0);
  TAccessRight::LoadLoginUserRight("CASHIER");
  EXPECT_FALSE(HasSystemSettingsRight());
  grant = true;
  // The earlier refusal is not remembered, so the supervisor is asked a second time.
  EXPECT_TRUE(HasSystemSettingsRight());
  EXPECT_EQ(prompts, 2);
  // The prompt holds references to locals, and the loaded rights are shared by the whole process;
  // both have to go before the next test.
  SetAuthorizationPrompt(nullptr);
  TAccessRight::ClearLoginUserRights();
}

}  // namespace
