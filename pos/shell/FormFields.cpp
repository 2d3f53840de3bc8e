/*
 * Builds styled captions and text boxes, and adds typing behaviour to boxes that already exist.
 * NewTextField gives the look, while UpperCaseAsTyped and MaskWithReveal attach handlers that end
 * with the box, so callers have nothing to disconnect.
 */
#include "FormFields.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

QWidget* NewFieldCaption(QWidget* parent, const char* image, const char* text) {
  auto* row = new QWidget(parent);
  auto* icon = new QLabel(row);
  icon->setFixedSize(18, 18);
  LoadImageResource(icon, image);
  auto* label = new QLabel(text, row);
  label->setStyleSheet(QString("font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(icon);
  layout->addWidget(label);
  layout->addStretch();
  return row;
}

QLineEdit* NewTextField(QWidget* parent, const char* hint) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(46);
  edit->setStyleSheet(QString("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 0 14px; font-size: 12pt;"
                              " background: white; } QLineEdit:focus { border: 2px solid %2; }")
                          .arg(ColorText(0xD4D4D8), ColorText(TAppColor::Primary)));
  return edit;
}

void UpperCaseAsTyped(QLineEdit* edit) {
  // textEdited reports the user's edits only, so the setText inside does not call this handler
  // again. setText also moves the cursor to the end, hence the saved position: typing x between A
  // and B gives AXB with the cursor still after the X.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const int cursor = edit->cursorPosition();
    edit->setText(text.toUpper());
    edit->setCursorPosition(cursor);
  });
}

void MaskWithReveal(QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  // Without the picture the action gets an empty icon.
  QAction* reveal = edit->addAction(ImageExists("PIN") ? ImageIcon("PIN") : QIcon(), QLineEdit::TrailingPosition);
  reveal->setText("Show");
  reveal->setCheckable(true);
  QObject::connect(reveal, &QAction::toggled, edit,
                   [edit](bool on) { edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
  // An emptied box masks again: the sign-in window lives for the whole run, and the next person's
  // PIN must not appear in clear because someone before them chose "Show".
  QObject::connect(edit, &QLineEdit::textChanged, reveal, [reveal](const QString& text) {
    // Unchecking fires toggled, and that handler sets the masked mode again; the button and the
    // box therefore stay in step.
    if (text.isEmpty()) reveal->setChecked(false);
  });
}
