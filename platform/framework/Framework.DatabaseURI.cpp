/*
 * Converts between the URI text of a database location, its parts and the platform's connection
 * parameters. Parse cuts the text at its separators first and decodes each part afterwards, so an
 * escaped '@' in a user name stays data; ToString encodes the parts again. Whether a host is
 * present selects server or embedded access. ToParams copies the password as it stands, which is
 * empty straight after Parse.
 */
#include "Framework.DatabaseURI.h"

#include <charconv>
#include <stdexcept>

namespace Framework {
namespace {

constexpr std::string_view Scheme = "firebird://";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must be present: in "%20" the last index, 2, is below the size 3 and the
      // result is 2 * 16 + 0 = 32, while "%2" is refused.
      const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) throw std::invalid_argument("Malformed escape in database URI");
      out += char(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Encode(std::string_view text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Unsigned, so that a byte such as 0xC3 gives "%C3"; a negative char would index Hex before
    // its start.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || ch == '%' || ch == '?' || ch == '#' || ch == '@') {
      out += '%';
      out += Hex[c >> 4];
      out += Hex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

TDatabaseURI TDatabaseURI::Parse(std::string_view text) {
  if (!text.starts_with(Scheme)) throw std::invalid_argument("A database URI begins with firebird://");
  text.remove_prefix(Scheme.size());
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) throw std::invalid_argument("Database URI without a path");
  std::string_view authority = text.substr(0, slash);
  TDatabaseURI uri;
  uri.Path = Decode(text.substr(slash));
  if (uri.Path.size() < 2) throw std::invalid_argument("Database URI without a path");
  // Without an '@' the default user name stays.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    uri.UserName = Decode(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The number must take up the whole text: "3050x" stops early, and an empty port fails to
    // convert.
    if (error != std::errc() || end != port.data() + port.size() || value <= 0 || value > 65535)
      throw std::invalid_argument("Malformed port in database URI");
    uri.Port = value;
    authority = authority.substr(0, colon);
  }
  uri.Host = Decode(authority);
  uri.ConnectionType = uri.Host.empty() ? ctEmbedded : ctServer;
  return uri;
}

std::string TDatabaseURI::ToString() const {
  std::string text(Scheme);
  if (ConnectionType == ctServer) {
    text += Encode(UserName) + "@" + Encode(Host);
    // Port 0 means that none was given.
    if (Port) text += ":" + std::to_string(Port);
  }
  // Path brings its own leading slash, which ends the host part.
  return text + Encode(Path);
}

TDbConnectionParams TDatabaseURI::ToParams() const {
  TDbConnectionParams params;
  params.ConnectionType = ConnectionType;
  params.Host = Host;
  params.Port = Port;
  params.Database = Path;
  params.UserName = UserName;
  params.Password = Password;
  return params;
}

}  // namespace Framework
