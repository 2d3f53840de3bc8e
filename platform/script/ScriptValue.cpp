/*
 * Turns dynamically typed script values into booleans, numbers and text, and compares them. A
 * conversion switches on the kind tag and reads just the member that belongs to that kind.
 * Equality falls back on these conversions when the kinds differ, so mixed values meet as text or
 * as numbers. The property accessors at the top are the fallback for host objects and refuse every
 * name they get.
 */
#include "ScriptValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

TScriptValue IScriptObject::GetProperty(const std::string& name) {
  throw EScriptError("Unknown property '" + name + "' of " + ClassName());
}

void IScriptObject::SetProperty(const std::string& name, const TScriptValue&) {
  throw EScriptError("Unknown property '" + name + "' of " + ClassName());
}

std::string ScriptNumberText(double value) {
  char buffer[64];
  // Below 1e15 a whole number has at most 15 digits, so 25.0 prints as "25"; 12.5 takes the other
  // branch, and so does 1e15, which prints as "1e+15".
  if (std::floor(value) == value && std::fabs(value) < 1e15)
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

bool TScriptValue::AsBoolean() const {
  switch (FKind) {
    case TKind::Nil: return false;
    case TKind::Boolean: return FBool;
    case TKind::Number: return FNumber != 0;
    case TKind::Text: return !FText.empty();
    case TKind::Array: return !FItems.empty();
    case TKind::Object: return true;
  }
  return false;
}

double TScriptValue::AsNumber() const {
  switch (FKind) {
    case TKind::Nil: return 0;
    case TKind::Boolean: return FBool ? 1 : 0;
    case TKind::Number: return FNumber;
    case TKind::Text: {
      if (FText.empty()) return 0;
      char* end = nullptr;
      const double value = std::strtod(FText.c_str(), &end);
      // The number must reach the end of the text: "12" passes, "12x" throws.
      if (end && *end == '\0') return value;
      throw EScriptError("'" + FText + "' is not a valid number");
    }
    default: throw EScriptError("Value is not a number");
  }
}

std::string TScriptValue::AsText() const {
  switch (FKind) {
    case TKind::Nil: return "";
    case TKind::Boolean: return FBool ? "True" : "False";
    case TKind::Number: return ScriptNumberText(FNumber);
    case TKind::Text: return FText;
    case TKind::Array: {
      std::string text;
      for (const TScriptValue& item : FItems) text += (text.empty() ? "" : ", ") + item.AsText();
      return "[" + text + "]";
    }
    case TKind::Object: return FObject->ClassName();
  }
  return "";
}

bool TScriptValue::operator==(const TScriptValue& other) const {
  if (FKind == TKind::Text && other.FKind == TKind::Text) return FText == other.FText;
  // Objects are equal by identity. Any other kind holds a null pointer, so an object never equals
  // nil or a number.
  if (FKind == TKind::Object || other.FKind == TKind::Object) return FObject == other.FObject;
  // Nil equals nothing but nil, although it converts to 0 and "".
  if (FKind == TKind::Nil || other.FKind == TKind::Nil) return FKind == other.FKind;
  // A number is compared in its printed form: 1 equals "1" but not "1.0".
  if (FKind == TKind::Text || other.FKind == TKind::Text) return AsText() == other.AsText();
  if (FKind == TKind::Array || other.FKind == TKind::Array) return FItems == other.FItems;
  return AsNumber() == other.AsNumber();
}
