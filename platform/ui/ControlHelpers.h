#pragma once

#include <string>

class QComboBox;
class QTableView;
class QWidget;

// Places a control centred in the available width with 40 pixels of margin on each side: width =
// available - 80, then within the control's maximum and minimum width (each only when set); left =
// (available - width) / 2. Takes the control out of any layout-driven alignment by setting its
// geometry directly.
void CenterControlWithMargin(QWidget* control, int availableWidth);

struct THorizontalPlacement { int Left; int Width; };
// The arithmetic of CenterControlWithMargin; 0 for min or max means "not set".
THorizontalPlacement CenterWithMargin(int availableWidth, int minWidth, int maxWidth);

// Sets a table view's height so that all its rows show: header + rows x row height + frame, within
// its minimum and maximum height (the maximum only when set). Nothing without a view.
void FitGridHeightToRows(QTableView* grid);

struct TGridHeightInput {
  int Rows = 0;
  int RowHeight = 0;      // the fixed or first row's height; 0: from the text height
  int HeaderHeight = -1;  // -1: no header shown; 0: from the text height
  int TextHeight = 0;     // height of "Wg" in the grid's font
  int Frame = 0;          // grid height minus its client height
  int Dpi = 96;
  int MinHeight = 0;
  int MaxHeight = 0;      // 0: no maximum
};
// The arithmetic of FitGridHeightToRows.
int GridHeightForRows(const TGridHeightInput& in);

// Width of the combo box := width of its current text in its own font + padding.
void FitComboWidthToText(QComboBox* combo, int padding);

// Folder picker starting in `initialFolder` (or the home folder when that does not exist); the
// chosen folder, or "" when cancelled.
std::string SelectFolder(const std::string& initialFolder, const std::string& title);

// Shows picture bytes (PNG, JPEG, BMP, ...) in a label. Nothing for empty bytes or no label;
// throws std::invalid_argument "Unsupported control type: <class>" for any other widget.
void LoadImageFromBytes(QWidget* control, const std::string& bytes);
