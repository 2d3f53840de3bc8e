#pragma once

#include <FieldValue.h>

#include <string>
#include <string_view>

// Display texts of grid cells and footers under a column's display format.
//
// Number masks: up to three ";" sections for positive, negative and zero values ("#,##0.00",
// ",0.00;(,0.00)", "0.00;-0.00", "0 records"). In a section, "0" is a digit always shown and "#" one
// shown when needed; decimals are the placeholders after "."; a "," before the "." groups
// thousands. Text before the first and after the last placeholder is kept (quotes removed). A
// negative value without its own section gets a "-" in front; a value that rounds to zero never
// shows a sign. Rounding is half away from zero, at most four decimals. At least one integer digit
// is always shown, so a count under "# records" reads "0 records".
std::string FormatNumber(Currency value, std::string_view mask);

// Date masks: yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz; "mm" or "m" right after an hour
// (separators between them allowed) is minutes. Quoted text and every other character is kept.
std::string FormatDateTimeMask(TDateTime value, std::string_view mask);

// A cell's text: a null is empty; numbers and date-times under `format`, or without one money
// with two decimals and date-times as "yyyy-mm-dd hh:nn:ss"; Boolean and blob values as the
// dataset model shows them. Never throws: a number out of money range shows as it stands.
std::string FormatDisplayValue(const TFieldValue& value, TFieldType type, std::string_view format);
