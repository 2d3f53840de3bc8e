#pragma once

class QWidget;

// Places a control centred in the available width with 40 pixels of margin on each side: width =
// available - 80, then within the control's maximum and minimum width (each only when set); left =
// (available - width) / 2. Takes the control out of any layout-driven alignment by setting its
// geometry directly.
void CenterControlWithMargin(QWidget* control, int availableWidth);

struct THorizontalPlacement { int Left; int Width; };
// The arithmetic of CenterControlWithMargin; 0 for min or max means "not set".
THorizontalPlacement CenterWithMargin(int availableWidth, int minWidth, int maxWidth);
