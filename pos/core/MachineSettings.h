#pragma once

#include <optional>
#include <string>
#include <string_view>

// Settings of this computer's installation, shared by every user: the file MachineSettingsFile()
// (see SettingsFolders.h), section [Machine], mode 0600. It survives reinstalling the program.
//
// Keys:
//   Dir.DB                  the data folder (see GetDataFolder)
//   BackOfficeApiHost       host name of the back-office API (no default: unset, nothing is posted)
//   DatabaseAdminPassword   password of the database administrator account (protected)
//   DeveloperAccessSecret   key of the one-time codes that unlock developer functions (protected)
//   EIVRequest.SandboxApiRoot, EIVRequest.ProductionApiRoot
//                           https roots of the e-invoice request portal's API (no default)
//   EIVRequest.SandboxPortal, EIVRequest.ProductionPortal
//                           addresses the receipts' request links start with (no default)
//   EIVRequest.ConnectTimeoutMs, EIVRequest.TotalTimeoutMs
//                           limits of one portal call (defaults 3000 and 10000: the calls run on
//                           the UI thread right after a sale)
//   Metadata.Endpoint       https address of the metadata service's /metadata (no default: unset,
//                           only packages from files and the local sync folder are imported)
//   Metadata.CaFile         trusted certificates (PEM) for that service in place of the system's
//                           store (for test installations)
//   TrustedCaFile           certificates (PEM) the HTTPS clients trust in place of the system's
//                           store, for a developer's local services (no default)
//
// Safe to call from any thread; writes replace the file atomically.
namespace MachineKeys {
inline constexpr std::string_view DataFolder = "Dir.DB";
inline constexpr std::string_view BackOfficeApiHost = "BackOfficeApiHost";
inline constexpr std::string_view DatabaseAdminPassword = "DatabaseAdminPassword";
inline constexpr std::string_view DeveloperAccessSecret = "DeveloperAccessSecret";
inline constexpr std::string_view EIVSandboxApiRoot = "EIVRequest.SandboxApiRoot";
inline constexpr std::string_view EIVProductionApiRoot = "EIVRequest.ProductionApiRoot";
inline constexpr std::string_view EIVSandboxPortal = "EIVRequest.SandboxPortal";
inline constexpr std::string_view EIVProductionPortal = "EIVRequest.ProductionPortal";
inline constexpr std::string_view EIVConnectTimeoutMs = "EIVRequest.ConnectTimeoutMs";
inline constexpr std::string_view EIVTotalTimeoutMs = "EIVRequest.TotalTimeoutMs";
inline constexpr std::string_view MetadataEndpoint = "Metadata.Endpoint";
inline constexpr std::string_view MetadataCaFile = "Metadata.CaFile";
inline constexpr std::string_view TrustedCaFile = "TrustedCaFile";
}  // namespace MachineKeys

std::optional<std::string> ReadMachineValue(std::string_view key);
void WriteMachineValue(std::string_view key, std::string_view value);

// Secrets are stored protected (TSecretProtector); a value stored in clear by hand is read as it
// is and protected at the next write. Throws ESecretError when a protected value cannot be read.
// Never log or show what these return.
std::optional<std::string> ReadMachineSecret(std::string_view key);
void WriteMachineSecret(std::string_view key, std::string_view clearValue);

// The back-office API host: the machine setting, trimmed; empty when it is missing or blank, so
// counter data never goes to a host nobody configured.
std::string GetBackOfficeApiHost();

// The certificates (PEM) the HTTPS clients of the services trust in place of the system's store:
// TrustedCaFile, trimmed; empty (the system's store) when it is missing or blank.
std::string GetTrustedCaFile();

// Hands the installation settings to the parts that use them: a stored, non-empty database
// administrator password goes to the database layer (which keeps its default otherwise). Start-up
// calls this before connecting. Throws ESecretError when the stored password cannot be read.
void ApplyInstallationSettings();
