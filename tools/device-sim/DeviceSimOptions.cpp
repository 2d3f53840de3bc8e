/*
 * Turns the command line into a TDeviceSimOptions and holds the usage text. Parsing starts from
 * the struct's defaults and overwrites them option by option, so a repeated option keeps its last
 * value. The COM number is checked as it is read, the data folder, PIN and weight prefix once the
 * loop has ended. A rejected argument raises std::invalid_argument, which main prints above the
 * usage text before it exits with 2.
 */
#include "DeviceSimOptions.h"

#include <filesystem>
#include <stdexcept>

namespace {

// std::stoi stops at the first character that is not part of a number, so the count in `used`
// exposes trailing text: "41x" gives used 2 against size 3. Empty text and overflow throw and
// leave number at 0, which the range check rejects even where used equals the size.
int ComNumber(const std::string& text) {
  std::size_t used = 0;
  int number = 0;
  try {
    number = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Four lines from it, and COM names stay below 256.
  if (used != text.size() || number < 1 || number > 252)
    throw std::invalid_argument("--first-com takes a number from 1 to 252, not \"" + text + "\"");
  return number;
}

}  // namespace

std::string DefaultPackageFile() { return KASSORA_SAMPLE_PACKAGE; }

// The portal's setup and the printed listing both take the path from here, so they name the same
// folder.
std::string DeviceSimReceivedFolder(const std::string& dataFolder) {
  return (std::filesystem::path(dataFolder) / "einvoice-requests").string();
}

TDeviceSimOptions ParseDeviceSimOptions(const std::vector<std::string>& args) {
  TDeviceSimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Returns before the checks at the end, so help works without --data.
    if (name == "--help" || name == "-h") {
      options.Help = true;
      return options;
    }
    // Apart from help, each option needs a value. An unknown name in last place also ends here,
    // hence the two causes in the text.
    if (i + 1 >= args.size()) throw std::invalid_argument("Unknown option or missing value: " + name);
    const std::string& value = args[++i];
    if (name == "--data") options.DataFolder = value;
    else if (name == "--package") options.PackageFile = value;
    else if (name == "--pin") options.Pin = value;
    else if (name == "--token") options.Token = value;
    else if (name == "--first-com") options.FirstCom = ComNumber(value);
    else if (name == "--weight") options.Weight = value;
    else if (name == "--weight-prefix") options.WeightPrefix = value;
    else if (name == "--back-office-key") options.BackOfficeAccessKey = value;
    else if (name == "--back-office-secret") options.BackOfficeSecretKey = value;
    else throw std::invalid_argument("Unknown option: " + name);
  }
  if (options.DataFolder.empty()) throw std::invalid_argument("--data <folder> is required");
  if (options.Pin.empty()) throw std::invalid_argument("--pin takes a non-empty PIN");
  // The label keeps four digits of item code and six of weight after it.
  const std::string& prefix = options.WeightPrefix;
  // The empty test is needed on its own: find_first_not_of returns npos for an empty string, which
  // would pass as "digits only".
  if (prefix.empty() || prefix.size() > 3 || prefix.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("--weight-prefix takes one to three digits, not \"" + prefix + "\"");
  return options;
}

// The defaults in this text are typed by hand, so a changed default in TDeviceSimOptions has to be
// changed here too.
std::string DeviceSimUsage() {
  return R"(Usage: device-sim --data <folder> [options]

Starts the payment terminals, the scale, the pole display and the services on 127.0.0.1 that the
tests simulate, writes the settings that point Kassora at them (the machine settings file and the
POS_REGISTRY of <folder>/Kassora-0001.FDB, created when missing) and runs until Ctrl+C. Start it
with the same ALLUSERSPROFILE as the program, and before the program.

Options:
  --data <folder>         data folder of the database whose settings are written (Dir.DB)
  --package <file>        data package the metadata service hands out to a terminal that pairs
                          (default: the sample shop the build makes)
  --pin <text>            the pairing PIN the metadata service accepts (default 123456)
  --token <text>          access token sent with the package in x-token (default: an e-invoice
                          portal token of the sandbox for terminal DEVICE-SIM)
  --first-com <n>         Fiuu on COMn, Adaptis on COMn+1, scale on COMn+2, pole display on COMn+3
                          (default 41)
  --weight <kg>           weight the scale keeps sending (default 1.250)
  --weight-prefix <text>  barcode prefix of weight labels, one to three digits (default 21, the
                          sample shop's); a label is the prefix, a four-digit item code, the
                          weight in grams as six digits and the check digit
  --back-office-key <text>     access key the back office accepts (default: the sample shop's
                               terminal, kedai-contoh/T01)
  --back-office-secret <text>  its secret key (default: the sample shop terminal's)
  --help                  this text
)";
}
