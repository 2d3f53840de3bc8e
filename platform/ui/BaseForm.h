#pragma once

#include "PosDialogs.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QPushButton;

// Base of the program's windows. A window is either shown modally (ShowModal, centred on the main
// window) or embedded borderless as a module inside the main window. Each time it is shown, grid
// and button fonts follow the main window's width and buttons get the program's rounded flat look.
class TBaseForm : public QDialog {
public:
  explicit TBaseForm(QWidget* owner = nullptr);

  // Runs the window modally over the main window, centred on it; returns the modal result.
  virtual int ShowModal();
  // Closes a modal run with the given result (mrOk, mrCancel, ...).
  void SetModalResult(int result) { done(result); }

  static int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0) {
    return PosMessageDlg(msg, type, buttons, helpCtx);
  }

  // The font factor for a main window of the given width in pixels (below 1024: 0.9 ... from 2560: 1.25).
  static double FontScaleForWidth(int width);
  // The factor for the current main window (1.0 while there is none).
  static double FontScale();

  // Called once per grid after its font has been scaled; windows with their own grid sizes override it.
  virtual void AdjustGridFonts() {}

  // A button's own fill and text colour (0xRRGGBB) for the rounded paint; without them the button is
  // white with a light grey border and dark text.
  static void SetButtonColors(QPushButton* button, std::uint32_t fill, std::uint32_t text);
  // Leaves a button's own style sheet alone (fonts are still scaled).
  static void KeepOwnStyle(QPushButton* button);

protected:
  void showEvent(QShowEvent* event) override;
  // Embedded as a module inside the main window, Esc must not hide the window (a dialog's default).
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ScaleFonts();
};
