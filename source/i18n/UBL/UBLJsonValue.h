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

// A JSON value that does not fit the record member it is read into. The message names the place by
// its key path (Invoice[0].LegalMonetaryTotal[0].PayableAmount[0]._), the kind of value expected
// there and the JSON type found.
class EInvalidCast : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace UBLJsonValue {

constexpr std::size_t MaxSize = 64u << 20;  // bytes of JSON text accepted
constexpr std::size_t MaxDepth = 256;       // nesting of arrays and objects accepted

// Where a reader stands in a JSON value, for messages: "Invoice[0].TaxTotal[1]".
class TJsonPath {
public:
  void Enter(const char* key, std::size_t index);
  void Leave();
  // This place's path with `key` after it; the key alone at the top.
  std::string Of(const char* key) const;

private:
  std::string FText;
  std::vector<std::size_t> FMarks;
};

// Parses JSON text; nlohmann's parse error passes through, and is raised too for text beyond the
// caps. Integer literals beyond 64 bits are kept as strings of all their digits instead of being
// rounded to a double.
TJson Parse(std::string_view text);
// Compact text, every character above 127 as a \u escape.
std::string Compact(const TJson& value);

// Readers: an absent key or a null leaves the member empty. A present value of the wrong JSON type,
// or text that does not read as the member's kind, raises EInvalidCast naming its path.
void ExpectObject(const TJson& value, const TJsonPath& path, const char* key);  // key: nullptr at the top
// The array under `key`, each element an object; nothing when the key is absent.
const std::vector<TJson>& Elements(const TJson& object, const char* key, const TJsonPath& path);
void ReadString(const TJson& object, const char* key, std::string& out, const TJsonPath& path);

void ReadValue(const TJson& object, const char* key, std::optional<std::string>& out, const TJsonPath& path);
// A number or decimal text; beyond the money type's range ECurrencyOverflow, naming the path.
void ReadValue(const TJson& object, const char* key, std::optional<Currency>& out, const TJsonPath& path);
void ReadValue(const TJson& object, const char* key, std::optional<double>& out, const TJsonPath& path);
void ReadValue(const TJson& object, const char* key, std::optional<bool>& out, const TJsonPath& path);
void ReadValue(const TJson& object, const char* key, std::optional<TDate>& out, const TJsonPath& path);     // "yyyy-mm-dd"
void ReadValue(const TJson& object, const char* key, std::optional<TUtcTime>& out, const TJsonPath& path);  // ISO date-time
void ReadValue(const TJson& object, const char* key, std::optional<TJsonVariant>& out, const TJsonPath& path);

// Empty members are left out.
void WriteValue(TJson& object, const char* key, const std::optional<std::string>& value);
void WriteValue(TJson& object, const char* key, const std::optional<Currency>& value);
void WriteValue(TJson& object, const char* key, const std::optional<double>& value);
void WriteValue(TJson& object, const char* key, const std::optional<bool>& value);
void WriteValue(TJson& object, const char* key, const std::optional<TDate>& value);
void WriteValue(TJson& object, const char* key, const std::optional<TUtcTime>& value);  // "...T09:05:00Z"
void WriteValue(TJson& object, const char* key, const std::optional<TJsonVariant>& value);

}  // namespace UBLJsonValue
