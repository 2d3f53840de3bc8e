#pragma once

// The records of the e-invoice request portal, as its JSON bodies carry them. The member names
// below are the wire names; the client and the test portal both use these constants.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace MyInvois {

namespace EIVRequestMember {
inline constexpr const char* RequestId = "requestId";
inline constexpr const char* QRLeft = "qrLeft";
inline constexpr const char* QRTop = "qrTop";
inline constexpr const char* QRWidth = "qrWidth";
inline constexpr const char* QRHeight = "qrHeight";
inline constexpr const char* ReceiptPdf = "receiptPdf";
inline constexpr const char* Document = "document";
inline constexpr const char* CreatedAt = "createdAt";
inline constexpr const char* Status = "status";
inline constexpr const char* Code = "code";
inline constexpr const char* Message = "message";
}  // namespace EIVRequestMember

// The body of a new request. Rectangle in whole millimetres from the paper's top-left corner;
// the PDF and the document as Base64 text.
struct TEIVRequestRequest_JSON {
  std::string RequestId;
  std::int32_t QRLeft = 0, QRTop = 0, QRWidth = 0, QRHeight = 0;
  std::string ReceiptPdf;
  std::string Document;

  nlohmann::ordered_json ToJSONObject() const;
};

struct TEIVRequest_NewRequest {
  std::string RequestId;
  static TEIVRequest_NewRequest FromJSON(const std::string& text);
};

// Status: "Valid", "Pending", "Expired" or another text of the portal.
struct TEIVRequest_GetRequest {
  std::string RequestId;
  std::string CreatedAt;
  std::string Status;
  static TEIVRequest_GetRequest FromJSON(const std::string& text);
};

struct TEIVRequest_Error {
  std::string Code;
  std::string Message;
  static TEIVRequest_Error FromJSON(const std::string& text);
  std::string ToJSONString() const;
};

// The answer of a deletion carries nothing the program reads.
struct TEmptyPayload {
  static TEmptyPayload FromJSON(const std::string&) { return {}; }
};

void from_json(const nlohmann::json& json, TEIVRequest_NewRequest& record);
void from_json(const nlohmann::json& json, TEIVRequest_GetRequest& record);
void from_json(const nlohmann::json& json, TEIVRequest_Error& record);
void to_json(nlohmann::ordered_json& json, const TEIVRequest_Error& record);

}  // namespace MyInvois
