#pragma once

#include "DateTime.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Which tax codes may be used now. Four bits of a tax's TAXTYPE decide (bit 0 least significant):
// bit 30 the tax is in use at all, bit 28 and bit 17 mark the non-SST kinds, bit 16 an SST code
// that must not be chosen. SST (the Malaysian sales and service tax) counts from its start date
// in the company profile, compared with the counter date: the local day the open counter session
// was opened; without one (none loaded yet) no SST tax is valid.
class TTax {
public:
  static constexpr std::int32_t BitInUse = 0x40000000;  // bit 30
  static constexpr std::int32_t Bit28 = 0x10000000;
  static constexpr std::int32_t Bit17 = 0x20000;
  static constexpr std::int32_t Bit16 = 0x10000;

  // Whether a tax may be the default tax. Country "MY" (exactly): bit 28 clear and an SST start
  // date not after the counter date, bit 16 clear. Other countries: bits 28 and 17 both set.
  static bool CheckDefaultValidTax(std::int32_t taxType, std::optional<TDate> sstDate, std::string_view country,
                                   std::optional<TDate> counterDate);
  // Whether an item's tax may be used: with bit 28 set, bit 17 decides; otherwise as SST above.
  static bool CheckItemValidTax(std::int32_t taxType, std::optional<TDate> sstDate, std::optional<TDate> counterDate);

  // The same with the counter date of the session.
  static bool CheckDefaultValidTax(std::int32_t taxType, std::optional<TDate> sstDate, std::string_view country);
  static bool CheckItemValidTax(std::int32_t taxType, std::optional<TDate> sstDate);
};
