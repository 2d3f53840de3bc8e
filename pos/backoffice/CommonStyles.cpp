/*
 * Picks one of two shared cell styles by the sign of a value, with both colours read from the
 * theme once, when the single instance is first used.
 */
#include "CommonStyles.h"

#include <AppColor.h>

#include <type_traits>

const TGridStyleHelper& TGridStyleHelper::Instance() {
  static const TGridStyleHelper instance;
  return instance;
}

TGridStyleHelper::TGridStyleHelper() {
  FNegativeStyle.TextColor = TAppColor::ErrorText;
  FNormalStyle.TextColor = TAppColor::TextPrimary;
}

TGridCellStyle TGridStyleHelper::ApplyNumericStyle(const TFieldValue& value) const {
  // The test goes by stored type: -0.01 as money is negative, 0 is normal, and the text "-5" is
  // normal too.
  const bool negative = std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) return v < 0;
        else if constexpr (std::is_same_v<T, Currency>) return v < Currency();
        else return false;
      },
      value);
  return negative ? FNegativeStyle : FNormalStyle;
}
