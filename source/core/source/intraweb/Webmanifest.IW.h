#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The web app manifest the site offers so that it can be installed. Members are written in the
// order declared here, as the browser's install prompt lists them.
struct TWebmanifest {
  struct TIcon {
    std::string src;
    std::string type;
    std::string sizes;
  };

  std::string name;
  std::vector<TIcon> icons;
  std::string id;
  std::string start_url;
  std::string display;
  std::string description;

  // Members that are absent or null stay empty. Throws std::invalid_argument for text that is not
  // JSON, for something other than an object, and for a member of the wrong type.
  static TWebmanifest FromJSON(const nlohmann::ordered_json& value);
  static TWebmanifest FromJSON(const std::string& text);
  nlohmann::ordered_json ToJSONObject() const;
  // Compact JSON text.
  std::string ToJSONString() const;
};
