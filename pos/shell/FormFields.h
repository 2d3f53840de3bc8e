#pragma once

class QLineEdit;
class QWidget;

// The labelled input fields of the shell's sign-in windows, in one look.

// A row with a small picture and a bold caption.
QWidget* NewFieldCaption(QWidget* parent, const char* image, const char* text);
// A tall rounded text box with a placeholder hint.
QLineEdit* NewTextField(QWidget* parent, const char* hint);
// Makes a text box a staff ID box: input upper-cased as typed.
void UpperCaseAsTyped(QLineEdit* edit);
// Makes a text box a PIN box: characters masked, with a reveal button at its end; emptying the box
// masks it again.
void MaskWithReveal(QLineEdit* edit);
