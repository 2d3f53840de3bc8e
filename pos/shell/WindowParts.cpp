/*
 * Creates the styled labels, fields and buttons that windows put into their layouts. The richer
 * pieces build on the plain ones: NewPasswordBox masks a NewTextBox, and NewPrimaryButton
 * recolours a NewButton, so a change of size or frame in the plain one reaches both. Each function
 * passes the parent to Qt, which then deletes the widget with it; with a null parent the caller
 * must do so.
 */
#include "WindowParts.h"

#include "FormFields.h"

#include <AppColor.h>
#include <BaseForm.h>
#include <ImageResources.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLineEdit* NewTextBox(QWidget* parent, const char* hint) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(38);
  // Focus is shown by a thicker frame, 2px instead of 1px, in the primary colour.
  edit->setStyleSheet(QString("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; background: white; }"
                              " QLineEdit:focus { border: 2px solid %2; }")
                          .arg(ColorText(0xD4D4D8), ColorText(TAppColor::Primary)));
  return edit;
}

QLineEdit* NewPasswordBox(QWidget* parent, const char* hint) {
  QLineEdit* edit = NewTextBox(parent, hint);
  MaskWithReveal(edit);
  return edit;
}

QLabel* NewCaption(QWidget* parent, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QString("font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  return label;
}

QLabel* NewTitle(QWidget* parent, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QString("font-size: 15pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  return label;
}

QLabel* NewSubtitle(QWidget* parent, const char* text) {
  auto* label = new QLabel(text, parent);
  // Without wrapping, a long explanation would widen the window.
  label->setWordWrap(true);
  label->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  return label;
}

QPushButton* NewPrimaryButton(QWidget* parent, const char* text) {
  QPushButton* button = NewButton(parent, text);
  TBaseForm::SetButtonColors(button, TAppColor::Primary, TAppColor::OnPrimary);
  return button;
}

QPushButton* NewButton(QWidget* parent, const char* text) {
  auto* button = new QPushButton(text, parent);
  button->setMinimumHeight(38);
  button->setMinimumWidth(96);
  // In a QDialog an auto-default button can be pressed by Return typed in a text field; this turns
  // that off.
  button->setAutoDefault(false);
  return button;
}
