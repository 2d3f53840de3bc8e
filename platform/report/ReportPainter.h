#pragma once

#include "PreparedPages.h"

class QPainter;

// Draws one prepared page with its top-left corner at the painter's origin, on a device of
// `dotsPerInch` device pixels per inch (the painter must use the device's own coordinates and the
// device the same resolution for fonts). Used by the PDF, printer and preview outputs alike.
void PaintPreparedPage(QPainter& painter, const TPreparedPage& page, double dotsPerInch);
