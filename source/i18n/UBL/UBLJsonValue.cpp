/*
 * Turns JSON text into an ordered tree and moves single values between that tree and optional
 * record members. Parse feeds nlohmann's parse events to a builder, which keeps a stack of the
 * open containers. Readers look their key up through Find and leave the target untouched when it
 * finds nothing; a misfit is reported with the place held in the caller's TJsonPath, which relies
 * on paired Enter and Leave calls. Writers set a key only when there is a value.
 */
#include "UBLJsonValue.h"

#include "IsoConvert.h"

#include <cctype>
#include <climits>

using namespace std::chrono;

namespace UBLJsonValue {

namespace {

// Builds the tree like nlohmann's own parser, but keeps over-long integer literals as text.
class TBuilder {
public:
  using string_t = TJson::string_t;
  using binary_t = TJson::binary_t;

  TJson Root;

  bool null() { return Add(nullptr); }
  bool boolean(bool v) { return Add(v); }
  bool number_integer(TJson::number_integer_t v) { return Add(v); }
  bool number_unsigned(TJson::number_unsigned_t v) { return Add(v); }
  // nlohmann reports an integer literal too long for 64 bits as a float, together with its source
  // text. A text of only digits and minus signs gives it away: 18446744073709551616 is stored as a
  // string, while 1.5 and 1e3 stay doubles.
  bool number_float(TJson::number_float_t v, const string_t& text) {
    bool integer = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
    return integer ? Add(text) : Add(v);
  }
  bool string(string_t& v) { return Add(v); }
  bool binary(binary_t& v) { return Add(TJson::binary(v)); }
  bool start_object(std::size_t) { return Open(TJson::object()); }
  bool key(string_t& k) {
    // Held until the value's own event arrives. Place uses it at once, so the keys of a nested
    // object may overwrite it.
    FKey = k;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(TJson::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Throwing ends the run here, so Parse does not hand out a half-built tree.
    throw TJson::parse_error::create(101, 0, e.what(), nullptr);
  }

private:
  // Puts the value where parsing stands: at the root, at the end of the open array, or under the
  // last key of the open object. The returned address stays good while it is on the stack, because
  // a container grows only when it is the innermost open one, and then none of its children is on
  // the stack. A repeated key overwrites the earlier value.
  TJson* Place(TJson value) {
    if (FStack.empty()) {
      Root = std::move(value);
      return &Root;
    }
    TJson& top = *FStack.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    top[FKey] = std::move(value);
    return &top[FKey];
  }
  bool Add(TJson value) {
    Place(std::move(value));
    return true;
  }
  bool Open(TJson value) {
    // Tested before the push, so 256 open containers are accepted and the 257th is refused.
    if (FStack.size() >= MaxDepth)
      throw TJson::parse_error::create(101, 0, "The JSON text is nested too deeply.", nullptr);
    FStack.push_back(Place(std::move(value)));
    return true;
  }
  bool Close() {
    FStack.pop_back();
    return true;
  }

  // The open containers, outermost first. The pointers lead into Root and own nothing.
  std::vector<TJson*> FStack;
  string_t FKey;
};

// Treats an absent key and a null alike, which gives the readers their common rule for missing
// values.
const TJson* Find(const TJson& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string Found(const TJson& value) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return "the text \"" + text + "\"";
  }
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return "the number " + value.dump();
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return value.type_name();
}

[[noreturn]] void Mismatch(const std::string& where, const char* expected, const TJson& found) {
  throw EInvalidCast("Invalid value at " + where + ": " + expected + " is expected, not " + Found(found) + ".");
}

constexpr const char* KText = "a string";
constexpr const char* KAmount = "an amount (a number or a decimal text)";
constexpr const char* KNumber = "a number";
constexpr const char* KBoolean = "true or false";
constexpr const char* KDate = "a date (yyyy-mm-dd)";
constexpr const char* KDateTime = "a date-time (yyyy-mm-ddThh:mm:ss)";
constexpr const char* KScalar = "a string, number or Boolean";

// A decimal number as JSON or the money type writes it: sign, digits, point, exponent.
bool IsDecimalText(const std::string& text) {
  // Digits are counted on both sides of the point, so "5." and ".5" pass but "." does not. An
  // exponent needs a digit of its own: "1e3" passes, "1e" and "1e+" fail. The final test refuses
  // trailing characters.
  std::size_t i = 0, n = text.size(), digits = 0;
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (i < n && text[i] == '.')
    for (++i; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (!digits) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    if (++i < n && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == n) return false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  return i == n;
}

// The money type's own overflow error, with the place it was read from.
template <class F>
Currency Checked(const std::string& where, F make) {
  // Only the overflow is caught and raised again with the path; other exceptions pass through
  // unchanged.
  try {
    return make();
  } catch (const ECurrencyOverflow& e) {
    throw ECurrencyOverflow(std::string(e.what()) + " at " + where + ".");
  }
}

}  // namespace

void TJsonPath::Enter(const char* key, std::size_t index) {
  // The old length is the mark that Leave cuts back to. At "Invoice[0]", Enter("TaxTotal", 1)
  // stores 10 and gives "Invoice[0].TaxTotal[1]".
  FMarks.push_back(FText.size());
  if (!FText.empty()) FText += '.';
  FText += key;
  FText += '[' + std::to_string(index) + ']';
}

void TJsonPath::Leave() {
  // Needs a matching Enter before it, as there is no mark to read otherwise.
  FText.resize(FMarks.back());
  FMarks.pop_back();
}

std::string TJsonPath::Of(const char* key) const { return FText.empty() ? key : FText + "." + key; }

TJson Parse(std::string_view text) {
  if (text.size() > MaxSize) throw TJson::parse_error::create(101, 0, "The JSON text is too large.", nullptr);
  TBuilder builder;
  TJson::sax_parse(text.begin(), text.end(), &builder);
  return std::move(builder.Root);
}

std::string Compact(const TJson& value) { return value.dump(-1, ' ', true); }

void ExpectObject(const TJson& value, const TJsonPath& path, const char* key) {
  if (!value.is_object()) Mismatch(key ? path.Of(key) : "the top", "an object", value);
}

const std::vector<TJson>& Elements(const TJson& object, const char* key, const TJsonPath& path) {
  // Lets the function return a reference even when the key is absent. In the other case the
  // reference leads into `object` and lasts only as long as that array does.
  static const std::vector<TJson> none;
  const TJson* v = Find(object, key);
  if (!v) return none;
  if (!v->is_array()) Mismatch(path.Of(key), "an array of objects", *v);
  // All elements are tested before any is handed out, so a caller can read each as an object
  // without testing again.
  for (std::size_t i = 0; i < v->size(); ++i)
    if (!(*v)[i].is_object()) Mismatch(path.Of(key) + "[" + std::to_string(i) + "]", "an object", (*v)[i]);
  return v->get_ref<const TJson::array_t&>();
}

void ReadString(const TJson& object, const char* key, std::string& out, const TJsonPath& path) {
  if (const TJson* v = Find(object, key)) {
    if (!v->is_string()) Mismatch(path.Of(key), KText, *v);
    out = v->get<std::string>();
  }
}

void ReadValue(const TJson& object, const char* key, std::optional<std::string>& out, const TJsonPath& path) {
  std::string s;
  // Without this test a missing key would set the member to an empty string, since ReadString
  // gives no sign that it found nothing.
  if (!Find(object, key)) return;
  ReadString(object, key, s, path);
  out = s;
}

void ReadValue(const TJson& object, const char* key, std::optional<Currency>& out, const TJsonPath& path) {
  const TJson* v = Find(object, key);
  if (!v) return;
  // nlohmann counts unsigned numbers as integers too, so the signed branch has to exclude them.
  // 9223372036854775808, one above the signed limit, therefore misses both exact branches and goes
  // through double.
  const std::string where = path.Of(key);
  // Whole numbers that fit 64 bits are taken exactly, other numbers through double; integer
  // literals too long for 64 bits arrive as their digits. Any of them beyond the money type's range
  // is its overflow, not a wrong type.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
    out = Checked(where, [&] { return Currency::FromInt64(std::int64_t(v->get<std::uint64_t>())); });
  else if (v->is_number_integer() && !v->is_number_unsigned())
    out = Checked(where, [&] { return Currency::FromInt64(v->get<std::int64_t>()); });
  else if (v->is_number())
    out = Checked(where, [&] { return Currency::FromDouble(v->get<double>()); });
  else if (v->is_string()) {
    // When TryParse refuses a text, its shape decides the error: one that reads as a decimal
    // number counts as out of range, and one such as "abc" as the wrong kind of value.
    const std::string text = v->get<std::string>();
    Currency c;
    if (Currency::TryParse(text, c)) out = c;
    else if (IsDecimalText(text)) throw ECurrencyOverflow("Currency value out of range at " + where + ".");
    else Mismatch(where, KAmount, *v);
  } else Mismatch(where, KAmount, *v);
}

void ReadValue(const TJson& object, const char* key, std::optional<double>& out, const TJsonPath& path) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (v->is_number()) out = v->get<double>();
  else if (v->is_string()) {
    // The conversion error knows nothing of the place, so it is replaced by one that names the
    // path.
    try {
      out = IsoStrToFloat(v->get<std::string>());
    } catch (const EConvertError&) {
      Mismatch(path.Of(key), KNumber, *v);
    }
  } else Mismatch(path.Of(key), KNumber, *v);
}

void ReadValue(const TJson& object, const char* key, std::optional<bool>& out, const TJsonPath& path) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (!v->is_boolean()) Mismatch(path.Of(key), KBoolean, *v);
  out = v->get<bool>();
}

void ReadValue(const TJson& object, const char* key, std::optional<TDate>& out, const TJsonPath& path) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (!v->is_string()) Mismatch(path.Of(key), KDate, *v);
  // Index 10 is the first character after yyyy-mm-dd, so "2024-05-01T09:05:00" is cut to
  // "2024-05-01". Text with another character there goes to the conversion whole.
  const std::string text = v->get<std::string>();
  try {
    // A date-time given for a date-only member keeps its date part.
    out = IsoStrToDate(text.size() > 10 && (text[10] == 'T' || text[10] == ' ') ? text.substr(0, 10) : text);
  } catch (const EConvertError&) {
    Mismatch(path.Of(key), KDate, *v);
  }
}

void ReadValue(const TJson& object, const char* key, std::optional<TUtcTime>& out, const TJsonPath& path) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (!v->is_string()) Mismatch(path.Of(key), KDateTime, *v);
  try {
    // The count since the epoch is taken over without a shift, so the conversion has to deliver
    // UTC.
    out = TUtcTime(IsoStrToDateTime(v->get<std::string>(), true).time_since_epoch());
  } catch (const EConvertError&) {
    Mismatch(path.Of(key), KDateTime, *v);
  }
}

void ReadValue(const TJson& object, const char* key, std::optional<TJsonVariant>& out, const TJsonPath& path) {
  const TJson* v = Find(object, key);
  if (!v) return;
  // Arrays and objects are refused here and null was sorted out by Find, so only scalars are
  // stored, with their JSON type kept.
  if (v->is_structured()) Mismatch(path.Of(key), KScalar, *v);
  out = *v;
}

void WriteValue(TJson& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

void WriteValue(TJson& object, const char* key, const std::optional<Currency>& value) {
  if (!value) return;
  // An amount with no fraction is written as a JSON integer, so 100 appears as 100 and not as
  // 100.0.
  if (value->Raw() % Currency::Scale == 0) object[key] = value->Trunc();
  else object[key] = value->ToDouble();
}

void WriteValue(TJson& object, const char* key, const std::optional<double>& value) {
  if (value) object[key] = *value;
}

void WriteValue(TJson& object, const char* key, const std::optional<bool>& value) {
  if (value) object[key] = *value;
}

void WriteValue(TJson& object, const char* key, const std::optional<TDate>& value) {
  if (value) object[key] = DateToIsoStr(*value);
}

void WriteValue(TJson& object, const char* key, const std::optional<TUtcTime>& value) {
  if (!value) return;
  TDateTime wall(value->time_since_epoch());
  // Fractions appear only when there are some: a count of 1500 ms leaves 500 and keeps them, 2000
  // ms leaves 0 and drops them.
  bool millis = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000 != 0;
  std::string text = DateTimeToIsoStr(wall, true, true);  // "...:ss.zzzZ"
  // The last five characters are ".000Z"; erasing four of them from the point on leaves the "Z".
  if (!millis) text.erase(text.size() - 5, 4);
  object[key] = text;
}

void WriteValue(TJson& object, const char* key, const std::optional<TJsonVariant>& value) {
  if (value) object[key] = *value;
}

}  // namespace UBLJsonValue
