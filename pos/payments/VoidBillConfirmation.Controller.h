#pragma once

#include <cstdint>
#include <string>

// The void reason dialog's rules: the remark is at most 150 characters, and its counter shows the
// length, in the window's text colour below the limit and in red at it.
class TVoidBillConfirmationController {
public:
  static constexpr int MaxRemarkLength = 150;

  // The counter for a remark of `length` characters: "12/150".
  static std::string CounterText(int length);
  // The counter's colour (0xRRGGBB) for a remark of `length` characters.
  static std::uint32_t CounterColor(int length);

  // The remark the Void button stored; "" until then and after Cancel.
  const std::string& VoidRemark() const { return FVoidRemark; }
  void Confirm(const std::string& remark) { FVoidRemark = remark; }

private:
  std::string FVoidRemark;
};
