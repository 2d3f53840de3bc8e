#pragma once

class QWidget;

// The application's main window: the owner of dialogs, the reference for font scaling and the
// monitor that message boxes show on. None until the program sets it.
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* form);
