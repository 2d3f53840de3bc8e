/*
 * Defines the hooks through which the web core asks its host for request data, with small helpers
 * for assertions, method names and versioned addresses.
 */
#include "Common.IW.h"

std::function<Framework::TDatabaseURI()> CurrentURI;
std::function<std::string()> AppFormID;
std::function<std::string()> ProductVersion;
std::function<std::string()> BasePathWithoutTrailingSlash;

void IWAssert(bool condition, const char* unit, const char* message) {
  if (!condition) throw EIWAssertion(std::string(unit) + ": " + message);
}

std::string THttpMethodHelper::ToString(int ordinal) {
  // The order must follow the ordinals of THttpMethod, because the position alone selects the
  // name.
  static const char* const Names[] = {"GET", "POST", "PUT", "HEAD", "DELETE", "OPTIONS", "PATCH", "NONE"};
  if (ordinal < 0 || ordinal >= int(std::size(Names))) return {};
  return Names[ordinal];
}

std::string TIWResource::GetVersionPath(const std::string& aPath, const std::string& aResource) {
  // Both hooks must be set: calling an empty std::function throws std::bad_function_call.
  return BasePathWithoutTrailingSlash() + "/" + ProductVersion() + aPath + "/" + aResource;
}

void ClearCommonHooks() {
  CurrentURI = nullptr;
  AppFormID = nullptr;
  ProductVersion = nullptr;
  BasePathWithoutTrailingSlash = nullptr;
}
