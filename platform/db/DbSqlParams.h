#pragma once

#include <string>
#include <string_view>
#include <vector>

// SQL text with named parameters ":NAME" turned into the engine's positional "?" markers.
// A name is a letter or "_" followed by letters, digits, "_" or "$"; it may repeat, and names are
// compared without regard to letter case (they are kept upper-cased). A colon inside '...' string
// literals, "..." quoted identifiers, -- line comments and /* */ comments is left alone.
struct TParsedSql {
  std::string Sql;                 // the text with each parameter replaced by "?"
  std::vector<std::string> Names;  // the parameter of each "?", in order (repeats included)
};

TParsedSql ParseNamedParams(std::string_view sql);

// A name as a quoted SQL identifier: in double quotes, each double quote doubled, so the engine takes
// it exactly as it stands (letter case included).
std::string QuotedIdentifier(std::string_view name);
