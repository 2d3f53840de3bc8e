#pragma once

#include "ShortCut.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

// Lets configured shortcuts fire before the focused control sees the key, so that "Del" or a plain
// letter still reaches the window's action while an edit box has the focus. One filter per
// application; a shortcut is live only while its scope widget is visible and the key goes to the
// scope's window. The first matching live entry wins and the key is consumed.
class TShortcutFilter : public QObject {
public:
  static TShortcutFilter& Instance();

  // Returns an id for Remove. An empty shortcut is ignored (id 0). Entries of a destroyed scope
  // are dropped on their own.
  int Add(QWidget* scope, const TShortCut& shortcut, std::function<void()> action);
  void Remove(int id);
  // Runs the action a key event selects; true when one ran. `receiver` is the widget the key goes
  // to (the focus widget when null); only shortcuts of its window are live.
  bool Dispatch(const QKeyEvent& event, const QWidget* receiver = nullptr);

  static TShortCut FromKeyEvent(const QKeyEvent& event);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TShortcutFilter();
  struct TEntry {
    int Id;
    QPointer<QWidget> Scope;
    TShortCut ShortCut;
    std::function<void()> Action;
  };
  std::vector<TEntry> FEntries;
  int FNextId = 1;
};
