/*
 * Connects Qt widgets to the settings helpers. A change is filtered by widget class and passed on
 * under the control's objectName, which must therefore equal the record's Name. Closing asks about
 * dirty records first and only then lets go of the page.
 */
#include "SettingsPageViews.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

bool IsSettingEditor(const QObject* control) {
  if (!control) return false;
  if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
      qobject_cast<const QComboBox*>(control) || qobject_cast<const QTextEdit*>(control) ||
      qobject_cast<const QPlainTextEdit*>(control))
    return true;
  const auto* button = qobject_cast<const QAbstractButton*>(control);
  // Check boxes and radio buttons are checkable and pass; a QPushButton is refused even when it is
  // checkable, because it acts as a command and not as a value.
  return button && button->isCheckable() && !qobject_cast<const QPushButton*>(control);
}

void TrackSettingChange(QObject* control, std::vector<TSettingsRecord>& records, int& dirtyCount,
                        const TSettingValueEvent& handler, const std::function<std::string(QObject*)>& valueOf) {
  if (!IsSettingEditor(control)) return;
  // Without valueOf the record receives the empty text as its new value.
  TrackSettingChange(control->objectName().toStdString(), valueOf ? valueOf(control) : std::string(), records,
                     dirtyCount, handler);
}

bool CloseSettingPage(QWidget* page, const std::vector<TSettingsRecord>* records) {
  if (!ConfirmDiscardSettingChanges(records)) return false;
  QWidget* panel = page ? page->parentWidget() : nullptr;
  // A page without a parent, or one that is a window itself, is left as it is, even after the user
  // agreed to discard.
  if (!panel || page->isWindow()) return false;
  panel->lower();
  page->deleteLater();
  return true;
}
