#pragma once

// The syntax tree of scripts; private to the interpreter.
#include "ScriptValue.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace script_detail {

struct TExpr {
  enum class TKind { Literal, Array, Name, Field, Member, Call, Unary, Binary };
  TKind Kind;
  int Line = 0;
  TScriptValue Value;             // Literal
  std::string Name;               // Name, Member: as written; Field: dataset; operators
  std::string Field;              // Field
  std::unique_ptr<TExpr> Target;  // Member: object; Call: callee; Unary: operand; Binary: left
  std::unique_ptr<TExpr> Right;   // Binary
  std::vector<std::unique_ptr<TExpr>> Items;  // Array items, Call arguments
};

struct TStmt {
  enum class TKind { Assign, Call, If, Block };
  TKind Kind;
  int Line = 0;
  std::unique_ptr<TExpr> Target;  // Assign: name or member
  std::unique_ptr<TExpr> Value;   // Assign: value; Call: the call; If: condition
  std::vector<std::unique_ptr<TStmt>> Body;  // Block; If: [then, else]
};

struct TProcedure {
  std::string Name;
  std::vector<std::string> Locals;  // upper case
  std::unique_ptr<TStmt> Body;
};

struct TProgram {
  std::vector<std::string> Globals;                 // upper case
  std::map<std::string, TProcedure> Procedures;     // by upper-case name
  std::unique_ptr<TStmt> Main;
};

std::string Upper(std::string text);
std::unique_ptr<TProgram> ParseProgram(const std::string& source);
std::unique_ptr<TExpr> ParseExpression(const std::string& text);

}  // namespace script_detail
