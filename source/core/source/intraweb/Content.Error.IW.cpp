#include "Content.Error.IW.h"

#include <nlohmann/json.hpp>

TJsonResponseError::TJsonResponseError(const std::string& message) {
  nlohmann::ordered_json body;
  body["error"]["message"] = message;
  // Replacing invalid UTF-8 keeps a message quoted from outside from making the body unwritable.
  FValue = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
