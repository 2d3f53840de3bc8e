/*
 * Carries field values to JSON and back. Outward, query rows and data-set records become objects
 * with lower-case names, each value passing through FieldValueToJSON. Inward, Process checks one
 * JSON value against the field's type and stores it, or throws EJSONFieldError with the field's
 * name. Bytes travel as Base64 text in both directions.
 */
#include "Framework.JSON.h"

#include "Framework.Base64.h"

#include <AsciiText.h>
#include <DbQuery.h>

#include <cmath>
#include <limits>

namespace Framework {
namespace {

std::string LowerAsciiText(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

}  // namespace

// Money becomes a JSON number by way of a floating-point value; types without a branch of their
// own, such as date-times, become text.
nlohmann::ordered_json FieldValueToJSON(const TFieldValue& value) {
  return std::visit(
      [&](const auto& v) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t> ||
                           std::is_same_v<T, double> || std::is_same_v<T, bool>)
          return v;
        else if constexpr (std::is_same_v<T, Currency>) return ValueAsFloat(value);
        else if constexpr (std::is_same_v<T, TBytes>) return Base64Encode(std::string(v.begin(), v.end()));
        else return ValueAsString(value);
      },
      value);
}

// Reads the row the query stands on and does not advance it. Of two columns whose names are equal
// in lower case, the later value replaces the earlier.
nlohmann::ordered_json QueryRowToJSON(const TDbQuery& query) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < query.FieldCount(); ++i) {
    const TDbField& field = query.Fields(i);
    object[LowerAsciiText(field.FieldName())] = FieldValueToJSON(FieldValueOf(field.Value()));
  }
  return object;
}

void TDataSetToJSON::ExcludeFields(const std::vector<std::string>& fieldNames) {
  // Upper case here and in RowObject makes the exclusion ignore ASCII case; repeated calls add up.
  for (const std::string& name : fieldNames) FExcluded.insert(UpperAsciiText(name));
}

nlohmann::ordered_json TDataSetToJSON::RowObject(const TMemDataSet& dataSet, const TRecord& record) const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const std::string& name = dataSet.Fields(i).FieldName();
    if (FExcluded.count(UpperAsciiText(name))) continue;
    object[LowerAsciiText(name)] = FieldValueToJSON(record.Value(i));
  }
  return object;
}

void TDataSetToJSON::Execute(nlohmann::ordered_json& array, const TMemDataSet& dataSet) const {
  // An existing array is extended; anything else, null included, is replaced by an empty array, so
  // a data set without rows still gives [].
  if (!array.is_array()) array = nlohmann::ordered_json::array();
  // Rows are read by index, so the data set's cursor stays where it is.
  for (int row = 0; row < dataSet.RecordCount(); ++row) array.push_back(RowObject(dataSet, dataSet.Row(row)));
}

nlohmann::ordered_json TDataSetToJSON::Execute(const TMemDataSet& dataSet) const {
  return RowObject(dataSet, dataSet.CurrentRecord());
}

void TJSON_To_Field::Process(const nlohmann::ordered_json* value) {
  const std::string& name = FField.FieldName();
  // Always throws, so the code after a call to it does not run.
  auto fail = [&](const std::string& why) -> void { throw EJSONFieldError("Field '" + name + "': " + why); };
  // A missing value (null pointer) and a JSON null both empty the field.
  if (!value || value->is_null()) {
    FField.Clear();
    return;
  }
  if (value->is_object() || value->is_array()) fail("an object or array does not fit a field");
  const TFieldType type = FField.DataType();
  try {
    if (value->is_string()) {
      const std::string& text = value->get_ref<const std::string&>();
      if (type == TFieldType::Blob) {
        const std::string bytes = Base64Decode(text);
        FField.SetAsBytes(TBytes(bytes.begin(), bytes.end()));
      } else {
        const TFieldValue converted = ConvertValue(text, type);
        if (type == TFieldType::Integer) {
          // An Integer field is held to 32 bits: "2147483648" is refused here although it fits
          // std::int64_t.
          const std::int64_t n = ValueAsLargeInt(converted);
          if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            fail("the number is out of range");
        }
        FField.SetValue(converted);
      }
      return;
    }
    if (value->is_boolean()) {
      if (type != TFieldType::Boolean && type != TFieldType::String) fail("true or false does not fit");
      FField.SetValue(value->get<bool>());
      return;
    }
    // A number.
    switch (type) {
      case TFieldType::Integer:
      case TFieldType::LargeInt: {
        if (value->is_number_float()) {
          // 5.0 and 1e3 pass as whole numbers; 5.5 does not.
          const double d = value->get<double>();
          if (d != std::floor(d)) fail("a number with a fraction does not fit an integer");
        }
        std::int64_t n = 0;
        if (value->is_number_unsigned()) {
          const auto u = value->get<std::uint64_t>();
          // Above the signed maximum the cast below would give a negative number.
          if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) fail("the number is too large");
          n = std::int64_t(u);
        } else if (value->is_number_float()) {
          const double d = value->get<double>();
          // The limits lie just inside the range of std::int64_t (about 9.22e18), because
          // converting a double outside that range is undefined behaviour.
          if (d < -9.2e18 || d > 9.2e18) fail("the number is too large");
          n = std::int64_t(d);
        } else {
          n = value->get<std::int64_t>();
        }
        if (type == TFieldType::Integer && (n < std::numeric_limits<std::int32_t>::min() ||
                                            n > std::numeric_limits<std::int32_t>::max()))
          fail("the number is out of range");
        FField.SetAsLargeInt(n);
        return;
      }
      case TFieldType::Currency:
        // Converts the number's decimal text, so 12.34 arrives as "12.34" and not as a binary
        // fraction.
        FField.SetValue(ConvertValue(value->dump(), type));
        return;
      case TFieldType::Float:
        FField.SetAsFloat(value->get<double>());
        return;
      case TFieldType::String:
        FField.SetAsString(value->dump());
        return;
      default: fail("a number does not fit");
    }
  } catch (const EJSONFieldError&) {
    // This error already names the field; the handler below would add the prefix a second time.
    throw;
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

}  // namespace Framework
