#pragma once

#include <string>

class TDeviceSimulators;
struct TDeviceSimOptions;

// Points the program at the running simulators before it starts:
//  - the machine settings file: Dir.DB = the data folder, the back-office host, the e-invoice
//    portal's roots and links, and TrustedCaFile = a bundle of the simulators' test CAs, written
//    as <data folder>/device-sim-ca.pem, also the metadata service's CA file, and the metadata
//    endpoint (the COM names are registered by the simulators);
//  - POS_REGISTRY of <data folder>/Kassora-0001.FDB (created complete when missing): the Fiuu and
//    Adaptis ports, the scale's port with weight.enable and weight.prefix, the pole display's port
//    with vfd.enable, and the GKash address and merchant account (the signature key protected).
// The database is closed again before this returns, so the program can open it. Throws
// EDatabaseError, EIniError or std::runtime_error with the cause.
void WriteDeviceSimSettings(const TDeviceSimOptions& options, const TDeviceSimulators& simulators);

// <data folder>/device-sim-ca.pem
std::string DeviceSimCaBundle(const std::string& dataFolder);
