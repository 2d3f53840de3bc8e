#pragma once

#include <string>
#include <string_view>

namespace Framework {

// Standard Base64 (RFC 4648) with padding.
std::string Base64Encode(std::string_view bytes);
// Throws std::invalid_argument for text that is not Base64 (white space included).
std::string Base64Decode(std::string_view text);

// Base64url (RFC 4648 section 5) without padding, as browsers' WebAuthn scripts send it. Decoding
// takes the text with or without padding; throws std::invalid_argument for anything else.
std::string Base64UrlEncode(std::string_view bytes);
std::string Base64UrlDecode(std::string_view text);

}  // namespace Framework
