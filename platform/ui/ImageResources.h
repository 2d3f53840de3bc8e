#pragma once

#include <ResourceError.h>

#include <QIcon>
#include <QPixmap>

#include <string>

class QWidget;

// Pictures compiled into the program under the resource folder ":/images" as NAME.svg or NAME.png
// (names as the windows use them, "HOME", "MENU_CHECKOUT"). Lookup ignores letter case.

// The picture at its natural size, or rendered to `size` when given (SVGs stay sharp).
// Throws EResNotFound ("Resource NAME not found").
QPixmap ImagePixmap(const std::string& name, QSize size = {});
QIcon ImageIcon(const std::string& name);
bool ImageExists(const std::string& name);

// Puts the picture into a label (its pixmap, fitted to the label's size when it has one) or a
// button (its icon). Never throws: a missing picture or an unsupported control shows
// "Error loading resource: ..." as an error box and leaves the control unchanged.
void LoadImageResource(QWidget* control, const std::string& name);
// Makes the picture the window's icon. Throws EResNotFound, or std::invalid_argument for a widget
// that is not a window.
void LoadFormIconResource(QWidget* form, const std::string& name);
