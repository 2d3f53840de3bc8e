#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "Currency.h"
#include "DateTime.h"

// An exact NUMERIC/DECIMAL value: Unscaled / 10^Scale (Scale = number of decimals, 0..18).
struct TDbDecimal {
  std::int64_t Unscaled = 0;
  int Scale = 0;

  static TDbDecimal FromCurrency(Currency value) { return {value.Raw(), 4}; }
  // Every digit of the stored scale: NUMERIC(18,8) 1.5 gives "1.50000000".
  std::string ToText() const;
  friend bool operator==(const TDbDecimal&, const TDbDecimal&) = default;
};

// The contents of a BLOB column (bytes; a text BLOB holds UTF-8).
struct TDbBlob {
  std::string Bytes;
  friend bool operator==(const TDbBlob&, const TDbBlob&) = default;
};

// A time of day (TIME column), from midnight.
using TDbTime = std::chrono::microseconds;

// One nullable value of a parameter or a column; std::monostate is SQL NULL.
//
// Columns come back as: CHAR/VARCHAR and text BLOBs -> std::string (CHAR without its trailing
// blanks); SMALLINT/INTEGER/BIGINT -> std::int64_t; NUMERIC/DECIMAL -> TDbDecimal; FLOAT/DOUBLE ->
// double; BOOLEAN -> bool; DATE -> TDate; TIMESTAMP -> TDateTime (as stored); TIME -> TDbTime;
// other BLOBs -> TDbBlob. TDateTimeOffset only travels as a parameter (see TDbParam).
using TDbValue = std::variant<std::monostate, std::string, std::int64_t, double, bool, TDbDecimal, TDate,
                              TDateTime, TDateTimeOffset, TDbTime, TDbBlob>;

inline bool IsNull(const TDbValue& value) { return std::holds_alternative<std::monostate>(value); }

// Conversions used by fields; NULL gives the type's empty value ("", 0, false, the zero date).
// They throw EDatabaseError naming `what` when a value cannot be read as the asked type.
namespace DbConvert {
std::string ToString(const TDbValue& value, const std::string& what);
std::int64_t ToInt64(const TDbValue& value, const std::string& what);
double ToDouble(const TDbValue& value, const std::string& what);
bool ToBool(const TDbValue& value, const std::string& what);
// More than four decimals (NUMERIC(18,8)) are rounded to four, halves to even.
Currency ToCurrency(const TDbValue& value, const std::string& what);
// All digits of a number: "12.34567891" for NUMERIC(18,8); integers without a point.
std::string ToDecimalText(const TDbValue& value, const std::string& what);
TDate ToDate(const TDbValue& value, const std::string& what);
TDateTime ToDateTime(const TDbValue& value, const std::string& what);
// A stored TIMESTAMP is read as UTC and given the computer's offset at that instant.
TDateTimeOffset ToDateTimeOffset(const TDbValue& value, const std::string& what);
TDbTime ToTime(const TDbValue& value, const std::string& what);
std::string ToBlob(const TDbValue& value, const std::string& what);
}  // namespace DbConvert
