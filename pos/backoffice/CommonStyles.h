#pragma once

#include <FieldValue.h>
#include <GridColumn.h>

// The grid styles the back-office screens share: amounts below 0 in the theme's negative colour,
// everything else in its normal text colour. One process-wide instance, made on first use.
class TGridStyleHelper {
public:
  static const TGridStyleHelper& Instance();

  // The style of a cell holding `value`: the negative style for a number below 0 (integers,
  // floating point and money), the normal style for any other value, text and null included.
  TGridCellStyle ApplyNumericStyle(const TFieldValue& value) const;

  const TGridCellStyle& NegativeStyle() const { return FNegativeStyle; }
  const TGridCellStyle& NormalStyle() const { return FNormalStyle; }

private:
  TGridStyleHelper();

  TGridCellStyle FNegativeStyle;
  TGridCellStyle FNormalStyle;
};
