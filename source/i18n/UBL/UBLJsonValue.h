#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <Currency.h>
#include <DateTime.h>

// JSON values of the record tree of an invoice's JSON form. Member order matters, so objects keep
// their insertion order.
using TJson = nlohmann::ordered_json;
// A scalar kept as the JSON had it (string, number, Boolean); the certificate serial numbers.
using TJsonVariant = TJson;

// A JSON value that does not fit the record member it is read into.
class EInvalidCast : public std::runtime_error {
public:
  EInvalidCast() : std::runtime_error("Invalid class typecast") {}
};

namespace UBLJsonValue {

constexpr std::size_t MaxSize = 64u << 20;  // bytes of JSON text accepted
constexpr std::size_t MaxDepth = 256;       // nesting of arrays and objects accepted

// Parses JSON text; nlohmann's parse error passes through, and is raised too for text beyond the
// caps. Integer literals beyond 64 bits are kept as strings of all their digits instead of being
// rounded to a double.
TJson Parse(std::string_view text);
// Compact text, every character above 127 as a \u escape.
std::string Compact(const TJson& value);

// The array under `key`, each element an object; nothing when the key is absent.
const std::vector<TJson>& Elements(const TJson& object, const char* key);
void ReadString(const TJson& object, const char* key, std::string& out);

// Absent keys leave the member empty; present values of the wrong JSON type raise EInvalidCast.
void ReadValue(const TJson& object, const char* key, std::optional<std::string>& out);
void ReadValue(const TJson& object, const char* key, std::optional<Currency>& out);  // out of range: ECurrencyOverflow
void ReadValue(const TJson& object, const char* key, std::optional<double>& out);
void ReadValue(const TJson& object, const char* key, std::optional<bool>& out);
void ReadValue(const TJson& object, const char* key, std::optional<TDate>& out);      // "yyyy-mm-dd"
void ReadValue(const TJson& object, const char* key, std::optional<TUtcTime>& out);   // ISO date-time
void ReadValue(const TJson& object, const char* key, std::optional<TJsonVariant>& out);

// Empty members are left out.
void WriteValue(TJson& object, const char* key, const std::optional<std::string>& value);
void WriteValue(TJson& object, const char* key, const std::optional<Currency>& value);
void WriteValue(TJson& object, const char* key, const std::optional<double>& value);
void WriteValue(TJson& object, const char* key, const std::optional<bool>& value);
void WriteValue(TJson& object, const char* key, const std::optional<TDate>& value);
void WriteValue(TJson& object, const char* key, const std::optional<TUtcTime>& value);  // "...T09:05:00Z"
void WriteValue(TJson& object, const char* key, const std::optional<TJsonVariant>& value);

}  // namespace UBLJsonValue
