/*
 * Describes hand-built and simulated Adaptis frames as JSON and reads the text back through the jq
 * command line tool, so an independent parser judges it. A table of frames drives the first test:
 * one jq query checks the order of the members, a second looks at chosen values. The other tests
 * feed in bytes that are not UTF-8 and check that the log carries the same description under a
 * heading for its direction.
 */
#include "Adaptis.Debug.h"

#include "AdaptisSimFrames.h"

#include <DeveloperLog.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::string_literals;

// What jq reads back from a description: the given filter's compact output.
std::string Jq(const std::string& json, const std::string& filter) {
  const TTempFolder folder("adaptis-debug");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before jq
  // opens the file.
  std::ofstream(folder.File("frame.json")) << json;
  // Standard error is merged in, so a parse failure of jq shows up in the compared text.
  std::string out = ShellOutput("jq -c " + ShellQuote(filter) + " " + ShellQuote(folder.File("frame.json")) + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The length 00 06 counts one TLV: two bytes of tag, two of length and the two of "AB". The
// checksum 12 34 is written by hand and expected back as it stands.
const std::string SaleRequest = adaptis_sim::Hex(
    "\x02\x00\x0C\x01\x0B\x01\xA1\x10\x00\x06\xC0\x13\x00\x02"s + "AB" + "\x12\x34\x03"s);

TEST(AdaptisDebug, DescriptionsHaveTheirMembersInOrder) {
  const std::string header = R"("stx","sequence","source","destination","command",)";
  std::string overlong = adaptis_sim::Reply(0xA1, 0x00, {{0xC013, "AB"}});
  // Byte 9 is the low byte of the data length: 0x20 is 32, plus 13 bytes around the data gives the
  // expected 45, while the frame has 19.
  overlong[9] = 0x20;
  std::string overrun = adaptis_sim::Reply(0xA1, 0x00, {{0xC01C, "OK"}, {0xC013, "ABCD"}});
  // Data starts at byte 10 and the first TLV takes six bytes, so the length of the second ends at
  // byte 19.
  overrun[19] = 0x09;  // the second TLV claims 9 bytes
  struct TCase {
    const char* Name;
    std::string Hex;
    bool Input;
    std::string Keys;  // after the raw text, which always comes first
    std::string Filter;  // a further look at the values
    std::string Want;
  };
  // Input decides how byte 7 is read: as control and ackRequired in a request, as status in a
  // reply, hence the same bytes in two rows. The request row also has blanks, quotes and a line
  // break, which must be ignored.
  const TCase cases[] = {
      {"ACK", "06", false, R"(["type","control"])", ".control", R"("ACK")"},
      {"NAK", "15", false, R"(["type","control"])", ".control", R"("NAK")"},
      {"other control", "07", true, R"(["type","control"])", ".control", R"("07")"},
      {"odd length", "061", true, R"(["error"])", ".error", R"("Raw data is not valid hexadecimal data")"},
      {"not hex", "G1", false, R"(["error"])", ".rawOutput", R"("G1")"},
      {"too short", adaptis_sim::Hex(std::string(12, '\x02')), false, R"(["error"])", ".error",
       R"("Adaptis frame is too short")"},
      {"request", " \"" + SaleRequest.substr(0, 10) + "\r\n" + SaleRequest.substr(10) + "\" ", true,
       "[" + header + R"("control","ackRequired","dataLength","tags","crc","etx"])",
       "[.ackRequired,.control,.dataLength,.tags[0]]",
       R"([true,"10",6,{"tag":"C013","name":"ecrInvoiceNo","length":2,"value":"AB","valueHex":"4142"}])"},
      {"the same bytes received", SaleRequest, false,
       "[" + header + R"("status","dataLength","tags","crc","etx"])", "[.status,.crc,.etx]", R"(["10","1234","03"])"},
      {"length mismatch", adaptis_sim::Hex(overlong), false, "[" + header + R"("status","dataLength","error"])",
       ".error", R"("Frame length mismatch: expected 45, got 19")"},
      {"TLV overrun", adaptis_sim::Hex(overrun), false,
       "[" + header + R"("status","dataLength","tags","error","crc","etx"])", "[.tags[0].value,.error]",
       R"(["OK","TLV c013 exceeds the frame"])"},
      {"BCD and unknown tags", adaptis_sim::Hex(adaptis_sim::Reply(0xC2, 0, {{0xD004, "\x00\x06"s}, {0xC001, "\x12"s}})),
       false, "[" + header + R"("status","dataLength","tags","crc","etx"])", "[.tags[].name,.tags[].value]",
       R"(["notificationCode","unknown","0006","12"])"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string json = DescribeAdaptisFrame(c.Hex, c.Input);
    // substr(1) drops the opening bracket of Keys to put the raw member in front: ["error"]
    // becomes ["rawInput","error"]. keys_unsorted keeps the order of the text, where plain keys
    // would sort.
    EXPECT_EQ(Jq(json, "keys_unsorted"), "[" + std::string(c.Input ? R"("rawInput",)" : R"("rawOutput",)") + c.Keys.substr(1))
        << json;
    EXPECT_EQ(Jq(json, c.Filter), c.Want) << json;
  }
}

TEST(AdaptisDebug, BytesThatAreNoTextNeverStopTheDescription) {
  const std::string json =
      DescribeAdaptisFrame(adaptis_sim::Hex(adaptis_sim::Reply(0xA1, 0, {{0xC01C, "\xFF\xFE"s}})), false);
  EXPECT_EQ(Jq(json, ".tags[0].valueHex"), R"("FFFE")");
  EXPECT_EQ(Jq(DescribeAdaptisFrame("\xC3\x28", true), "keys_unsorted"), R"(["rawInput","error"])");
}

TEST(AdaptisDebug, FramesAreLoggedAsOneEventEach) {
  TDeveloperLogCapture log;
  LogAdaptisRawInput("06");
  LogAdaptisRawOutput("15");
  const auto events = log.Events();
  // Stops the test on a wrong count, since both events are indexed next.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Message, "[Adaptis] Raw input:\r\n" + DescribeAdaptisFrame("06", true));
  EXPECT_EQ(events[1].Message, "[Adaptis] Raw output:\r\n" + DescribeAdaptisFrame("15", false));
}

}  // namespace
