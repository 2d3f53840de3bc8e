/*
 * Checks the encoding and decoding of Fiuu terminal messages as plain strings, without a terminal.
 * A frame is STX, a two-byte BCD length, the payload, ETX and a one-byte LRC; the payload is a
 * header followed by fields that each end in FS. The helpers build correct frames from these
 * parts, so a test can break one thing at a time and know which check should answer. Amounts,
 * transaction ids, response texts and port names are covered as well.
 */
#include "FiuuProtocol.h"
#include "TerminalText.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// A reply frame around `payload`, with its length and LRC right.
std::string FrameOf(const std::string& payload) {
  // The length counts the payload alone, while the LRC also covers the length and ETX. STX is
  // therefore added only after the LRC input is complete, and a frame is 5 bytes longer than its
  // payload.
  std::string body = EncodeFiuuBcd(static_cast<int>(payload.size())) + payload + fiuu::ETX;
  return fiuu::STX + body + static_cast<char>(FiuuLrc(body));
}

std::string Header(const std::string& code, const std::string& response) {
  return "600000000010" + code + response + "0" + fiuu::FS;
}

std::string Field(const std::string& type, const std::string& value) {
  // The length leaves out the separator: "OK" under "02" takes 2 + 2 + 2 + 1 = 7 bytes.
  return type + EncodeFiuuBcd(static_cast<int>(value.size())) + value + fiuu::FS;
}

std::string ParseError(const std::string& frame) {
  TFiuuTerminalResult result;
  try {
    ParseFiuuResponse(frame, result);
  } catch (const std::exception& e) {
    return e.what();
  }
  // Differs from every expected message, so a malformed frame that is accepted fails the
  // comparison.
  return "(parsed)";
}

TEST(FiuuCodec, BcdRoundTripsAndRefusesWhatItCannotHold) {
  // Four digits fill two bytes, so 123 becomes 01 23. The s suffix keeps zero bytes, which would
  // otherwise end the string early.
  EXPECT_EQ(EncodeFiuuBcd(123), "\x01\x23"s);
  EXPECT_EQ(EncodeFiuuBcd(0), "\x00\x00"s);
  EXPECT_EQ(EncodeFiuuBcd(9999), "\x99\x99"s);
  for (const int n : {0, 7, 18, 123, 9999}) EXPECT_EQ(DecodeFiuuBcd(EncodeFiuuBcd(n)), n);
  // The inner handler checks the text and throws again, so that the outer check still sees the
  // exception type.
  EXPECT_THROW(
      try { EncodeFiuuBcd(10000); } catch (const EFiuuProtocolError& e) {
        EXPECT_STREQ(e.what(), "BCD length out of range: 10000");
        throw;
      },
      EFiuuProtocolError);
  EXPECT_THROW(EncodeFiuuBcd(-1), EFiuuProtocolError);
  // Too few bytes is a protocol error, whereas a half-byte above 9, such as the A in 2A, is a
  // conversion error.
  EXPECT_THROW(DecodeFiuuBcd("\x01"), EFiuuProtocolError);
  EXPECT_THROW(DecodeFiuuBcd("\x01\x2A"), EConvertError);
  EXPECT_THROW(DecodeFiuuBcd("\xA1\x00"s), EConvertError);
}

TEST(FiuuCodec, AmountsAreCentsTiesToEvenInTwelveDigits) {
  // Raw units are ten-thousandths, so 100 of them make a cent: 1250 is 12.5 cents and goes to the
  // even 12, 1350 is 13.5 and goes to 14, and 1251 is past the tie and goes to 13.
  EXPECT_EQ(FiuuAmount(Currency::FromRaw(1000)), "000000000010");    // 0.10
  EXPECT_EQ(FiuuAmount(Currency::FromRaw(1250)), "000000000012");    // 0.125, tie to even
  EXPECT_EQ(FiuuAmount(Currency::FromRaw(1350)), "000000000014");    // 0.135, tie to even
  EXPECT_EQ(FiuuAmount(Currency::FromRaw(1251)), "000000000013");
  EXPECT_EQ(FiuuAmount(Currency(12) + Currency::FromRaw(5000)), "000000001250");
  EXPECT_EQ(FiuuAmount(Currency(0)), "000000000000");
  // Raw -60 is -0.6 cents, which must be refused and not rounded into range. Ten billion is
  // 1,000,000,000,000 cents, one digit too many for the field.
  for (const Currency bad : {Currency::FromRaw(-100), Currency::FromRaw(-60), Currency::FromInt64(10000000000LL)}) {
    try {
      FiuuAmount(bad);
      ADD_FAILURE() << "accepted " << bad.Raw();
    } catch (const EFiuuProtocolError& e) {
      EXPECT_STREQ(e.what(), "Amount is out of supported range.");
    }
  }
}

TEST(FiuuCodec, TransactionIdsAreTheLocalTimeAndTheTerminalKey) {
  const std::string id = FiuuNewTransactionId(7);
  ASSERT_EQ(id.size(), 20u);
  // The first 17 digits are the time and the last three the terminal key padded with zeros, so key
  // 7 gives "007".
  EXPECT_EQ(id.substr(17), "007");
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(FiuuNewTransactionId(999).substr(17), "999");
  for (const std::int64_t bad : {0, 1000, -3}) {
    try {
      FiuuNewTransactionId(bad);
      ADD_FAILURE() << bad;
    } catch (const EFiuuProtocolError& e) {
      EXPECT_STREQ(e.what(), "POS terminal ID must be between 1 and 999 to generate a card terminal transaction ID.");
    }
  }
}

TEST(FiuuCodec, RequestFramesCarryHeaderFieldsInOrderAndTheLrc) {
  // "X9" has no value and is left out of the frame altogether, so the expected payload does not
  // have it.
  const std::string frame = BuildFiuuFrame("20", {{"66", "T"}, {"40", "000000001250"}, {"X9", ""}, {"M1", "01"}});
  const std::string payload = Header("20", "00") + Field("66", "T") + Field("40", "000000001250") + Field("M1", "01");
  EXPECT_EQ(frame, FrameOf(payload));
  EXPECT_EQ(frame.substr(1, 2), EncodeFiuuBcd(static_cast<int>(payload.size())));
  // The LRC covers length, payload and ETX: all bytes but STX and itself xor to it.
  EXPECT_EQ(FiuuLrc(std::string_view(frame).substr(1)), 0);
  EXPECT_EQ(FiuuLrc("\x01\x02\x04"), 7);
}

TEST(FiuuCodec, RepliesDecodeEveryKnownFieldAndSkipTheRest) {
  // Custom data is a run of entries, each with two tag bytes, a length byte and a value. The
  // unknown second entry has to be stepped over by its length.
  const std::string custom = "\xB9\x05\x04W-77"s + "\x12\x34\x01Z"s;
  const std::string frame = FrameOf(Header("20", "00") + Field("02", " APPROVED\t\r\n  OK\x01 ") + Field("66", "ID ") +
                                    Field("65", " 000123") + Field("68", "H1 ") + Field("06", "RRN ") +
                                    Field("N5", "B5") + Field("N7", "R7 ") + Field("ZZ", "skip") + Field("99", custom));
  TFiuuTerminalResult r;
  // Set beforehand to show that parsing clears what an earlier use of the result left behind.
  r.Cancelled = true;
  ParseFiuuResponse(frame, r);
  EXPECT_EQ(r.TransactionCode, "20");
  EXPECT_EQ(r.ResponseCode, "00");
  EXPECT_EQ(r.ResponseText, "APPROVED OK");
  // The id and the retrieval reference keep their trailing blank, while the invoice number, host
  // id and "N7" value are trimmed.
  EXPECT_EQ(r.TransactionId, "ID ");
  EXPECT_EQ(r.InvoiceNumber, "000123");
  EXPECT_EQ(r.HostTransactionId, "H1");
  EXPECT_EQ(r.RetrievalReferenceNo, "RRN ");
  EXPECT_EQ(r.BillNumber, "B5");
  EXPECT_EQ(r.ExtendedInvoiceNumber, "B5");  // from N5 while nothing better came
  EXPECT_EQ(r.TransactionReferenceNumber, "R7");
  EXPECT_EQ(r.WalletReferenceId, "W-77");
  EXPECT_FALSE(r.Cancelled);
  EXPECT_EQ(r.RawOutput, HexText(frame));
  EXPECT_TRUE(r.IsApproved());
}

TEST(FiuuCodec, ExtendedInvoiceNumberPrecedence) {
  struct TCase {
    const char* Name;
    std::string Fields;
    std::string Want;
  };
  // "N9" only fills an empty number. "67" and the B903 entry both overwrite what is there, so
  // between these two the later one wins.
  const std::string b903 = Field("99", "\xB9\x03\x03X99"s);
  const TCase cases[] = {
      {"N9 then 67", Field("N9", "Q9") + Field("67", " E67"), "E67"},
      {"67 then N9", Field("67", "E67") + Field("N9", "Q9"), "E67"},
      {"N9 alone", Field("N9", "Q9"), "Q9"},
      {"B903 after both", Field("N9", "Q9") + Field("67", "E67") + b903, "X99"},
      {"B903 before 67", b903 + Field("67", "E67"), "E67"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFiuuTerminalResult r;
    ParseFiuuResponse(FrameOf(Header("20", "00") + c.Fields), r);
    EXPECT_EQ(r.ExtendedInvoiceNumber, c.Want);
  }
}

TEST(FiuuCodec, MalformedRepliesRaiseTheirReason) {
  const std::string good = FrameOf(Header("20", "00") + Field("02", "OK"));
  std::string badLrc = good;
  // XOR with a non-zero value is certain to change the byte, whatever the right LRC is.
  badLrc.back() = static_cast<char>(badLrc.back() ^ 0x5A);
  std::string noEtx = good;
  // This spoils the LRC as well, so the expected message also fixes that ETX is checked before the
  // LRC.
  noEtx[noEtx.size() - 2] = 'x';
  std::string noStx = good;
  noStx[0] = 'x';
  std::string longer = good;  // declares one byte fewer than it carries
  // The payload has 18 + 7 = 25 bytes, so the length byte 25 becomes 24 and the message reads
  // expected 24, got 25.
  longer[2] = static_cast<char>(longer[2] - 1);
  // The LRC is worked out again, without STX and the old LRC, because the frame would otherwise be
  // refused for its LRC before the length is compared.
  longer.back() = static_cast<char>(FiuuLrc(std::string_view(longer).substr(1, longer.size() - 2)));
  const std::string field = Header("20", "00");
  struct TCase {
    std::string Frame;
    std::string Want;
  };
  char lrcText[64];
  // The casts keep a byte above 7F from being sign-extended and printed with more than two digits.
  std::snprintf(lrcText, sizeof lrcText, "Bad LRC: expected %.2X, got %.2X.", static_cast<std::uint8_t>(good.back()),
                static_cast<std::uint8_t>(badLrc.back()));
  const TCase cases[] = {
      {good.substr(0, 14), "Terminal frame is too short."},
      {noStx, "Missing STX in terminal response."},
      {noEtx, "Missing ETX in terminal response."},
      {badLrc, lrcText},
      {longer, "Bad message length: expected " + std::to_string(good.size() - 6) + ", got " +
                   std::to_string(good.size() - 5) + "."},
      // 15 bytes of frame but only 10 of payload: refused before any code is read.
      {FrameOf("6000000000"), "Terminal frame is too short."},
      {FrameOf(field + "02"), "Truncated terminal response field."},
      {FrameOf(field + "02" + EncodeFiuuBcd(5) + "OK" + fiuu::FS), "Field 02 exceeds payload length."},
      {FrameOf(field + "02" + EncodeFiuuBcd(2) + "OKx" + fiuu::FS), "Field 02 separator missing."},
      {FrameOf(field + Field("99", "\xB9\x03"s)), "Truncated terminal custom data header."},
      {FrameOf(field + Field("99", "\xB9\x05\x09W"s)), "Terminal custom data tag B905 exceeds its field length."},
  };
  for (const TCase& c : cases) {
    // The broken-field cases were built by FrameOf with a right length and LRC, so the parser gets
    // as far as the fields.
    SCOPED_TRACE(c.Want);
    EXPECT_EQ(ParseError(c.Frame), c.Want);
  }
}

TEST(FiuuCodec, ResponseTextsAreCleanedAndApprovalIgnoresCase) {
  // Control characters and bytes outside ASCII vanish, and each run of white space becomes one
  // blank, with none left at the ends.
  EXPECT_EQ(CleanFiuuResponseText("  A\x7f\x01 \t B\r\nC  "), "A B C");
  EXPECT_EQ(CleanFiuuResponseText("\xe9tat    ok"), "tat ok");
  for (const auto& [code, approved] : std::vector<std::pair<std::string, bool>>{
           {"00", true}, {"CP", true}, {"cp", true}, {"UA", false}, {"51", false}, {"", false}}) {
    TFiuuTerminalResult r;
    r.ResponseCode = code;
    EXPECT_EQ(r.IsApproved(), approved) << code;
  }
}

TEST(FiuuCodec, PortSettingsNormalise) {
  // Blank and "0" both mean that no port is set. A bare number gets the COM prefix, a COM name is
  // put in capitals, and a device path is left as it is because its case matters.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"   ", ""}, {"0", ""}, {" 0 ", ""}, {"3", "COM3"}, {"com5", "COM5"},
      {" Com7 ", "COM7"}, {"7", "COM7"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(NormaliseTerminalPort(in), want) << in;
}

}  // namespace
