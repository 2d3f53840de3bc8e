#pragma once

#include <string>

// The Open Graph tags of a page head, by which a shared link shows title, picture and text.
class TOpenGraph {
public:
  TOpenGraph& SetDescription(std::string value);
  TOpenGraph& SetImage(std::string value);
  TOpenGraph& SetOGType(std::string value);
  TOpenGraph& SetTitle(std::string value);
  TOpenGraph& SetURL(std::string value);

  // The five meta elements og:title, og:type, og:url, og:image and og:description, each value
  // escaped for an HTML attribute.
  std::string ToString() const;
  operator std::string() const { return ToString(); }

private:
  std::string FDescription;
  std::string FImage;
  std::string FOGType = "website";
  std::string FTitle;
  std::string FURL;
};
