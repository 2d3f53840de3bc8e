/*
 * Turns an edited price text into the text to show: it keeps the digits, parses them as Currency
 * and, with implied decimals, divides by a power of ten.
 */
#include "ImplicitDecimalPrice.h"

#include <Currency.h>

bool ImplicitDecimalText(const std::string& AEdited, int AImpliedDecimals, std::string& AShown) {
  std::string kept;
  bool hasPoint = false;
  for (const char c : AEdited) {
    if (c >= '0' && c <= '9') {
      kept += c;
    } else if (c == '.' && AImpliedDecimals <= 0 && !hasPoint) {
      kept += c;
      hasPoint = true;
    }
  }
  if (kept.empty() || kept == ".") kept = "0";
  Currency value;
  if (!Currency::TryParse(kept, value)) return false;
  if (AImpliedDecimals < 1) {
    AShown = kept;
    return true;
  }
  // With 2, "1234" is divided by 100 and shows "12.34"; above 4 counts as 4.
  const int decimals = AImpliedDecimals > 4 ? 4 : AImpliedDecimals;
  Currency divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= Currency(10);
  AShown = (value / divisor).ToString(decimals);
  return true;
}
