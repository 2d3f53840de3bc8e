#pragma once

#include <string>
#include <string_view>

// The canonical text form that XML signatures of UBL documents are computed over:
//  - every CR LF becomes LF; text between tags (white space included) is kept as written;
//  - in a start tag the name and each attribute are separated by one space, "=" has no spaces
//    around it and every value is written in double quotes, its characters kept (a '"' inside a
//    value that was single-quoted becomes &quot;);
//  - an empty-element tag becomes a start tag and an end tag; spaces inside end tags go;
//  - attributes are ordered as in Canonical XML 1.0: namespace declarations (the default one
//    first, then by prefix), attributes without namespace by name, then namespaced attributes by
//    namespace URI and local name;
//  - the XML declaration, a document type declaration and white space before the first and after
//    the last top-level tag are dropped; comments and processing instructions stay; CDATA
//    sections become escaped text.
// Unlike W3C Canonical XML it also accepts a sequence of top-level elements and spaces around "/"
// in tags, keeps tabs and entity references in attribute values and text as written, and keeps
// namespace declarations that repeat one in scope.
//
// Throws std::invalid_argument on a tag that does not close.
std::string XML_C14N(std::string_view xml);
