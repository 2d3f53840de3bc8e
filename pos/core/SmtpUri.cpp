#include "SmtpUri.h"

#include "GeneralHelpers.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= in.size() || std::from_chars(in.data() + i + 1, in.data() + i + 3, value, 16).ptr != in.data() + i + 3)
      return false;
    out += char(value);
    i += 2;
  }
  return true;
}

std::string PercentEncode(std::string_view in) {
  std::string out;
  for (const unsigned char c : in) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

void TSMTP_URI::Clear() { *this = TSMTP_URI{}; }

bool TSMTP_URI::Decode(std::string_view text) {
  Clear();
  const std::string uri = TrimText(text);
  std::string_view rest = uri;
  TSMTP_URI value;
  if (rest.starts_with("smtps://")) {
    value.UseTLS = 1;
    value.Port = 465;
    rest.remove_prefix(8);
  } else if (rest.starts_with("smtp://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  std::string_view query;
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = rest.substr(0, at);
    const size_t colon = user.find(':');
    if (!PercentDecode(user.substr(0, colon), value.UserName)) return false;
    if (colon != std::string_view::npos && !PercentDecode(user.substr(colon + 1), value.Password)) return false;
    rest = rest.substr(at + 1);
  }
  if (const size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = rest.substr(colon + 1);
    if (std::from_chars(port.data(), port.data() + port.size(), value.Port).ptr != port.data() + port.size() ||
        value.Port <= 0 || value.Port > 65535)
      return false;
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) return false;
  value.Host = rest;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("from=") && !PercentDecode(pair.substr(5), value.Sender)) return false;
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
  }
  *this = std::move(value);
  return true;
}

std::string TSMTP_URI::Encode() const {
  std::string uri = UseTLS > 0 ? "smtps://" : "smtp://";
  if (!UserName.empty() || !Password.empty())
    uri += PercentEncode(UserName) + (Password.empty() ? "" : ":" + PercentEncode(Password)) + "@";
  uri += Host + ":" + std::to_string(Port);
  if (!Sender.empty()) uri += "?from=" + PercentEncode(Sender);
  return uri;
}
