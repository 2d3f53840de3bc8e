#include "UBLJsonValue.h"

#include "IsoConvert.h"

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
  bool number_float(TJson::number_float_t v, const string_t& text) {
    bool integer = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
    return integer ? Add(text) : Add(v);
  }
  bool string(string_t& v) { return Add(v); }
  bool binary(binary_t& v) { return Add(TJson::binary(v)); }
  bool start_object(std::size_t) { return Open(TJson::object()); }
  bool key(string_t& k) {
    FKey = k;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(TJson::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw TJson::parse_error::create(101, 0, e.what(), nullptr);
  }

private:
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
    if (FStack.size() >= MaxDepth)
      throw TJson::parse_error::create(101, 0, "The JSON text is nested too deeply.", nullptr);
    FStack.push_back(Place(std::move(value)));
    return true;
  }
  bool Close() {
    FStack.pop_back();
    return true;
  }

  std::vector<TJson*> FStack;
  string_t FKey;
};

const TJson* Find(const TJson& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

TJson Parse(std::string_view text) {
  if (text.size() > MaxSize) throw TJson::parse_error::create(101, 0, "The JSON text is too large.", nullptr);
  TBuilder builder;
  TJson::sax_parse(text.begin(), text.end(), &builder);
  return std::move(builder.Root);
}

std::string Compact(const TJson& value) { return value.dump(-1, ' ', true); }

const std::vector<TJson>& Elements(const TJson& object, const char* key) {
  static const std::vector<TJson> none;
  const TJson* v = Find(object, key);
  if (!v) return none;
  if (!v->is_array()) throw EInvalidCast();
  for (const TJson& e : *v)
    if (!e.is_object()) throw EInvalidCast();
  return v->get_ref<const TJson::array_t&>();
}

void ReadString(const TJson& object, const char* key, std::string& out) {
  if (const TJson* v = Find(object, key)) {
    if (!v->is_string()) throw EInvalidCast();
    out = v->get<std::string>();
  }
}

void ReadValue(const TJson& object, const char* key, std::optional<std::string>& out) {
  std::string s;
  if (!Find(object, key)) return;
  ReadString(object, key, s);
  out = s;
}

void ReadValue(const TJson& object, const char* key, std::optional<Currency>& out) {
  const TJson* v = Find(object, key);
  if (!v) return;
  // Whole numbers that fit 64 bits are taken exactly; the rest go through double, whose range check
  // raises ECurrencyOverflow (an unsigned one read as signed would wrap to a negative amount).
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
    out = Currency::FromInt64(std::int64_t(v->get<std::uint64_t>()));
  else if (v->is_number_integer() && !v->is_number_unsigned()) out = Currency::FromInt64(v->get<std::int64_t>());
  else if (v->is_number()) out = Currency::FromDouble(v->get<double>());
  else if (v->is_string()) {
    Currency c;
    if (!Currency::TryParse(v->get<std::string>(), c)) throw EInvalidCast();
    out = c;
  } else throw EInvalidCast();
}

void ReadValue(const TJson& object, const char* key, std::optional<double>& out) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (v->is_number()) out = v->get<double>();
  else if (v->is_string()) {
    try {
      out = IsoStrToFloat(v->get<std::string>());
    } catch (const EConvertError&) {
      throw EInvalidCast();
    }
  } else throw EInvalidCast();
}

void ReadValue(const TJson& object, const char* key, std::optional<bool>& out) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (!v->is_boolean()) throw EInvalidCast();
  out = v->get<bool>();
}

void ReadValue(const TJson& object, const char* key, std::optional<TDate>& out) {
  std::optional<std::string> text;
  ReadValue(object, key, text);
  if (!text) return;
  try {
    // A date-time given for a date-only member keeps its date part.
    std::string date = text->size() > 10 && ((*text)[10] == 'T' || (*text)[10] == ' ') ? text->substr(0, 10) : *text;
    out = IsoStrToDate(date);
  } catch (const EConvertError&) {
    throw EInvalidCast();
  }
}

void ReadValue(const TJson& object, const char* key, std::optional<TUtcTime>& out) {
  std::optional<std::string> text;
  ReadValue(object, key, text);
  if (!text) return;
  try {
    out = TUtcTime(IsoStrToDateTime(*text, true).time_since_epoch());
  } catch (const EConvertError&) {
    throw EInvalidCast();
  }
}

void ReadValue(const TJson& object, const char* key, std::optional<TJsonVariant>& out) {
  const TJson* v = Find(object, key);
  if (!v) return;
  if (v->is_structured()) throw EInvalidCast();
  out = *v;
}

void WriteValue(TJson& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

void WriteValue(TJson& object, const char* key, const std::optional<Currency>& value) {
  if (!value) return;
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
  bool millis = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000 != 0;
  std::string text = DateTimeToIsoStr(wall, true, true);  // "...:ss.zzzZ"
  if (!millis) text.erase(text.size() - 5, 4);
  object[key] = text;
}

void WriteValue(TJson& object, const char* key, const std::optional<TJsonVariant>& value) {
  if (value) object[key] = *value;
}

}  // namespace UBLJsonValue
