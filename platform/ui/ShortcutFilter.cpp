#include "ShortcutFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TShortcutFilter::TShortcutFilter() { qApp->installEventFilter(this); }

TShortcutFilter& TShortcutFilter::Instance() {
  static TShortcutFilter* instance = new TShortcutFilter();  // lives as long as the application
  return *instance;
}

int TShortcutFilter::Add(QWidget* scope, const TShortCut& shortcut, std::function<void()> action) {
  if (shortcut.IsEmpty() || !scope) return 0;
  FEntries.push_back({FNextId, scope, shortcut, std::move(action)});
  return FNextId++;
}

void TShortcutFilter::Remove(int id) {
  std::erase_if(FEntries, [id](const TEntry& e) { return e.Id == id; });
}

TShortCut TShortcutFilter::FromKeyEvent(const QKeyEvent& event) {
  TShortCut s;
  s.Key = event.key() == Qt::Key_Enter ? int(Qt::Key_Return) : event.key();
  if (s.Key >= 'a' && s.Key <= 'z') s.Key -= 'a' - 'A';
  s.Shift = event.modifiers() & Qt::ShiftModifier;
  s.Ctrl = event.modifiers() & Qt::ControlModifier;
  s.Alt = event.modifiers() & Qt::AltModifier;
  return s;
}

bool TShortcutFilter::Dispatch(const QKeyEvent& event, const QWidget* receiver) {
  std::erase_if(FEntries, [](const TEntry& e) { return e.Scope.isNull(); });
  const TShortCut pressed = FromKeyEvent(event);
  if (!receiver) receiver = QApplication::focusWidget();
  if (!receiver) return false;
  for (const TEntry& e : FEntries) {
    if (!(e.ShortCut == pressed) || !e.Scope->isVisible()) continue;
    if (receiver->window() != e.Scope->window()) continue;
    auto action = e.Action;  // the action may remove its own entry
    action();
    return true;
  }
  return false;
}

bool TShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses addressed to widgets; the same event also passes the window objects on its way.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  // Without an active window (a till without a window manager) the application has no focus
  // widget, yet keys still reach the focused control of the window they are sent to.
  QWidget* focus = QApplication::focusWidget();
  if (!focus) focus = target->window()->focusWidget();
  if (target != focus && !(focus == nullptr && target->isWindow())) return false;
  return Dispatch(*static_cast<QKeyEvent*>(event), target);
}
