#pragma once

#include "Framework.DatabaseURI.h"

#include <string>
#include <vector>

namespace Framework {

// The script that creates a back-office database (schema/BackOffice.sql, built in).
const std::string& BackOfficeSchemaScript();

// The statements of a script whose statements end with ";" at the end of a line; comment lines
// ("--") and blank lines are left out.
std::vector<std::string> SplitScript(const std::string& script);

// Creates a new database at the URI and runs the back-office script in it. Throws EDatabaseError
// when the file exists or a statement fails (the file is left for inspection then).
void CreateBackOfficeDatabase(const TDatabaseURI& uri);

}  // namespace Framework
