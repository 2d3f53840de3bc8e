/*
 * Reads and writes one section of the installation's settings file, loading it afresh on each call
 * so that no cached copy can go stale. Secrets take the same path, with protection added just
 * before writing and removed just after reading.
 */
#include "MachineSettings.h"

#include "GeneralHelpers.h"
#include "dmFirebird.h"

#include <IniFile.h>
#include <SecretProtector.h>
#include <SettingsFolders.h>

#include <mutex>

namespace {

constexpr std::string_view Section = "Machine";

std::mutex& FileLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::optional<std::string> ReadMachineValue(std::string_view key) {
  return TIniFile::Load(MachineSettingsFile()).Find(Section, key);
}

void WriteMachineValue(std::string_view key, std::string_view value) {
  // The lock spans load and save: two threads changing different keys would otherwise each save
  // their own copy, and the later save would drop the other's key.
  const std::lock_guard guard(FileLock());
  const auto file = MachineSettingsFile();
  TIniFile ini = TIniFile::Load(file);
  ini.WriteString(Section, key, value);
  ini.Save(file);
}

std::optional<std::string> ReadMachineSecret(std::string_view key) {
  std::optional<std::string> stored = ReadMachineValue(key);
  if (!stored) return std::nullopt;
  return TSecretProtector().Unprotect(*stored);
}

void WriteMachineSecret(std::string_view key, std::string_view clearValue) {
  WriteMachineValue(key, TSecretProtector().Protect(clearValue));
}

std::string GetBackOfficeApiHost() {
  const std::optional<std::string> host = ReadMachineValue(MachineKeys::BackOfficeApiHost);
  return host ? TrimText(*host) : std::string();
}

std::string GetTrustedCaFile() { return TrimText(ReadMachineValue(MachineKeys::TrustedCaFile).value_or("")); }

void ApplyInstallationSettings() {
  const std::optional<std::string> password = ReadMachineSecret(MachineKeys::DatabaseAdminPassword);
  // An empty stored password is treated like a missing one.
  if (password && !password->empty()) SetDatabaseAdminPassword(*password);
}
