/*
 * Checks the Adaptis wire format without a terminal: checksum, framing, amounts, the endpoint made
 * from the settings, and the decoding of replies. Expected values come from fixed byte strings,
 * from an independent Python checksum library and from the simulator's own frame helpers. The
 * malformed replies start from good frames and are damaged at chosen offsets, so the tests rest on
 * one layout: ten bytes of header, the data, two checksum bytes and a closing ETX.
 */
#include "AdaptisProtocol.h"
#include "AdaptisTerminalService.h"

#include "AdaptisSimFrames.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace {

using namespace std::string_literals;
using adaptis_sim::Reply;

// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, at which a
// plain string literal would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

// Four lower-case digits with leading zeros, as in the parser's error texts: 0x1A gives "001a".
std::string FormatCrc(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%.4x", value);
  return text;
}

TEST(AdaptisProtocol, CrcHasTheArcCheckValueAndAgreesWithCrcmodOverGeneratedFrames) {
  EXPECT_EQ(AdaptisCrc16("123456789"), 0xBB3D);

  // A fixed seed generates the same 40 frames in each run, so a mismatch can be repeated.
  std::mt19937 random(42);
  std::vector<std::string> frames;
  std::string lines;
  for (int i = 0; i < 40; ++i) {
    std::string data;
    // Lengths run from 0 to 89, so a frame without data is possible too.
    for (int n = static_cast<int>(random() % 90); n > 0; --n) data += static_cast<char>(random() % 256);
    frames.push_back(BuildAdaptisFrame(static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>(random() % 256),
                                       data, i % 2 == 0));
    // The checksum covers the bytes from the sequence number to the end of the data. Dropping STX
    // in front and checksum and ETX behind removes four bytes, so an empty 13-byte frame leaves 9.
    lines += adaptis_sim::Hex(frames.back().substr(1, frames.back().size() - 4)) + "\n";
  }
  const TTempFolder folder("adaptis-crc");
  // The temporary stream is closed at the end of this statement; otherwise Python could read an
  // incomplete file.
  std::ofstream(folder.File("frames.txt")) << lines;
  // Debian's own interpreter, which has python3-crcmod.
  const std::string crcmod = ShellOutput(
      "/usr/bin/python3 -c \"import sys, crcmod.predefined as p; f = p.mkCrcFun('crc-16'); "
      "[print('%04X' % f(bytes.fromhex(l.strip()))) for l in open(sys.argv[1])]\" " +
      ShellQuote(folder.File("frames.txt")));
  std::string ours;
  // The checksum sits just before ETX, high byte first, which matches the order of the digits
  // Python prints.
  for (const std::string& frame : frames) ours += adaptis_sim::Hex(frame.substr(frame.size() - 3, 2)) + "\n";
  ASSERT_FALSE(crcmod.empty()) << "python3-crcmod is missing";
  EXPECT_EQ(ours, crcmod);
}

TEST(AdaptisProtocol, EchoRequestIsFramedByteForByte) {
  // The two frames differ in the acknowledgement flag, 10 against 00, and therefore in the
  // checksum, AF11 against 6A10. Both have the minimum size of 13 bytes.
  EXPECT_EQ(BuildAdaptisFrame(0, adaptis::Echo, {}, true),
            Bytes({0x02, 0x00, 0x0C, 0x01, 0x0B, 0x01, 0xC3, 0x10, 0x00, 0x00, 0xAF, 0x11, 0x03}));
  EXPECT_EQ(adaptis_sim::Hex(BuildAdaptisFrame(0, adaptis::Echo, {}, false)), "02000C010B01C30000006A1003");
}

TEST(AdaptisProtocol, AmountsArePackedBcdCentsWithinTheirRange) {
  struct TCase {
    const char* Amount;
    std::string Want;
  };
  // The amount becomes cents in twelve digits: 12.34 gives 1234 with eight zeros in front. Half a
  // cent goes to the even neighbour, so 0.005 becomes 0 and 0.015 becomes 2. The last row is the
  // largest amount that fits.
  const TCase cases[] = {
      {"0.00", "000000000000"},         {"12.34", "000000001234"}, {"0.005", "000000000000"},
      {"0.015", "000000000002"},        {"9999999999.99", "999999999999"},
  };
  for (const TCase& c : cases) EXPECT_EQ(adaptis_sim::Hex(AdaptisAmount(Currency::Parse(c.Amount))), c.Want) << c.Amount;
  // The inner catch checks the text and throws again, because EXPECT_THROW sees only the type.
  for (const char* bad : {"-0.01", "10000000000.00"})
    EXPECT_THROW(
        {
          try {
            AdaptisAmount(Currency::Parse(bad));
          } catch (const EAdaptisProtocolError& e) {
            EXPECT_STREQ(e.what(), "Amount is out of the Adaptis supported range.");
            throw;
          }
        },
        EAdaptisProtocolError)
        << bad;
  // Lengths are sent in two bytes, so 65535 is the longest data and one byte more must raise
  // instead of wrapping to 0.
  EXPECT_THROW(AdaptisTlv(adaptis::TagECRInvoiceNo, std::string(65536, 'x')), EAdaptisProtocolError);
  EXPECT_THROW(BuildAdaptisFrame(0, adaptis::Sale, std::string(65536, 'x'), true), EAdaptisProtocolError);
  EXPECT_NO_THROW(BuildAdaptisFrame(0, adaptis::Sale, std::string(65535, 'x'), true));
}

TEST(AdaptisProtocol, EndpointsFromTheSettings) {
  struct TCase {
    const char* Name;
    const char* UseTcp;
    const char* Ip;
    const char* Port;
    const char* Want;
  };
  // A port or scheme typed with the address is dropped and 33898 is used, while a bare IPv6
  // address gains brackets. Without TCP the address is ignored: a number becomes a COM name, a
  // path stays as it is, and 0 counts as no port.
  const TCase cases[] = {
      {"IPv4 with a port suffix", "True", " 192.168.1.20:8080 ", "", "http://192.168.1.20:33898"},
      {"bare IPv6", "TRUE", "fe80::1", "", "http://[fe80::1]:33898"},
      {"IPv6 in brackets with a port", "true", "[fe80::2]:9000", "", "http://[fe80::2]:33898"},
      {"tcp scheme", "True", "TCP://10.0.0.7", "", "http://10.0.0.7:33898"},
      {"http scheme and a host name", "True", "http://terminal.local:1", "", "http://terminal.local:33898"},
      {"no address", "True", "  ", "3", ""},
      {"port number", "False", "10.0.0.7", "3", "COM3"},
      {"COM name in lower case", "", "", "com12", "COM12"},
      {"device path", "no", "", "/dev/ttyACM0", "/dev/ttyACM0"},
      {"port 0", "", "", "0", ""},
      {"no port", "", "", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::map<std::string, std::string> settings{{"adaptis.useTCP", c.UseTcp}, {"adaptis.ip", c.Ip},
                                                      {"adaptis.port", c.Port}};
    // The lookup uses at(), so asking for a setting other than these three would throw and fail
    // the test.
    TAdaptisTerminalService service([settings](const std::string& key) { return settings.at(key); }, [] { return 7; });
    EXPECT_EQ(service.AdaptisEndpoint(), c.Want);
  }
}

TEST(AdaptisProtocol, RepliesDecodeIntoTheResult) {
  const std::string frame =
      Reply(0xA1, 0x00,
            {{adaptis::TagNotificationCode, "\x00\x07"s}, {adaptis::TagResponseText, " APPROVED "},
             {adaptis::TagTerminalInvoiceNo, "\x00\x12\x34"s}, {adaptis::TagRetrievalReferenceNo, "RRN1 "},
             {adaptis::TagECRInvoiceNo, "INV-1"}, {adaptis::TagOriginalStatusCode, "00"},
             {adaptis::TagTransactionReferenceNo, "TX9"}, {adaptis::TagProductBrand, "VISA"}, {0xC0FF, "skip"}});
  TAdaptisTerminalResult r;
  std::string error;
  ASSERT_TRUE(ParseAdaptisResponse(frame, r, error)) << error;
  EXPECT_EQ(r.CommandId, "A1");
  EXPECT_EQ(r.StatusCode, "00");
  // Header, checksum and ETX make up the 13 bytes that are not data.
  EXPECT_EQ(r.MessageDataLength, static_cast<int>(frame.size()) - 13);
  EXPECT_EQ(r.NotificationCode, "0007");
  EXPECT_EQ(r.ResponseText, "APPROVED");  // the later text tag wins over the notification's
  // Packed digits keep their leading zeros: 00 12 34 is read as "001234", not as a number.
  EXPECT_EQ(r.TerminalInvoiceNo, "001234");
  EXPECT_EQ(r.RetrievalReferenceNo, "RRN1");
  EXPECT_EQ(r.ECRInvoiceNo, "INV-1");
  EXPECT_EQ(r.TransactionReferenceNo, "TX9");
  EXPECT_EQ(r.ProductBrand, "VISA");
  EXPECT_EQ(r.RawOutput, adaptis_sim::Hex(frame));
  EXPECT_TRUE(r.HasCompletedTransaction());

  struct TText {
    std::string Frame;
    const char* Want;
  };
  // Without a text tag the text comes from the notification code or the status. Codes without a
  // known text are quoted in a general sentence, as with 0015 and 51.
  const TText texts[] = {
      {Reply(0xC2, 0x00, {{adaptis::TagNotificationCode, "\x00\x14"s}}), "Please Scan Your Code"},
      {Reply(0xC2, 0x00, {{adaptis::TagNotificationCode, "\x00\x15"s}}), "Adaptis terminal notification 0015"},
      {Reply(0xA1, 0xEA), "Transaction pending"},
      {Reply(0xA1, 0xD5), "Required tag is missing"},
      {Reply(0xA1, 0x51), "Adaptis terminal returned status 51"},
  };
  for (const TText& t : texts) {
    // The result still holds the values of the previous reply, so this also shows that parsing
    // replaces the old text.
    ASSERT_TRUE(ParseAdaptisResponse(t.Frame, r, error)) << error;
    EXPECT_EQ(r.ResponseText, t.Want);
  }
}

TEST(AdaptisProtocol, MalformedRepliesAreRefusedWithTheirReason) {
  const std::string good = Reply(0xA1, 0x00, {{adaptis::TagECRInvoiceNo, "AB"}});
  std::string badCrc = good;
  // Changes the low checksum byte, the last one before ETX, and leaves the data intact.
  badCrc[badCrc.size() - 2] ^= 0x01;
  std::string shortTlv = Reply(0xA1, 0x00, {{adaptis::TagECRInvoiceNo, "AB"}});
  shortTlv[13] = 0x0A;  // the TLV claims 10 bytes of value
  const std::string body = shortTlv.substr(1, shortTlv.size() - 4);
  // The checksum is made right again for the changed length, so that the TLV is the only fault
  // left.
  shortTlv.replace(shortTlv.size() - 3, 2, adaptis_sim::Be16(adaptis_sim::Crc(body)));
  std::string header = Reply(0xA1, 0x00);
  // Adds a tag and just one of its two length bytes. The data length becomes 3, and the checksum
  // then covers 9 header bytes and these 3, hence the 12 below.
  header.insert(10, "\xC0\x13\x00"s);
  header[9] = 3;
  header.replace(header.size() - 3, 2, adaptis_sim::Be16(adaptis_sim::Crc(header.substr(1, 12))));
  std::string wrongLength = good;
  // Claims 9 bytes of data, so 22 are expected in all, while the frame has 19.
  wrongLength[9] = 9;
  struct TCase {
    const char* Name;
    std::string Frame;
    std::string Want;
  };
  const TCase cases[] = {
      {"12 bytes", good.substr(0, 12), "Adaptis response frame is too short."},
      {"no STX", "\x01" + good.substr(1), "Invalid Adaptis response boundary."},
      {"no ETX", good.substr(0, good.size() - 1) + "\x04", "Invalid Adaptis response boundary."},
      {"from the point of sale", BuildAdaptisFrame(0, 0xA1, {}, false), "Adaptis response has an invalid source or destination."},
      {"length", wrongLength, "Invalid Adaptis response length: expected 22, got 19."},
      {"CRC", badCrc,
       "Invalid Adaptis CRC: expected " +
           FormatCrc(adaptis_sim::Crc(good.substr(1, good.size() - 4))) + ", got " +
           FormatCrc(adaptis_sim::Be16At(badCrc, badCrc.size() - 3)) + "."},
      {"TLV header", header, "Truncated Adaptis TLV header."},
      {"TLV value", shortTlv, "Adaptis TLV c013 exceeds the response."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAdaptisTerminalResult r;
    std::string error;
    EXPECT_FALSE(ParseAdaptisResponse(c.Frame, r, error));
    EXPECT_EQ(error, c.Want);
    // The raw bytes are kept for a refused reply too, so a caller can still log them.
    EXPECT_EQ(r.RawOutput, adaptis_sim::Hex(c.Frame));
  }
}

}  // namespace
