#pragma once

#include <cstdint>
#include <string>

// The hold-bill dialog's remark counter: "n/200", red at the limit. The remark holds at most 200
// characters; a longer paste is cut there by the box.
namespace THoldBillRemark {
inline constexpr int MaxLength = 200;
std::string CounterText(int ALength);
// 0xRRGGBB; AWindowText is the colour below the limit.
std::uint32_t CounterColor(int ALength, std::uint32_t AWindowText);
}  // namespace THoldBillRemark
