/*
 * Formats the remark counter and picks its colour: 199 keeps AWindowText, 200 and above give red.
 */
#include "Cart.HoldBill.Controller.h"

namespace THoldBillRemark {

std::string CounterText(int ALength) { return std::to_string(ALength) + "/" + std::to_string(MaxLength); }

std::uint32_t CounterColor(int ALength, std::uint32_t AWindowText) { return ALength >= MaxLength ? 0xFF0000 : AWindowText; }

}  // namespace THoldBillRemark
