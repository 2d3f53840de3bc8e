/*
 * Turns the hexadecimal traffic of a payment terminal into indented JSON for the developer log.
 * The text is cleaned of blanks and quotes, converted to bytes and then taken apart field by
 * field, with requests and replies differing only in how byte 7 is shown. Bad input does not stop
 * the description: it is noted under "error" beside whatever could be read, and no exception
 * leaves DescribeAdaptisFrame short of failing to build its fallback text.
 */
#include "Adaptis.Debug.h"

#include "TerminalText.h"

#include <DeveloperLog.h>
#include <GeneralHelpers.h>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace {

using TJson = nlohmann::ordered_json;

// A plain char may be signed, so bytes from 0x80 up would turn negative when widened without this
// cast.
std::uint8_t At(const std::string& bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }
// The high byte comes first: 0x01 0x2C gives 1 * 256 + 44 = 300. The caller makes sure that at + 1
// is inside the text.
std::size_t Word(const std::string& bytes, std::size_t at) { return (At(bytes, at) << 8) | At(bytes, at + 1); }
std::string ByteHex(const std::string& bytes, std::size_t at) { return HexText(std::string_view(bytes).substr(at, 1)); }

// Ascii decides whether a value is shown as trimmed text or as hexadecimal digits.
struct TTagName {
  std::uint16_t Tag;
  const char* Name;
  bool Ascii;
};

constexpr TTagName TagNames[] = {
    {0xC004, "terminalInvoiceNo", false},   {0xC00B, "retrievalReferenceNo", true},
    {0xC013, "ecrInvoiceNo", true},         {0xC01B, "originalStatusCode", true},
    {0xC01C, "responseText", true},         {0xD004, "notificationCode", false},
    {0xD017, "transactionReferenceNo", true}, {0xD018, "productBrand", true},
    {0xD019, "responseText", true},
};

TJson TagObject(std::uint16_t tag, const std::string& value) {
  TJson object;
  object["tag"] = FormatText("%.4X", tag);
  // A tag missing from the table stays null here and is still listed, named "unknown" with its
  // value in hexadecimal.
  const TTagName* known = nullptr;
  for (const TTagName& name : TagNames)
    if (name.Tag == tag) known = &name;
  object["name"] = known ? known->Name : "unknown";
  object["length"] = value.size();
  object["value"] = known && known->Ascii ? TrimText(value) : HexText(value);
  object["valueHex"] = HexText(value);
  return object;
}

// A frame has a 10-byte header, the data, a 2-byte CRC and a closing byte, which makes 13 bytes
// besides the data. The length of the data stands in bytes 8 and 9. A single byte is an answer
// such as ACK and has none of these fields.
void DescribeFrame(const std::string& bytes, bool input, TJson& out) {
  if (bytes.size() == 1) {
    out["type"] = "control";
    out["control"] = bytes[0] == 0x06 ? "ACK" : bytes[0] == 0x15 ? "NAK" : ByteHex(bytes, 0);
    return;
  }
  if (bytes.size() < 13) {
    out["error"] = "Adaptis frame is too short";
    return;
  }
  out["stx"] = ByteHex(bytes, 0);
  out["sequence"] = At(bytes, 1);
  out["source"] = HexText(std::string_view(bytes).substr(2, 2));
  out["destination"] = HexText(std::string_view(bytes).substr(4, 2));
  out["command"] = ByteHex(bytes, 6);
  if (input) {
    out["control"] = ByteHex(bytes, 7);
    out["ackRequired"] = At(bytes, 7) == 0x10;
  } else {
    out["status"] = ByteHex(bytes, 7);
  }
  const std::size_t length = Word(bytes, 8);
  out["dataLength"] = length;
  // From here on the positions of data, CRC and closing byte rest on this match: with a data
  // length of 6 the frame must have 19 bytes.
  if (bytes.size() != length + 13) {
    out["error"] = FormatText("Frame length mismatch: expected %d, got %d", static_cast<int>(length + 13),
                              static_cast<int>(bytes.size()));
    return;
  }
  TJson tags = TJson::array();
  std::string walkError;
  const std::size_t end = 10 + length;
  for (std::size_t at = 10; at < end;) {
    // Each entry starts with two bytes of tag and two of size. Comparing with the bytes left keeps
    // both reads inside the data.
    if (end - at < 4) {
      walkError = "Truncated TLV header";
      break;
    }
    const auto tag = static_cast<std::uint16_t>(Word(bytes, at));
    const std::size_t size = Word(bytes, at + 2);
    at += 4;
    if (size > end - at) {
      walkError = FormatText("TLV %.4x exceeds the frame", tag);
      break;
    }
    tags.push_back(TagObject(tag, bytes.substr(at, size)));
    at += size;
  }
  out["tags"] = std::move(tags);
  // Entries read before the fault are kept, and the closing fields are still added, as their place
  // depends on the frame length and not on the entries.
  if (!walkError.empty()) out["error"] = walkError;
  out["crc"] = HexText(std::string_view(bytes).substr(end, 2));
  out["etx"] = ByteHex(bytes, bytes.size() - 1);
}

void Log(const char* heading, std::string_view hex, bool input) {
  // Tested first so that no frame is taken apart while the log is off.
  if (!DeveloperLogEnabled()) return;
  DeveloperLog(TLogCategory::Payment, std::string(heading) + "\r\n" + DescribeAdaptisFrame(hex, input));
}

}  // namespace

std::string CleanAdaptisHex(std::string_view text) {
  std::string clean;
  for (const char c : TrimText(text))
    if (c != '\r' && c != '\n' && c != ' ') clean += c;
  // Comes after the blanks are removed, so that the quotes are the outermost characters: "06 15"
  // in quotes becomes 0615.
  if (clean.size() >= 2 && clean.front() == '"' && clean.back() == '"') clean = clean.substr(1, clean.size() - 2);
  return clean;
}

// Joins two digits to a byte, so "1f" gives 1 * 16 + 15 = 31. One character that is not a digit
// rejects the whole text. An odd last digit would be passed over, which is why the caller tests
// for an even length first.
std::optional<std::string> AdaptisHexBytes(std::string_view hex) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>((high << 4) | low);
  }
  return bytes;
}

std::string DescribeAdaptisFrame(std::string_view hex, bool input) {
  try {
    TJson out;
    out[input ? "rawInput" : "rawOutput"] = std::string(hex);
    const std::string clean = CleanAdaptisHex(hex);
    const std::optional<std::string> bytes =
        clean.empty() || clean.size() % 2 != 0 ? std::nullopt : AdaptisHexBytes(clean);
    if (!bytes)
      out["error"] = "Raw data is not valid hexadecimal data";
    else
      DescribeFrame(*bytes, input, out);
    // Text from the terminal may hold any bytes; invalid UTF-8 is shown replaced, never thrown.
    return out.dump(2, ' ', false, TJson::error_handler_t::replace);
  } catch (...) {
    // Written by hand rather than with the JSON library, whose own failure may be the reason for
    // being here.
    return std::string("{\"error\": \"") + (input ? "rawInput" : "rawOutput") + " could not be described\"}";
  }
}

void LogAdaptisRawInput(std::string_view hex) { Log("[Adaptis] Raw input:", hex, true); }
void LogAdaptisRawOutput(std::string_view hex) { Log("[Adaptis] Raw output:", hex, false); }
