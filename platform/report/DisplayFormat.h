#pragma once

#include <string>

// Formats a number with a display format of digit placeholders: "0" a digit always written, "#" a
// digit written when needed, "," anywhere before the decimal point groups thousands, "." the decimal
// point; other characters are written as they stand. Up to three sections "positive;negative;zero":
// the negative section formats the absolute value (",0.00;(,0.00)" writes -5 as "(5.00)").
// An empty format writes the shortest text of the number. Rounds halves away from zero.
std::string FormatNumber(const std::string& format, double value);
