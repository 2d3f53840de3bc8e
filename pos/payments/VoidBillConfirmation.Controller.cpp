/*
 * Derives the counter's text and colour from the length alone: 149 gives "149/150" in TextPrimary,
 * 150 turns red.
 */
#include "VoidBillConfirmation.Controller.h"

#include <AppColor.h>

std::string TVoidBillConfirmationController::CounterText(int length) {
  return std::to_string(length) + "/" + std::to_string(MaxRemarkLength);
}

std::uint32_t TVoidBillConfirmationController::CounterColor(int length) {
  return length >= MaxRemarkLength ? TAppColor::OfflineRed : TAppColor::TextPrimary;
}
