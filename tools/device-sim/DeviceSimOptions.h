#pragma once

#include <optional>
#include <string>
#include <vector>

// The sample shop's package the build makes.
std::string DefaultPackageFile();

// What device-sim was asked for on its command line.
struct TDeviceSimOptions {
  std::string DataFolder;      // where the database lives (Dir.DB); required
  std::string PackageFile = DefaultPackageFile();  // the package the metadata service hands out
  std::string Pin = "123456";  // the pairing PIN the metadata service accepts
  std::string Token;           // sent in x-token with the package; empty: a sandbox portal token
  std::string TerminalHash = "device-sim-hash";  // the paired terminal's hash (x-hash)
  int FirstCom = 41;           // Fiuu COMn, Adaptis COMn+1, scale COMn+2, pole display COMn+3
  std::string Weight = "1.250";  // what the scale keeps sending, in kg
  std::string WeightPrefix = "21";  // the sample shop's weight labels
  std::string GKashTerminal = "SIMTERM01";
  std::string GKashMerchant = "SIMMERCHANT";
  std::string GKashKey = "device-sim-key";
  // The sample shop's terminal credentials: its profile's API host, "/" and the terminal's user code.
  std::string BackOfficeAccessKey = "kedai-contoh/T01";
  std::string BackOfficeSecretKey = "sample-shop-secret";
  bool Help = false;
};

// Where the e-invoice portal keeps the receipt PDFs of the requests it took.
std::string DeviceSimReceivedFolder(const std::string& dataFolder);

// Reads the arguments after the program name. Throws std::invalid_argument with a readable text
// for an unknown option, a missing value, a COM number out of range or no data folder.
TDeviceSimOptions ParseDeviceSimOptions(const std::vector<std::string>& args);

std::string DeviceSimUsage();
