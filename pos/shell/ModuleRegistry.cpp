/*
 * Keeps one factory slot per module window in an array indexed by the enum's integer value;
 * registering overwrites a slot, unregistering empties it, and lookup returns a copy.
 */
#include "ModuleRegistry.h"

#include <array>

namespace {
std::array<TModuleFactory, ModuleFormCount>& Factories() {
  static std::array<TModuleFactory, ModuleFormCount> factories;
  return factories;
}
}  // namespace

const char* ModuleFormCaption(TModuleForm form) {
  // The order must follow TModuleForm: index 7, mfTransaction, gives "Transactions", and indices 2
  // to 6, the five checkout layouts, share one caption.
  static constexpr const char* Captions[ModuleFormCount] = {
      "Staff Login",  "Main Menu",          "Checkout",       "Checkout",    "Checkout",
      "Checkout",     "Checkout",           "Transactions",   "Counter Management",
      "Vendra Posting", "Stock Item",       "User List",      "Promotion",   "Setting",
      "Lock Counter"};
  return Captions[int(form)];
}

void RegisterModuleForm(TModuleForm form, TModuleFactory factory) { Factories()[int(form)] = std::move(factory); }
void UnregisterModuleForm(TModuleForm form) { Factories()[int(form)] = {}; }
TModuleFactory ModuleFactory(TModuleForm form) { return Factories()[int(form)]; }
