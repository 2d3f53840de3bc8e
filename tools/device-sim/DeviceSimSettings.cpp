/*
 * Copies the addresses of simulators that are already running into the machine settings and then
 * into POS_REGISTRY. The simulators have to be constructed first, because their ports and CA files
 * are read from them. The data folder is created before the CA bundle is written into it, and
 * Dir.DB is stored before the database path is asked for.
 */
#include "DeviceSimSettings.h"

#include "DeviceSimOptions.h"
#include "DeviceSimulators.h"

#include <AppConfig.h>
#include <GKashService.h>
#include <MachineSettings.h>
#include <PosRegistry.h>
#include <dmFirebird.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Joins the CA files into one. The newline after each keeps the last line of one certificate apart
// from the first line of the next when a file has no final newline.
void WriteCaBundle(const std::string& path, const std::vector<std::string>& caFiles) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& file : caFiles) {
    std::ifstream in(file, std::ios::binary);
    out << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) << '\n';
  }
  // Flushing here brings a write error to light while it can still be thrown; the stream's
  // destructor would swallow it.
  if (!out.flush()) throw std::runtime_error("Cannot write " + path);
}

}  // namespace

// Main calls this again after the run to delete the same file.
std::string DeviceSimCaBundle(const std::string& dataFolder) {
  return (std::filesystem::path(dataFolder) / "device-sim-ca.pem").string();
}

void WriteDeviceSimSettings(const TDeviceSimOptions& options, const TDeviceSimulators& simulators) {
  std::filesystem::create_directories(options.DataFolder);
  const std::string caBundle = DeviceSimCaBundle(options.DataFolder);
  WriteCaBundle(caBundle, simulators.CaFiles());

  WriteMachineValue(MachineKeys::DataFolder, options.DataFolder);
  WriteMachineValue(MachineKeys::BackOfficeApiHost, simulators.BackOfficeHost());
  WriteMachineValue(MachineKeys::EIVSandboxApiRoot, simulators.PortalUrl("/sandbox"));
  WriteMachineValue(MachineKeys::EIVProductionApiRoot, simulators.PortalUrl("/production"));
  WriteMachineValue(MachineKeys::EIVSandboxPortal, simulators.PortalUrl("/portal/sandbox"));
  WriteMachineValue(MachineKeys::EIVProductionPortal, simulators.PortalUrl("/portal/production"));
  WriteMachineValue(MachineKeys::TrustedCaFile, caBundle);
  WriteMachineValue(MachineKeys::MetadataEndpoint, simulators.MetadataUrl());
  WriteMachineValue(MachineKeys::MetadataCaFile, caBundle);

  ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);
  try {
    UpsertRegistryValue("fiuu.port", simulators.FiuuCom(), rtText);
    UpsertRegistryValue("adaptis.port", simulators.AdaptisCom(), rtText);
    UpsertRegistryValue("adaptis.useTCP", "False", rtBoolean);
    UpsertRegistryValue("weight.enable", "True", rtBoolean);
    UpsertRegistryValue("weight.port", simulators.ScaleCom(), rtText);
    UpsertRegistryValue("weight.prefix", options.WeightPrefix, rtInteger);
    // An EAN-13 weight label: the prefix, a four-digit item code, the weight in grams (five digits
    // and a leading zero, three decimals), the check digit.
    const int itemStart = int(options.WeightPrefix.size()) + 1;
    // Positions count from 1 and include both ends. Prefix "21" gives itemStart 3, itemEnd 6 and
    // scaleStart 7.
    UpsertRegistryValue("weight.itemStart", std::to_string(itemStart), rtInteger);
    UpsertRegistryValue("weight.itemEnd", std::to_string(itemStart + 3), rtInteger);
    UpsertRegistryValue("weight.scaleStart", std::to_string(itemStart + 4), rtInteger);
    UpsertRegistryValue("weight.scaleEnd", "12", rtInteger);
    // With three decimals the digits 001250 read as 1.250 kg.
    UpsertRegistryValue("weight.scaleDecimal", "3", rtInteger);
    UpsertRegistryValue("vfd.enable", "True", rtBoolean);
    UpsertRegistryValue("vfd.port", simulators.PoleCom(), rtText);
    UpsertRegistryValue(GKashBaseUrlKey, simulators.GKashUrl(), rtText);
    UpsertRegistryValue(GKashTerminalIdKey, options.GKashTerminal, rtText);
    UpsertRegistryValue(GKashMerchantIdKey, options.GKashMerchant, rtText);
    StoreGKashSignatureKey(options.GKashKey);
  } catch (...) {
    // Closes the database on failure as well, then rethrows the same exception so that main can
    // print its cause.
    DisconnectDatabase();
    throw;
  }
  DisconnectDatabase();
}
