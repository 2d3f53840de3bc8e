#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Time-outs of one port, in milliseconds, in the classic serial-port terms the device protocols are
// written in. A read ends when the requested count has arrived, when more than ReadIntervalMs pass
// between two bytes after the first one (0: no interval limit), or when the total time
// ReadTotalMultiplierMs x count + ReadTotalConstantMs has passed (both 0: no total limit). A write
// fails when it has not gone out within WriteTotalMultiplierMs x size + WriteTotalConstantMs (both
// 0: no limit).
struct TSerialTimeouts {
  int ReadIntervalMs = 0;
  int ReadTotalMultiplierMs = 0;
  int ReadTotalConstantMs = 0;
  int WriteTotalMultiplierMs = 0;
  int WriteTotalConstantMs = 0;
};

// How a port is set up: raw 8 data bits, no parity, 1 stop bit, no flow control, at BaudRate.
// DTR and RTS are raised or dropped as asked: the pole display and the scale need them on, the
// card terminals off.
struct TSerialSettings {
  int BaudRate = 9600;
  bool Dtr = false;
  bool Rts = false;
  TSerialTimeouts Timeouts;
};

// The text shown for a port whose device file does not exist.
inline constexpr const char* DeviceNotFoundText = "Device Not Found";

// One serial port, opened exclusively: a second open of the same device, from this process or
// another, fails with "Device or resource busy" until this one is closed.
//
// Failures are results: each operation returns false and leaves the reason in LastError() (with
// the system's error number in LastErrno()). A missing device reads "Device Not Found"; every other
// failure reads as the system's message followed by " (system error N)". A read that times out is
// no failure: it returns true with what arrived.
//
// One object is used by one thread at a time.
class TSerialPort {
public:
  TSerialPort() = default;
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // portName: "COMn", a /dev path or "\\.\COMn" (see ResolveSerialDevice). Closes an open port first.
  bool Open(const std::string& portName, const TSerialSettings& settings);
  void Close();
  bool IsOpen() const { return FFd >= 0; }
  // The device file opened (or tried last).
  const std::string& DevicePath() const { return FDevicePath; }

  // Appends up to `count` bytes to `data`, waiting as the time-outs say. True also when fewer (or
  // no) bytes arrived in time; false on a failure of the port.
  bool Read(std::string& data, std::size_t count);
  // Writes all of `data`; false on a failure or when the write time-out passes first.
  bool Write(std::string_view data);
  // Drops whatever is waiting in either direction.
  bool Purge();
  void SetTimeouts(const TSerialTimeouts& timeouts) { FSettings.Timeouts = timeouts; }

  const std::string& LastError() const { return FLastError; }
  // 0 after success; ENOENT (or ENODEV, ENXIO) for a missing device.
  int LastErrno() const { return FLastErrno; }

private:
  bool Fail(int error);
  bool Configure();

  int FFd = -1;
  std::string FDevicePath;
  TSerialSettings FSettings;
  std::string FLastError;
  int FLastErrno = 0;
};

// The system's message for `error` and " (system error N)"; "Device Not Found" for a missing device.
std::string SerialErrorText(int error);
