/*
 * Executes the syntax trees of scripts and report expressions by walking them. TScript::Call and
 * TScriptExpression::Evaluate build a new runner for each run, so step count, call frames and
 * script globals start afresh, while variables kept in the host outlive the run. Statements go
 * through Run and expressions through Eval, and names resolve from the current frame outwards to
 * the host. Host functions receive unevaluated arguments and call back into the same runner for
 * their values. Variables, functions and procedures are looked up by upper-case keys.
 */
#include "Script.h"

#include "ScriptAst.h"

#include <cmath>

using namespace script_detail;

namespace script_detail {

// Runs statements and expressions against one host, counting steps.
class TRunner {
public:
  // The program is null for a single expression, which then sees no script globals or procedures.
  // Program and host are not owned and must outlive the runner.
  TRunner(const TProgram* program, TScriptHost& host, int stepLimit)
      : FProgram(program), FHost(host), FStepLimit(stepLimit) {}

  void CallProcedure(const TProcedure& procedure) {
    // Tested before the frame is pushed, so 64 frames may be open and the call that would add a
    // 65th fails. This bounds how deep script recursion can drive the native stack.
    if (FFrames.size() >= MaxDepth)
      throw EScriptError("Script stopped: calls nested deeper than " + std::to_string(MaxDepth));
    Step();
    std::map<std::string, TScriptValue> frame;
    for (const std::string& local : procedure.Locals) frame[local] = TScriptValue();
    FFrames.push_back(std::move(frame));
    try {
      Run(*procedure.Body);
    } catch (...) {
      // Drops the frame on failure too, so that a host function which catches the error finds its
      // caller's frame on top again.
      FFrames.pop_back();
      throw;
    }
    FFrames.pop_back();
  }

  void Run(const TStmt& stmt) {
    // A block costs a step as well as the statements in it: "begin a; b end" uses three, before
    // any calls inside are counted.
    Step();
    switch (stmt.Kind) {
      case TStmt::TKind::Block:
        for (const auto& child : stmt.Body) Run(*child);
        break;
      case TStmt::TKind::If:
        if (Eval(*stmt.Value).AsBoolean()) {
          // The then branch is null when the source goes straight from then to else, and the
          // second entry exists only if an else was written.
          if (stmt.Body[0]) Run(*stmt.Body[0]);
        } else if (stmt.Body.size() > 1) {
          Run(*stmt.Body[1]);
        }
        break;
      case TStmt::TKind::Call:
        Eval(*stmt.Value);
        break;
      case TStmt::TKind::Assign: {
        // The value comes first, so an error in it leaves the target unassigned.
        TScriptValue value = Eval(*stmt.Value);
        if (stmt.Target->Kind == TExpr::TKind::Member) {
          TScriptValue object = Eval(*stmt.Target->Target);
          ObjectOf(object, *stmt.Target)->SetProperty(stmt.Target->Name, value);
        } else {
          *VariableOf(*stmt.Target) = std::move(value);
        }
        break;
      }
    }
  }

  TScriptValue Eval(const TExpr& expr) {
    switch (expr.Kind) {
      case TExpr::TKind::Literal: return expr.Value;
      case TExpr::TKind::Array: {
        std::vector<TScriptValue> items;
        for (const auto& item : expr.Items) items.push_back(Eval(*item));
        return TScriptValue(std::move(items));
      }
      case TExpr::TKind::Field:
        if (!FHost.FieldReader) Fail(expr, "Unknown name '" + expr.Name + "'");
        return FHost.FieldReader(expr.Name, expr.Field);
      case TExpr::TKind::Name: return EvalName(expr, nullptr);
      case TExpr::TKind::Member: {
        TScriptValue object = Eval(*expr.Target);
        return ObjectOf(object, expr)->GetProperty(expr.Name);
      }
      case TExpr::TKind::Call: {
        const TExpr& callee = *expr.Target;
        // The argument list is passed even when empty, which is how EvalName tells Name() from a
        // bare Name and skips variables for the former.
        if (callee.Kind == TExpr::TKind::Name) return EvalName(callee, &expr.Items);
        if (callee.Kind == TExpr::TKind::Member) {
          TScriptValue object = Eval(*callee.Target);
          // Method arguments are all evaluated here, left to right and before the call, unlike
          // those of host functions.
          std::vector<TScriptValue> args;
          for (const auto& arg : expr.Items) args.push_back(Eval(*arg));
          Step();
          return ObjectOf(object, callee)->CallMethod(callee.Name, args);
        }
        Fail(expr, "This expression cannot be called");
      }
      case TExpr::TKind::Unary: {
        TScriptValue value = Eval(*expr.Target);
        if (expr.Name == "NOT") return TScriptValue(!value.AsBoolean());
        return TScriptValue(-value.AsNumber());
      }
      case TExpr::TKind::Binary: return EvalBinary(expr);
    }
    return TScriptValue();
  }

  static constexpr size_t MaxDepth = 64;

private:
  // Allows exactly FStepLimit steps: with a limit of 3 the fourth throws. Operators and variable
  // reads are free; statements, procedure calls, host functions and object methods count.
  void Step() {
    if (++FSteps > FStepLimit)
      throw EScriptError("Script stopped after " + std::to_string(FStepLimit) + " steps");
  }

  [[noreturn]] static void Fail(const TExpr& expr, const std::string& what) {
    throw EScriptError("Line " + std::to_string(expr.Line) + ": " + what);
  }

  IScriptObject* ObjectOf(const TScriptValue& value, const TExpr& at) {
    if (value.Kind() != TScriptValue::TKind::Object) Fail(at, "'" + at.Name + "' needs an object, the value is nil or no object");
    return value.Object().get();
  }

  // Finds the storage for an assignment: current frame, then declared global, then host variable.
  // Callers' frames are not searched, and an undeclared name fails instead of creating a variable.
  TScriptValue* VariableOf(const TExpr& name) {
    const std::string key = Upper(name.Name);
    if (!FFrames.empty()) {
      auto local = FFrames.back().find(key);
      if (local != FFrames.back().end()) return &local->second;
    }
    if (FProgram)
      for (const std::string& global : FProgram->Globals)
        if (global == key) return &FGlobals[key];
    if (TScriptValue* variable = FHost.FindVariable(key)) return variable;
    Fail(name, "Unknown name '" + name.Name + "'");
  }

  // A name alone or called: variable, host function, procedure of the script.
  TScriptValue EvalName(const TExpr& name, const std::vector<std::unique_ptr<TExpr>>* args) {
    const std::string key = Upper(name.Name);
    static const std::vector<std::unique_ptr<TExpr>> none;
    if (!args) {
      if (!FFrames.empty()) {
        auto local = FFrames.back().find(key);
        if (local != FFrames.back().end()) return local->second;
      }
      if (FProgram)
        for (const std::string& global : FProgram->Globals)
          if (global == key) return FGlobals[key];
      if (const TScriptValue* variable = FHost.FindVariable(key)) return *variable;
    }
    // Procedures are tried last, so a host function hides a script procedure of the same name.
    if (const TScriptFunction* function = FHost.FindFunction(key)) {
      Step();
      // No frame is pushed, so arguments evaluated inside the function still see the caller's
      // locals.
      TScriptArgs callArgs(*this, args ? *args : none);
      return (*function)(callArgs);
    }
    if (FProgram) {
      auto procedure = FProgram->Procedures.find(key);
      if (procedure != FProgram->Procedures.end()) {
        if (args && !args->empty()) Fail(name, "Procedure '" + name.Name + "' takes no arguments");
        CallProcedure(procedure->second);
        return TScriptValue();
      }
    }
    Fail(name, "Unknown name '" + name.Name + "'");
  }

  TScriptValue EvalBinary(const TExpr& expr) {
    const std::string& op = expr.Name;
    if (op == "AND") {
      // The right side is not evaluated when the left one decides, so a condition can guard a call
      // that would fail.
      if (!Eval(*expr.Target).AsBoolean()) return TScriptValue(false);
      return TScriptValue(Eval(*expr.Right).AsBoolean());
    }
    if (op == "OR") {
      if (Eval(*expr.Target).AsBoolean()) return TScriptValue(true);
      return TScriptValue(Eval(*expr.Right).AsBoolean());
    }
    const TScriptValue left = Eval(*expr.Target);
    const TScriptValue right = Eval(*expr.Right);
    // One text operand is enough to make an ordering textual: '10' < '9' is true by character
    // order, while 10 < 9 is false as numbers.
    const bool texts = left.Kind() == TScriptValue::TKind::Text || right.Kind() == TScriptValue::TKind::Text;
    if (op == "=") return TScriptValue(left == right);
    if (op == "<>") return TScriptValue(!(left == right));
    if (op == "<" || op == ">" || op == "<=" || op == ">=") {
      int order;
      if (texts) {
        const int c = left.AsText().compare(right.AsText());
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
      } else {
        const double a = left.AsNumber(), b = right.AsNumber();
        order = a < b ? -1 : a > b ? 1 : 0;
      }
      if (op == "<") return TScriptValue(order < 0);
      if (op == ">") return TScriptValue(order > 0);
      if (op == "<=") return TScriptValue(order <= 0);
      return TScriptValue(order >= 0);
    }
    if (op == "+" && texts) return TScriptValue(left.AsText() + right.AsText());
    const double a = left.AsNumber(), b = right.AsNumber();
    if (op == "+") return TScriptValue(a + b);
    if (op == "-") return TScriptValue(a - b);
    if (op == "*") return TScriptValue(a * b);
    if ((op == "/" || op == "DIV" || op == "MOD") && b == 0) Fail(expr, "Division by zero");
    if (op == "/") return TScriptValue(a / b);
    // Cuts towards zero after dividing: 7.5 div 2 is 3 and -7 div 2 is -3.
    if (op == "DIV") return TScriptValue(std::trunc(a / b));
    return TScriptValue(std::fmod(std::trunc(a), std::trunc(b)));
  }

  const TProgram* FProgram;
  TScriptHost& FHost;
  int FStepLimit;
  int FSteps = 0;
  std::vector<std::map<std::string, TScriptValue>> FFrames;
  std::map<std::string, TScriptValue> FGlobals;
};

}  // namespace script_detail

TScriptValue TScriptArgs::Evaluate(int index) {
  // Indexes count from 0 but the message counts from 1, so a missing index 0 is reported as
  // argument 1.
  if (index < 0 || index >= Count()) throw EScriptError("Argument " + std::to_string(index + 1) + " is missing");
  return FRunner.Eval(*FArgs[index]);
}

void TScriptArgs::Expect(const std::string& function, int count) const {
  if (Count() != count)
    throw EScriptError(function + " takes " + std::to_string(count) + " argument(s), " + std::to_string(Count()) + " given");
}

void TScriptHost::SetVariable(const std::string& name, TScriptValue value) {
  FVariables[Upper(name)] = std::move(value);
}

void TScriptHost::RegisterFunction(const std::string& name, TScriptFunction function) {
  FFunctions[Upper(name)] = std::move(function);
}

const TScriptValue* TScriptHost::FindVariable(const std::string& upperName) const {
  auto found = FVariables.find(upperName);
  return found == FVariables.end() ? nullptr : &found->second;
}

TScriptValue* TScriptHost::FindVariable(const std::string& upperName) {
  auto found = FVariables.find(upperName);
  return found == FVariables.end() ? nullptr : &found->second;
}

const TScriptFunction* TScriptHost::FindFunction(const std::string& upperName) const {
  auto found = FFunctions.find(upperName);
  return found == FFunctions.end() ? nullptr : &found->second;
}

TScript::TScript(const std::string& source) : FProgram(ParseProgram(source)) {}
// Defaulted here, where ScriptAst.h makes TProgram complete, because unique_ptr needs that to
// delete it. A moved-from script holds null and may only be assigned to or destroyed.
TScript::~TScript() = default;
TScript::TScript(TScript&&) noexcept = default;
TScript& TScript::operator=(TScript&&) noexcept = default;

bool TScript::HasProcedure(const std::string& name) const {
  return FProgram->Procedures.count(Upper(name)) > 0;
}

void TScript::Call(const std::string& name, TScriptHost& host, int stepLimit) const {
  auto procedure = FProgram->Procedures.find(Upper(name));
  if (procedure == FProgram->Procedures.end()) throw EScriptError("The script has no procedure '" + name + "'");
  TRunner(FProgram.get(), host, stepLimit).CallProcedure(procedure->second);
}

TScriptExpression::TScriptExpression(const std::string& text) {
  try {
    FExpr = ParseExpression(text);
  } catch (const EScriptError& e) {
    throw EScriptError("Expression [" + text + "]: " + e.what());
  }
}
TScriptExpression::~TScriptExpression() = default;
TScriptExpression::TScriptExpression(TScriptExpression&&) noexcept = default;
TScriptExpression& TScriptExpression::operator=(TScriptExpression&&) noexcept = default;

TScriptValue TScriptExpression::Evaluate(TScriptHost& host, int stepLimit) const {
  return TRunner(nullptr, host, stepLimit).Eval(*FExpr);
}
