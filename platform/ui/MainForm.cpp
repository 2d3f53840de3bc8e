/*
 * Holds the main window in a guarded pointer that turns null when the window is destroyed.
 */
#include "MainForm.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> GMainForm;
}

QWidget* ApplicationMainForm() { return GMainForm.data(); }

void SetApplicationMainForm(QWidget* form) { GMainForm = form; }
