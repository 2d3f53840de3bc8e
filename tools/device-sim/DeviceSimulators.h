#pragma once

#include "DeviceSimOptions.h"

#include <memory>
#include <string>
#include <vector>

// Every simulator device-sim runs, started in the constructor and stopped in the destructor: the
// Fiuu and Adaptis terminals (approving every sale and void), the scale and the pole display on
// pseudo-terminals registered under COM names, and the GKash service, the e-invoice portal, the
// back office and the metadata service (pairing by PIN) on 127.0.0.1 over HTTPS, each with its own test CA.
// Throws std::runtime_error when one cannot start (what started before is stopped again).
class TDeviceSimulators {
public:
  explicit TDeviceSimulators(const TDeviceSimOptions& options);
  ~TDeviceSimulators();
  TDeviceSimulators(const TDeviceSimulators&) = delete;
  TDeviceSimulators& operator=(const TDeviceSimulators&) = delete;

  std::string FiuuCom() const;
  std::string AdaptisCom() const;
  std::string ScaleCom() const;
  std::string PoleCom() const;
  std::string GKashUrl() const;
  std::string PortalUrl(const std::string& path) const;
  std::string BackOfficeHost() const;
  std::string MetadataUrl() const;  // the address ending in /metadata
  // The CA files of every HTTPS simulator.
  std::vector<std::string> CaFiles() const;

  // "<name>  <address>" lines for a person to read.
  std::vector<std::string> Listing() const;
  // What happened since the last call, one line each: pole display pages (rows joined by " | "),
  // e-invoice requests taken, deleted or refused, back-office documents stored.
  std::vector<std::string> TakeNewEvents();

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
