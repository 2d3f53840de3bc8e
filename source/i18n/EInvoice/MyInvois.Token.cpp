/*
 * Turns token text into a checked record and converts between bytes and Base64URL text. FromText
 * takes the part between the first two dots, decodes it, parses it as JSON and copies the claims
 * out, throwing EMyInvoisTokenError at the first one it refuses. The encoder and the decoder share
 * one alphabet table, in which a character's position is its six-bit value.
 */
#include "MyInvois.Token.h"

#include <nlohmann/json.hpp>


namespace MyInvois {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int ValueOf(char c) {
  for (int i = 0; i < 64; ++i)
    if (Alphabet[i] == c) return i;
  return -1;
}

}  // namespace

std::string Base64UrlDecode(const std::string& text) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int value = ValueOf(c);
    if (value < 0) throw EMyInvoisTokenError("The token is not Base64URL text.");
    // Bits pushed out at the top of the unsigned buffer belong to bytes already written. For "-_8"
    // the values 62, 63 and 60 give 0xFB and 0xFF, and the two bits left over are dropped.
    buffer = (buffer << 6) | std::uint32_t(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string Base64UrlEncode(const std::string& bytes) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += Alphabet[(buffer >> bits) & 0x3F];
    }
  }
  // Left-over bits are filled up with zeros on the right: after two bytes four bits remain, so
  // 1111 becomes 111100, which is 60 or '8'.
  if (bits > 0) out += Alphabet[(buffer << (6 - bits)) & 0x3F];
  return out;
}

TMyInvoisToken TMyInvoisToken::FromText(const std::string& token) {
  const std::size_t first = token.find('.');
  // Without a first dot this takes npos as well, so the one check below covers both dots.
  const std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos) throw EMyInvoisTokenError("The access token has not three parts.");
  // The last argument turns parse exceptions off; text that is not JSON then gives a discarded
  // value, which the is_object() check refuses.
  const nlohmann::json payload =
      nlohmann::json::parse(Base64UrlDecode(token.substr(first + 1, second - first - 1)), nullptr, false);
  if (!payload.is_object()) throw EMyInvoisTokenError("The access token's payload is not a JSON object.");
  TMyInvoisToken result;
  if (auto sub = payload.find("sub"); sub != payload.end()) {
    if (!sub->is_string()) throw EMyInvoisTokenError("The access token's \"sub\" is not a text.");
    result.Subject = sub->get<std::string>();
  }
  auto env = payload.find("env");
  if (env == payload.end() || !env->is_string() ||
      (env->get<std::string>() != "sandbox" && env->get<std::string>() != "production"))
    throw EMyInvoisTokenError("The access token names no portal environment.");
  result.Environment = env->get<std::string>();
  if (auto aud = payload.find("aud"); aud != payload.end()) {
    if (!aud->is_array()) throw EMyInvoisTokenError("The access token's \"aud\" is not an array.");
    for (const auto& item : *aud) {
      if (!item.is_string()) throw EMyInvoisTokenError("The access token's \"aud\" holds a value that is not a text.");
      result.Audience.push_back(item.get<std::string>());
    }
  }
  // An "exp" that is not an integer leaves ExpiresAt empty and does not refuse the token.
  if (auto exp = payload.find("exp"); exp != payload.end() && exp->is_number_integer()) result.ExpiresAt = exp->get<std::int64_t>();
  return result;
}

}  // namespace MyInvois
