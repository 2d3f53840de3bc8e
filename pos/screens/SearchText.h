#pragma once

#include <Currency.h>
#include <POSModels.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the checkout's search box reads numbers and weight-scale labels. Pure functions; no state.

// A search-box number: an optional "+" or "-", digits, then at most one "." with digits after it
// ("5", "-5", "2.5", "12."), whatever the locale. Nothing else is a number: no blanks, no exponent,
// no grouping. More than four decimals are rounded halves away from zero. None when not a number or
// out of the money range.
std::optional<Currency> ParseSearchNumber(std::string_view AText);

// The value rounded to `ADecimals` (0..4) decimals, halves away from zero, exactly.
Currency RoundHalfAway(Currency AValue, int ADecimals);

// EAN-13: exactly 13 digits whose last is the check digit of the first twelve (weights 1, 3, 1, ...).
bool IsValidEAN13(std::string_view AText);

// A weight-scale label split into the item's barcode and the scale number. The scale value is
// ScaleNumber / 10^ScaleDecimal and is only ever rounded, never converted to floating point.
struct TWeightLabel {
  std::string ItemBarcode;
  std::int64_t ScaleNumber = 0;
  int ScaleDecimal = 0;

  // The scale value rounded to ADecimals (0..4), halves away from zero.
  Currency ScaleValue(int ADecimals) const;
};

// Reads a label under the weight settings: upper-cased and trimmed; the prefix must match, the check
// digit must hold when asked for, and the scale part must be a whole non-negative number. The
// positions are 1-based and inclusive; parts outside the text are cut to it.
std::optional<TWeightLabel> ParseWeightBarcode(std::string_view AText, const TWeightSettings& ASettings);
