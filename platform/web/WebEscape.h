#pragma once

#include <string>
#include <string_view>

// Escaping for the contexts into which the server writes outside text when it assembles pages and
// scripts. Input is UTF-8; bytes that are not valid UTF-8 pass through the HTML functions as they
// stand and are written as \u escapes of their byte value in script literals.

// A JavaScript string literal in double quotes, safe inside a <script> element and an HTML
// attribute: quotes, backslash, control characters, "<", ">", "&", "'" and the line separators
// U+2028 and U+2029 are written as escapes.
std::string ScriptString(std::string_view text);

// Text content of an HTML element: "&", "<", ">" as character references.
std::string HtmlText(std::string_view text);

// A value inside a quoted HTML attribute: as HtmlText plus both quote characters.
std::string HtmlAttribute(std::string_view text);

// One URL component (path segment, query name or value): every byte except the unreserved
// characters A-Z a-z 0-9 "-" "." "_" "~" percent-encoded in upper-case hex.
std::string UrlComponent(std::string_view text);
