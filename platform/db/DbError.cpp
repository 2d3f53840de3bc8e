/*
 * Turns a failed engine status into an EDatabaseError and hands out the process-wide master and
 * utility interfaces. The message comes from the engine's formatter, while the codes and the
 * constraint name are read from the status vector. Util goes through Master, so the private engine
 * folders are set up before either interface is obtained.
 */
#include "DbError.h"

#include "EngineFolders.h"
#include "FbApi.h"

namespace Fb {

namespace {

// Codes whose first string argument is the name of the constraint or index that was broken.
bool NamesConstraint(std::intptr_t code) {
  return code == isc_unique_key_violation || code == isc_no_dup || code == isc_foreign_key ||
         code == isc_check_constraint;
}

// Walks the vector of tag and value pairs; a counted string takes three slots (tag, length,
// pointer), hence the step of 3. A unique key code followed by the string "UQ_X" returns "UQ_X". A
// later engine code outside the list switches the search off again, so strings belonging to other
// messages are passed over.
std::string ConstraintNameOf(const std::intptr_t* v) {
  bool wantName = false;
  while (*v != isc_arg_end) {
    const std::intptr_t kind = v[0];
    if (kind == isc_arg_cstring) {
      if (wantName) return std::string(reinterpret_cast<const char*>(v[2]), std::size_t(v[1]));
      v += 3;
      continue;
    }
    if (kind == isc_arg_gds) wantName = NamesConstraint(v[1]);
    else if (kind == isc_arg_string && wantName) return reinterpret_cast<const char*>(v[1]);
    v += 2;
  }
  return {};
}

}  // namespace

EDatabaseError ToError(const Firebird::IStatus* status) {
  const std::intptr_t* v = const_cast<Firebird::IStatus*>(status)->getErrors();
  char text[2048] = {};
  Util()->formatStatus(text, sizeof text - 1, const_cast<Firebird::IStatus*>(status));
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // A vector that does not start with an engine code yields 0.
  const std::int64_t code = (v[0] == isc_arg_gds) ? v[1] : 0;
  char state[6] = {};
  fb_sqlstate(state, v);
  return EDatabaseError(message.empty() ? "Database error" : message, code, int(isc_sqlcode(v)), state,
                        ConstraintNameOf(v));
}

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = [] {
    UsePrivateEngineFolders();
    return Firebird::fb_get_master_interface();
  }();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

}  // namespace Fb
