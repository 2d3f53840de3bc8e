/*
 * Turns a stored port name into a device path. The machine settings are read only for a valid COM
 * name, and afresh each time, so a changed entry counts from the next call.
 */
#include "SerialPortNames.h"

#include <IniFile.h>
#include <SettingsFolders.h>

#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view DevicePrefix = "\\\\.\\";

// n of "COMn" (n >= 1), or 0 when the name is not of that form.
int ComNumber(std::string_view name) {
  if (name.size() < 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  int n = 0;
  const char* first = name.data() + 3;
  const char* last = name.data() + name.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  // The digits must reach the end: "COM3x" stops early and gives 0, as does a number too large for
  // int.
  if (ec != std::errc() || end != last || n < 1) return 0;
  return n;
}

}  // namespace

std::string ResolveSerialDevice(const std::string& portName) {
  std::string_view name = portName;
  if (name.starts_with(DevicePrefix)) name.remove_prefix(DevicePrefix.size());
  const int n = ComNumber(name);
  if (n == 0) return std::string(name);
  // Built from the number, so "com3" and "COM03" share the key COM3.
  const std::string key = "COM" + std::to_string(n);
  const TIniFile machine = TIniFile::Load(MachineSettingsFile());
  const std::string device = machine.ReadString("SerialPorts", key, "");
  return device.empty() ? "/dev/ttyS" + std::to_string(n - 1) : device;
}
