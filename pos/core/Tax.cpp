#include "Tax.h"

#include "AppSession.h"

namespace {

bool Has(std::int32_t taxType, std::int32_t bit) { return (taxType & bit) != 0; }

bool SstValid(std::int32_t taxType, std::optional<TDate> sstDate, std::optional<TDate> counterDate) {
  return sstDate && counterDate && *sstDate <= *counterDate && !Has(taxType, TTax::Bit16);
}

}  // namespace

bool TTax::CheckDefaultValidTax(std::int32_t taxType, std::optional<TDate> sstDate, std::string_view country,
                                std::optional<TDate> counterDate) {
  if (!Has(taxType, BitInUse)) return false;
  if (country == "MY") return !Has(taxType, Bit28) && SstValid(taxType, sstDate, counterDate);
  return Has(taxType, Bit28) && Has(taxType, Bit17);
}

bool TTax::CheckItemValidTax(std::int32_t taxType, std::optional<TDate> sstDate, std::optional<TDate> counterDate) {
  if (!Has(taxType, BitInUse)) return false;
  if (Has(taxType, Bit28)) return Has(taxType, Bit17);
  return SstValid(taxType, sstDate, counterDate);
}

bool TTax::CheckDefaultValidTax(std::int32_t taxType, std::optional<TDate> sstDate, std::string_view country) {
  return CheckDefaultValidTax(taxType, sstDate, country, TAppSession::CounterDate());
}

bool TTax::CheckItemValidTax(std::int32_t taxType, std::optional<TDate> sstDate) {
  return CheckItemValidTax(taxType, sstDate, TAppSession::CounterDate());
}
