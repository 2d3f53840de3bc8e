#pragma once

#include <Framework.DatabaseURI.h>
#include <WebContent.h>

#include <functional>
#include <stdexcept>
#include <string>

// Hooks the web host fills at start-up (and clears when the web core unloads); each answers for
// the request on whose thread it is called. Unset hooks are empty std::function objects.
extern std::function<Framework::TDatabaseURI()> CurrentURI;  // the current company's database
extern std::function<std::string()> AppFormID;               // registry id of the main page
extern std::function<std::string()> ProductVersion;          // first path segment of client files
extern std::function<std::string()> BasePathWithoutTrailingSlash;

// A programming error of the web core (double registration, arrays of unequal length, a missing
// routine the host must set). The message begins with the unit's name.
class EIWAssertion : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Throws EIWAssertion "<unit>: <message>" when the condition does not hold.
void IWAssert(bool condition, const char* unit, const char* message);

class THttpMethodHelper {
public:
  // "GET", "POST", "PUT", "HEAD", "DELETE", "OPTIONS", "PATCH", "NONE" by ordinal; any other
  // ordinal gives empty text.
  static std::string ToString(int ordinal);
  static std::string ToString(THttpMethod method) { return ToString(static_cast<int>(method)); }
};

class TIWResource {
public:
  // Base path, "/", product version, aPath, "/", aResource: ("/images", "logon.qrcode.svg") gives
  // "<base>/<version>/images/logon.qrcode.svg". aPath begins with "/".
  static std::string GetVersionPath(const std::string& aPath, const std::string& aResource);
};

// Clears the hooks of this unit, as the web core does when it unloads.
void ClearCommonHooks();
