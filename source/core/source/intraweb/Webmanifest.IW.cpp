/*
 * Converts a web manifest between JSON and the struct. Text is parsed and then handed to the
 * overload for JSON values, so both inputs pass the same checks. Writing emits empty members too:
 * a manifest read from {} is written with empty texts and an empty icons array.
 */
#include "Webmanifest.IW.h"

#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

// Absent and null both give an empty text, so callers cannot tell them apart; a number throws and
// names the member.
std::string Member(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::invalid_argument(std::string("The manifest member \"") + name + "\" is not text.");
  return it->get<std::string>();
}

}  // namespace

TWebmanifest TWebmanifest::FromJSON(const json& value) {
  if (!value.is_object()) throw std::invalid_argument("A web manifest is a JSON object.");
  TWebmanifest manifest;
  manifest.name = Member(value, "name");
  if (const auto icons = value.find("icons"); icons != value.end() && !icons->is_null()) {
    if (!icons->is_array()) throw std::invalid_argument("The manifest member \"icons\" is not an array.");
    for (const json& icon : *icons) {
      if (!icon.is_object()) throw std::invalid_argument("A manifest icon is not an object.");
      manifest.icons.push_back({Member(icon, "src"), Member(icon, "type"), Member(icon, "sizes")});
    }
  }
  manifest.id = Member(value, "id");
  manifest.start_url = Member(value, "start_url");
  manifest.display = Member(value, "display");
  manifest.description = Member(value, "description");
  return manifest;
}

TWebmanifest TWebmanifest::FromJSON(const std::string& text) {
  json value;
  try {
    value = json::parse(text);
  } catch (const json::parse_error& e) {
    // Rethrown so that callers meet one exception type for bad syntax and bad structure.
    throw std::invalid_argument(std::string("A web manifest is not valid JSON: ") + e.what());
  }
  return FromJSON(value);
}

json TWebmanifest::ToJSONObject() const {
  json icons = json::array();
  // Each inner pair starts with a text, so the library builds an object rather than an array.
  for (const TIcon& icon : this->icons) icons.push_back({{"src", icon.src}, {"type", icon.type}, {"sizes", icon.sizes}});
  return {{"name", name},           {"icons", icons},     {"id", id},
          {"start_url", start_url}, {"display", display}, {"description", description}};
}

std::string TWebmanifest::ToJSONString() const { return ToJSONObject().dump(); }
