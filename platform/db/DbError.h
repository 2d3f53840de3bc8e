#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Every failure of the database layer: engine errors carry the engine's own message, its error code
// (the ISC/gds number), the SQL code and SQLSTATE, and for a broken key or check rule the name of the
// constraint or unique index ("UQ_SALES_DOCNO"). Errors of the layer itself (wrong thread, unknown
// parameter, unreadable field) have EngineCode() 0.
class EDatabaseError : public std::runtime_error {
public:
  explicit EDatabaseError(const std::string& message, std::int64_t engineCode = 0, int sqlCode = 0,
                          std::string sqlState = {}, std::string constraintName = {})
      : std::runtime_error(message), FEngineCode(engineCode), FSqlCode(sqlCode),
        FSqlState(std::move(sqlState)), FConstraintName(std::move(constraintName)) {}

  std::int64_t EngineCode() const { return FEngineCode; }
  int SqlCode() const { return FSqlCode; }
  const std::string& SqlState() const { return FSqlState; }
  // Empty unless the engine named a constraint or unique index.
  const std::string& ConstraintName() const { return FConstraintName; }

private:
  std::int64_t FEngineCode;
  int FSqlCode;
  std::string FSqlState;
  std::string FConstraintName;
};
