#pragma once

#include "Framework.Connection.h"

#include <stdexcept>
#include <string>

namespace Framework {

// The permissions a command can carry, as bits.
enum TRightBit : int {
  rbExecute = 1,
  rbNew = 2,
  rbEdit = 4,
  rbDelete = 8,
  rbProcess = 16,
  rbPrint = 32,
  rbPreview = 64,
  rbExport = 128,
};

// The logged-on user lacks a right; the message is the caller's refusal text.
class EAccessDenied : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TAccessRight {
public:
  // Whether the user holds the permission `bit` (exactly one of TRightBit) on the command: the
  // stored value of SY_USER_ACCESSRIGHT, negated when the command is inverted. No row, or NULL,
  // is no right. Throws std::invalid_argument for another bit.
  static bool HasRight(TDBConnection& connection, const std::string& userCode, const std::string& commandId, int bit);
  // The same for the current session's user (no log-on: no right), negated once more when
  // `negate`. Throws EAccessDenied with `refusal` when the right is missing.
  static void HasRight(const std::string& commandId, int bit, bool negate, const std::string& refusal);
};

}  // namespace Framework
