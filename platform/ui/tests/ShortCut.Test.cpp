#include "ShortCut.h"
#include "ShortcutFilter.h"
#include "TestApp.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(ShortCut, TextRoundTrip) {
  struct TCase { const char* In; const char* Want; };
  const TCase cases[] = {
      {"Ctrl+Shift+A", "Shift+Ctrl+A"}, {"F5", "F5"}, {"f12", "F12"}, {"Alt+Enter", "Alt+Enter"},
      {"ctrl+return", "Ctrl+Enter"}, {"Del", "Del"}, {"Delete", "Del"}, {"Escape", "Esc"},
      {" Ctrl+p ", "Ctrl+P"}, {"Ctrl++", "Ctrl++"}, {"Shift+F24", "Shift+F24"}, {"PageDown", "PgDn"},
      {"Ctrl+7", "Ctrl+7"}, {"", ""}, {"Ctrl+", ""}, {"F25", ""}, {"Hyper+A", ""}, {"Ctrl+Foo", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(ShortCutToText(TextToShortCut(c.In)), c.Want);
  }
  EXPECT_EQ(TextToShortCut("Ctrl+A").Key, int(Qt::Key_A));
  EXPECT_TRUE(TextToShortCut("Ctrl+A").Ctrl);
}

// A stored shortcut means the same key on every computer, also where the C library's case mapping
// is Turkish ('i' does not upper-case to 'I').
TEST(ShortCut, SameKeysInATurkishLocale) {
  TScopedTurkishLocale turkish;
  if (!turkish.Available()) GTEST_SKIP() << "no Turkish locale can be made here";
  EXPECT_EQ(TextToShortCut("Ctrl+i").Key, int(Qt::Key_I));
  EXPECT_EQ(TextToShortCut("ins").Key, int(Qt::Key_Insert));
  EXPECT_EQ(TextToShortCut("SHIFT+INSERT").Key, int(Qt::Key_Insert));
  EXPECT_EQ(ShortCutToText(TextToShortCut("alt+i")), "Alt+I");
}

// A shown window holding an edit box and, below it, the scope of the shortcuts.
struct TEditAndScope {
  TEditAndScope() {
    auto* layout = new QVBoxLayout(&Window);
    layout->addWidget(Edit);
    layout->addWidget(Scope);
    Window.show();
  }
  const bool AppReady = [] {  // before the first widget
    TestApp();
    return true;
  }();
  QWidget Window;
  QLineEdit* Edit = new QLineEdit(&Window);
  QWidget* Scope = new QWidget(&Window);
};

TEST(ShortCut, FilterFiresWhileEditHasFocusOnlyWhenScopeVisible) {
  TEditAndScope w;
  QLineEdit* edit = w.Edit;
  QWidget* scope = w.Scope;
  w.Window.activateWindow();
  edit->setFocus();
  QApplication::processEvents();

  int voids = 0, plain = 0;
  TShortcutFilter& filter = TShortcutFilter::Instance();
  const int id = filter.Add(scope, TextToShortCut("Del"), [&] { ++voids; });
  const int letter = filter.Add(scope, TextToShortCut("Ctrl+Q"), [&] { ++plain; });
  edit->setText("abc");
  edit->setCursorPosition(0);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(voids, 1);
  EXPECT_EQ(edit->text(), "abc");  // consumed: the edit box did not delete
  QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(plain, 1);

  scope->hide();
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(voids, 1);
  EXPECT_EQ(edit->text(), "bc");
  filter.Remove(id);
  filter.Remove(letter);
}

// Without a window manager the till's window is never active and the application has no focus
// widget; keys still go to the focused edit box of that window, and a shortcut the edit box would
// take for itself (Ctrl+C copies) must still fire.
TEST(ShortCut, FilterFiresForTheFocusedEditOfAWindowThatIsNotActive) {
  TEditAndScope w;
  QLineEdit* edit = w.Edit;
  w.Edit->setFocus();
  QWidget other;  // active, with nothing in it focused
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  ASSERT_EQ(w.Window.focusWidget(), edit);

  int cleared = 0;
  TShortcutFilter& filter = TShortcutFilter::Instance();
  const int id = filter.Add(w.Scope, TextToShortCut("Ctrl+C"), [&] { ++cleared; });
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(cleared, 1);
  filter.Remove(id);
}

// A key sent to another window (a dialog over the scope's window, nothing in it focused) is that
// window's: the scope's shortcut stays quiet.
TEST(ShortCut, FilterIgnoresKeysOfAnotherWindow) {
  TestApp();
  QWidget window;
  auto* scope = new QWidget(&window);
  (new QVBoxLayout(&window))->addWidget(scope);
  window.show();
  QWidget dialog;
  dialog.show();
  dialog.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);

  int fired = 0;
  TShortcutFilter& filter = TShortcutFilter::Instance();
  const int id = filter.Add(scope, TextToShortCut("F5"), [&] { ++fired; });
  QTest::keyClick(&dialog, Qt::Key_F5);
  EXPECT_EQ(fired, 0);
  QTest::keyClick(&window, Qt::Key_F5);
  EXPECT_EQ(fired, 1);
  filter.Remove(id);
}

}  // namespace
