#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// How the simulated Adaptis terminals read and write frames, written apart from the program's codec
// so that the tests check one against the other: STX, sequence, source, destination, command,
// flags or status, length (big-endian), TLVs, CRC-16/ARC (table-driven here), ETX.
namespace adaptis_sim {

inline std::uint16_t Crc(const std::string& bytes) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
      std::uint16_t c = static_cast<std::uint16_t>(n);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xA001 : 0);
      t[n] = c;
    }
    return t;
  }();
  std::uint16_t crc = 0;
  for (const unsigned char b : bytes) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ b) & 0xFF]);
  return crc;
}

inline std::string Be16(unsigned v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
inline unsigned Be16At(const std::string& s, std::size_t at) {
  return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

using TTlvs = std::vector<std::pair<std::uint16_t, std::string>>;

// One request as the terminal decoded it.
struct TRequest {
  std::string Frame;
  int Sequence = -1;
  int Command = -1;
  int Flags = -1;
  std::map<std::uint16_t, std::string> Tags;
  bool Valid = false;  // addresses, length, CRC and ETX right

  std::string Tag(std::uint16_t tag) const {
    const auto found = Tags.find(tag);
    return found == Tags.end() ? std::string() : found->second;
  }
};

inline TRequest Decode(const std::string& frame) {
  TRequest r;
  r.Frame = frame;
  if (frame.size() < 13) return r;
  r.Sequence = static_cast<unsigned char>(frame[1]);
  r.Command = static_cast<unsigned char>(frame[6]);
  r.Flags = static_cast<unsigned char>(frame[7]);
  const unsigned n = Be16At(frame, 8);
  r.Valid = frame.size() == n + 13u && frame[0] == 0x02 && frame.back() == 0x03 &&
            frame.substr(2, 4) == std::string("\x0C\x01\x0B\x01", 4) &&
            Crc(frame.substr(1, 9 + n)) == Be16At(frame, 10 + n);
  for (std::size_t at = 10; r.Valid && at + 4 <= 10 + n;) {
    const unsigned len = Be16At(frame, at + 2);
    r.Tags[static_cast<std::uint16_t>(Be16At(frame, at))] = frame.substr(at + 4, len);
    at += 4 + len;
  }
  return r;
}

// A terminal frame; the sequence number echoes the request's.
inline std::string Reply(int command, int status, const TTlvs& tlvs = {}, int sequence = 0) {
  std::string data;
  for (const auto& [tag, value] : tlvs) data += Be16(tag) + Be16(static_cast<unsigned>(value.size())) + value;
  std::string body;
  body += static_cast<char>(sequence);
  body += std::string("\x0B\x01\x0C\x01", 4);
  body += static_cast<char>(command);
  body += static_cast<char>(status);
  body += Be16(static_cast<unsigned>(data.size())) + data;
  return "\x02" + body + Be16(Crc(body)) + "\x03";
}

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

inline const std::string Ack = "\x06";
inline const std::string Nak = "\x15";

}  // namespace adaptis_sim
