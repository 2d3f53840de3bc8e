#pragma once

#include <string>

// The device file behind a port name as the program's settings store it.
//
// "COMn" (any letter case, n from 1) is looked up as key "COMn" in section "SerialPorts" of the
// machine settings file (for example COM3=/dev/ttyUSB0); without an entry it is /dev/ttyS<n-1>.
// A leading "\\.\" (the device prefix older settings carry) is dropped first. A path under /dev is
// taken as it stands, and so is any other text, which then simply fails to open as a device.
// Throws only when the machine settings file exists but cannot be read.
std::string ResolveSerialDevice(const std::string& portName);
