/*
 * Turns the portal's JSON text into records, and records into JSON for sending. Each FromJSON goes
 * through Parse, which checks the outer shape and lets the JSON library pick the from_json
 * overload of the record; that overload reads its fields through TextMember. The way out uses
 * ordered_json, so members keep the order in which they are listed here.
 */
#include "EIVRequest.Records.h"

#include <stdexcept>

namespace MyInvois {

namespace {

// A member that is absent or null reads as empty; one of another kind is refused.
std::string TextMember(const nlohmann::json& json, const char* name) {
  // Both {} and {"status": null} give an empty Status, while {"status": 5} throws and names the
  // member.
  auto it = json.find(name);
  if (it == json.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::invalid_argument(std::string("The member \"") + name + "\" is not a text.");
  return it->get<std::string>();
}

template <class TRecord>
TRecord Parse(const std::string& text) {
  // Malformed text throws the library's own parse_error, not invalid_argument, so a caller has two
  // kinds of exception to expect.
  const nlohmann::json json = nlohmann::json::parse(text);
  // Without this check an array such as [] would pass as a record with all fields empty, because
  // find on a non-object returns end().
  if (!json.is_object()) throw std::invalid_argument("The portal's answer is not a JSON object.");
  return json.get<TRecord>();
}

}  // namespace

nlohmann::ordered_json TEIVRequestRequest_JSON::ToJSONObject() const {
  namespace m = EIVRequestMember;
  return nlohmann::ordered_json{{m::RequestId, RequestId}, {m::QRLeft, QRLeft},         {m::QRTop, QRTop},
                                {m::QRWidth, QRWidth},     {m::QRHeight, QRHeight},     {m::ReceiptPdf, ReceiptPdf},
                                {m::Document, Document}};
}

void from_json(const nlohmann::json& json, TEIVRequest_NewRequest& record) {
  record.RequestId = TextMember(json, EIVRequestMember::RequestId);
}

void from_json(const nlohmann::json& json, TEIVRequest_GetRequest& record) {
  record.RequestId = TextMember(json, EIVRequestMember::RequestId);
  record.CreatedAt = TextMember(json, EIVRequestMember::CreatedAt);
  record.Status = TextMember(json, EIVRequestMember::Status);
}

void from_json(const nlohmann::json& json, TEIVRequest_Error& record) {
  record.Code = TextMember(json, EIVRequestMember::Code);
  record.Message = TextMember(json, EIVRequestMember::Message);
}

void to_json(nlohmann::ordered_json& json, const TEIVRequest_Error& record) {
  json = nlohmann::ordered_json{{EIVRequestMember::Code, record.Code}, {EIVRequestMember::Message, record.Message}};
}

TEIVRequest_NewRequest TEIVRequest_NewRequest::FromJSON(const std::string& text) { return Parse<TEIVRequest_NewRequest>(text); }
TEIVRequest_GetRequest TEIVRequest_GetRequest::FromJSON(const std::string& text) { return Parse<TEIVRequest_GetRequest>(text); }
TEIVRequest_Error TEIVRequest_Error::FromJSON(const std::string& text) { return Parse<TEIVRequest_Error>(text); }

std::string TEIVRequest_Error::ToJSONString() const {
  // The conversion runs to_json above. dump then throws if a text is not valid UTF-8.
  nlohmann::ordered_json json = *this;
  return json.dump();
}

}  // namespace MyInvois
