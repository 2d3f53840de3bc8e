// device-sim's command line: what it accepts and the readable refusals.

#include <DeviceSimOptions.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Parses one full command line and checks each field, then runs a table of bad command lines and
// compares the exception text word for word. The parser is called directly with the arguments
// after the program name, so no process is started.
TEST(DeviceSimOptions, ReadsEachOptionAndRefusesWhatCannotWork) {
  const TDeviceSimOptions options =
      ParseDeviceSimOptions({"--data", "d", "--first-com", "81", "--weight-prefix", "021", "--back-office-key",
                             "shop/T02", "--back-office-secret", "s3cret", "--pin", "654321"});
  EXPECT_EQ(options.DataFolder, "d");
  EXPECT_EQ(options.FirstCom, 81);
  EXPECT_EQ(options.WeightPrefix, "021");
  EXPECT_EQ(options.BackOfficeAccessKey, "shop/T02");
  EXPECT_EQ(options.BackOfficeSecretKey, "s3cret");
  EXPECT_EQ(options.Pin, "654321");
  // Without options: the sample shop's terminal credentials.
  EXPECT_EQ(ParseDeviceSimOptions({"--data", "d"}).BackOfficeAccessKey, "kedai-contoh/T01");

  // Args is one whole command line and Message the exact text expected, so rewording a refusal in
  // the parser means changing it here too. 253 sits just past the limit of 252, and 2A has an
  // allowed length but holds a letter.
  struct TCase { std::vector<std::string> Args; const char* Message; };
  const TCase refused[] = {
      {{"--first-com", "81"}, "--data <folder> is required"},
      {{"--data", "d", "--first-com", "253"}, "--first-com takes a number from 1 to 252, not \"253\""},
      {{"--data", "d", "--weight-prefix", "2100"}, "--weight-prefix takes one to three digits, not \"2100\""},
      {{"--data", "d", "--weight-prefix", "2A"}, "--weight-prefix takes one to three digits, not \"2A\""},
      {{"--data", "d", "--pin", ""}, "--pin takes a non-empty PIN"},
      {{"--data", "d", "--colour", "red"}, "Unknown option: --colour"},
      {{"--data"}, "Unknown option or missing value: --data"},
  };
  // ADD_FAILURE does not end the test, so the remaining cases still run after a command line is
  // wrongly accepted.
  for (const TCase& c : refused) {
    try {
      ParseDeviceSimOptions(c.Args);
      ADD_FAILURE() << c.Message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

}  // namespace
