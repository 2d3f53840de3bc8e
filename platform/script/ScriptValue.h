#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A script failed to compile or stopped while running; the message names the place (line) when known.
class EScriptError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TScriptValue;

// An object the host hands to scripts (the report, its datasets). Names arrive as written in the
// script; implementations compare them without regard to ASCII case. Unknown names throw EScriptError.
class IScriptObject {
public:
  virtual ~IScriptObject() = default;
  virtual std::string ClassName() const = 0;
  virtual TScriptValue CallMethod(const std::string& name, const std::vector<TScriptValue>& args) = 0;
  virtual TScriptValue GetProperty(const std::string& name);
  virtual void SetProperty(const std::string& name, const TScriptValue& value);
};

// One value of the script language: nil, Boolean, number, text, array or host object.
class TScriptValue {
public:
  enum class TKind { Nil, Boolean, Number, Text, Array, Object };

  TScriptValue() = default;
  TScriptValue(bool value) : FKind(TKind::Boolean), FBool(value) {}
  TScriptValue(double value) : FKind(TKind::Number), FNumber(value) {}
  TScriptValue(int value) : FKind(TKind::Number), FNumber(value) {}
  TScriptValue(std::string value) : FKind(TKind::Text), FText(std::move(value)) {}
  TScriptValue(const char* value) : FKind(TKind::Text), FText(value) {}
  TScriptValue(std::vector<TScriptValue> items) : FKind(TKind::Array), FItems(std::move(items)) {}
  TScriptValue(std::shared_ptr<IScriptObject> object)
      : FKind(object ? TKind::Object : TKind::Nil), FObject(std::move(object)) {}

  TKind Kind() const { return FKind; }
  bool IsNil() const { return FKind == TKind::Nil; }
  // Conversions as the language makes them: nil is false, 0 and ''; numbers print without a
  // trailing ".0"; a text that is no number converts to a number only by throwing EScriptError.
  bool AsBoolean() const;
  double AsNumber() const;
  std::string AsText() const;
  const std::vector<TScriptValue>& Items() const { return FItems; }
  const std::shared_ptr<IScriptObject>& Object() const { return FObject; }

  bool operator==(const TScriptValue& other) const;

private:
  TKind FKind = TKind::Nil;
  bool FBool = false;
  double FNumber = 0;
  std::string FText;
  std::vector<TScriptValue> FItems;
  std::shared_ptr<IScriptObject> FObject;
};

// Text of a number as scripts and report texts print it: integers without decimals, others with
// up to 15 significant digits.
std::string ScriptNumberText(double value);
