/*
 * Gathers values through chainable setters and writes them as meta elements. ToString writes all
 * five each time, so a value never set gives an element with empty content, except og:type, which
 * starts as "website".
 */
#include "OpenGraph.IW.h"

#include <WebEscape.h>

TOpenGraph& TOpenGraph::SetDescription(std::string value) {
  FDescription = std::move(value);
  return *this;
}

TOpenGraph& TOpenGraph::SetImage(std::string value) {
  FImage = std::move(value);
  return *this;
}

TOpenGraph& TOpenGraph::SetOGType(std::string value) {
  FOGType = std::move(value);
  return *this;
}

TOpenGraph& TOpenGraph::SetTitle(std::string value) {
  FTitle = std::move(value);
  return *this;
}

TOpenGraph& TOpenGraph::SetURL(std::string value) {
  FURL = std::move(value);
  return *this;
}

std::string TOpenGraph::ToString() const {
  // Only the content is escaped, since the property names are literals from the call below.
  const auto tag = [](const char* property, const std::string& content) {
    return std::string("<meta property=\"") + property + "\" content=\"" + HtmlAttribute(content) + "\"/>";
  };
  return tag("og:title", FTitle) + tag("og:type", FOGType) + tag("og:url", FURL) + tag("og:image", FImage) +
         tag("og:description", FDescription);
}
