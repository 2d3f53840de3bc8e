#pragma once

#include "ScriptValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace script_detail {
struct TProgram;
struct TExpr;
class TRunner;
}  // namespace script_detail

// The arguments of one call of a host function. Each argument is evaluated when the function asks
// for it, so IIF evaluates only the branch it takes and an aggregate can evaluate its argument once
// per row. Evaluate runs the argument again on every call.
class TScriptArgs {
public:
  int Count() const { return int(FArgs.size()); }
  TScriptValue Evaluate(int index);
  // Throws EScriptError naming the function when the count is not the expected one.
  void Expect(const std::string& function, int count) const;

private:
  friend class script_detail::TRunner;
  TScriptArgs(script_detail::TRunner& runner, const std::vector<std::unique_ptr<script_detail::TExpr>>& args)
      : FRunner(runner), FArgs(args) {}
  script_detail::TRunner& FRunner;
  const std::vector<std::unique_ptr<script_detail::TExpr>>& FArgs;
};

using TScriptFunction = std::function<TScriptValue(TScriptArgs& args)>;

// Everything a script may reach: the variables and functions registered here, dataset fields
// through FieldReader, and nothing else (no files, processes or network). Names compare without
// regard to ASCII case.
class TScriptHost {
public:
  void SetVariable(const std::string& name, TScriptValue value);
  void RegisterFunction(const std::string& name, TScriptFunction function);
  // Reads <Dataset."Field"> and Dataset."Field"; unset, such a reference is an unknown name.
  std::function<TScriptValue(const std::string& dataset, const std::string& field)> FieldReader;

  const TScriptValue* FindVariable(const std::string& upperName) const;
  TScriptValue* FindVariable(const std::string& upperName);
  const TScriptFunction* FindFunction(const std::string& upperName) const;

private:
  std::map<std::string, TScriptValue> FVariables;
  std::map<std::string, TScriptFunction> FFunctions;
};

// A compiled template script. The language: global "var" declarations, procedures without
// parameters ("procedure Setup; var x: string; begin ... end;"), an optional main block
// ("begin ... end."), assignment, calls (chained: a.b(1).c), string, number, Boolean and array
// literals, nil, if/then/else, begin/end blocks, the operators = <> < > <= >= + - * / div mod and
// or not, and comments { }, (* *) and //. Types in declarations are read and ignored.
class TScript {
public:
  // An empty or blank source gives a script without procedures. Throws EScriptError with the line.
  explicit TScript(const std::string& source);
  ~TScript();
  TScript(TScript&&) noexcept;
  TScript& operator=(TScript&&) noexcept;

  bool HasProcedure(const std::string& name) const;
  // Runs one procedure. A run that executes more than stepLimit statements and calls (an endless
  // recursion, say) stops with EScriptError "Script stopped after N steps"; errors of host
  // functions pass through with their own message.
  void Call(const std::string& name, TScriptHost& host, int stepLimit = DefaultStepLimit) const;

  static constexpr int DefaultStepLimit = 100000;

private:
  std::unique_ptr<script_detail::TProgram> FProgram;
};

// One expression of a report text ("[...]"), in the script's expression language.
class TScriptExpression {
public:
  // Throws EScriptError quoting the text.
  explicit TScriptExpression(const std::string& text);
  ~TScriptExpression();
  TScriptExpression(TScriptExpression&&) noexcept;
  TScriptExpression& operator=(TScriptExpression&&) noexcept;

  TScriptValue Evaluate(TScriptHost& host, int stepLimit = TScript::DefaultStepLimit) const;

private:
  std::unique_ptr<script_detail::TExpr> FExpr;
};
