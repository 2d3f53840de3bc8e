#pragma once

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Small pieces the shell's dialog and list windows share, so they look alike (the sign-in fields
// are in FormFields.h).

// A text box with the program's rounded frame and a hint.
QLineEdit* NewTextBox(QWidget* parent, const char* hint = "");
// A masked text box with a toggle that reveals what was typed.
QLineEdit* NewPasswordBox(QWidget* parent, const char* hint = "");
// A bold caption over a field.
QLabel* NewCaption(QWidget* parent, const char* text);
// A large bold window title, and a grey line of explanation under it.
QLabel* NewTitle(QWidget* parent, const char* text);
QLabel* NewSubtitle(QWidget* parent, const char* text);
// A button in the program's primary colour.
QPushButton* NewPrimaryButton(QWidget* parent, const char* text);
QPushButton* NewButton(QWidget* parent, const char* text);
