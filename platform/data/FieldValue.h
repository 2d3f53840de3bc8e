#pragma once

#include <Currency.h>
#include <DateTime.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Column types of an in-memory dataset. The numbers are stored in saved datasets: never reuse one.
enum class TFieldType : std::uint8_t {
  String = 1,    // text of at most Size characters (Size 0: no limit)
  Integer = 2,   // 32-bit signed
  LargeInt = 3,  // 64-bit signed
  Currency = 4,  // money, four decimals
  Float = 5,     // binary double
  DateTime = 6,  // local wall-clock date and time
  Boolean = 7,
  Blob = 8,      // bytes
};

using TBytes = std::vector<std::uint8_t>;

// One stored value; std::monostate is null. Integer and LargeInt fields both hold std::int64_t.
using TFieldValue = std::variant<std::monostate, std::string, std::int64_t, double, Currency, TDateTime, bool, TBytes>;

inline bool IsNullValue(const TFieldValue& value) { return std::holds_alternative<std::monostate>(value); }

// A column of a dataset. Name is matched without regard to ASCII letter case.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::String;
  int Size = 0;  // characters, String only
  bool Required = false;

  friend bool operator==(const TFieldDef&, const TFieldDef&) = default;
};

const char* FieldTypeName(TFieldType type);

// Conversions shared by fields and records. A null reads as "", 0, false or the zero date.
// Numbers are written with "." and read with "." whatever the locale; a date-time reads and writes
// as "yyyy-mm-dd hh:nn:ss" with ".zzzzzz" when it has a fraction. Throws EConvertError for a text
// that does not convert, ECurrencyOverflow for a number out of range.
std::string ValueAsString(const TFieldValue& value);
std::int64_t ValueAsLargeInt(const TFieldValue& value);
Currency ValueAsCurrency(const TFieldValue& value);
double ValueAsFloat(const TFieldValue& value);
bool ValueAsBoolean(const TFieldValue& value);
TDateTime ValueAsDateTime(const TFieldValue& value);
TBytes ValueAsBytes(const TFieldValue& value);

// The value converted to what a field of `type` stores; a null stays null. Throws as above.
TFieldValue ConvertValue(const TFieldValue& value, TFieldType type);

// Number of characters (UTF-8 code points) of a text.
std::size_t CharacterCount(std::string_view text);

// Orders two values of one field: null first, then by value; texts by bytes, or without regard to
// ASCII letter case.
int CompareValues(const TFieldValue& a, const TFieldValue& b, bool caseInsensitive);
