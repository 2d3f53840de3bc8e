/*
 * Opens a terminal device as a raw serial line and moves bytes over it under poll-based deadlines.
 * Open resolves the name, takes the descriptor and its locks, then lets Configure set the line;
 * when a later step fails, the descriptor is closed again. Read and Write loop over the
 * non-blocking descriptor and wait in poll for as long as the time-outs in FSettings leave. Fail
 * stores the error number and its text and returns false, so a failing step can return its result
 * directly.
 */
#include "SerialPort.h"

#include "SerialPortNames.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;

bool IsMissingDevice(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }

speed_t SpeedOf(int baudRate) {
  switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 marks a rate outside this list; Configure turns it into EINVAL before touching the
    // terminal.
    default: return B0;
  }
}

// Milliseconds left until `deadline`, at least 0; -1 (wait for ever) without a deadline.
int MillisecondsLeft(const TClock::time_point* deadline) {
  if (!deadline) return -1;
  // Rounded up, so 0.4 ms left waits 1 ms; rounded down it would become 0 and end the wait before
  // its deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string SerialErrorText(int error) {
  if (IsMissingDevice(error)) return DeviceNotFoundText;
  return std::string(std::strerror(error)) + " (system error " + std::to_string(error) + ")";
}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Fail(int error) {
  FLastErrno = error;
  FLastError = SerialErrorText(error);
  return false;
}

bool TSerialPort::Open(const std::string& portName, const TSerialSettings& settings) {
  // The old descriptor has to go first: its own lock would make reopening the same device fail as
  // busy.
  Close();
  FSettings = settings;
  FLastErrno = 0;
  FLastError.clear();
  FDevicePath = ResolveSerialDevice(portName);
  // O_NONBLOCK keeps the open from waiting for a carrier signal. O_CLOEXEC matters for the lock
  // too, which a program started from here would otherwise inherit and keep held.
  FFd = ::open(FDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FFd < 0) return Fail(errno);
  // The advisory lock keeps out every other program of ours, also one running as root, which the
  // terminal's exclusive mode alone would let in.
  if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
    // Reported as EBUSY, the same error the terminal's exclusive mode gives. The number is saved
    // first because the calls in Close may overwrite errno.
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    Close();
    return Fail(error);
  }
  // ENOTTY is let through here; for a file that is no terminal, tcgetattr in Configure then fails
  // with it.
  if (::ioctl(FFd, TIOCEXCL) != 0 && errno != ENOTTY) {
    const int error = errno;
    Close();
    return Fail(error);
  }
  if (!Configure()) {
    const int error = FLastErrno;
    Close();
    return Fail(error);
  }
  return true;
}

bool TSerialPort::Configure() {
  const speed_t speed = SpeedOf(FSettings.BaudRate);
  if (speed == B0) return Fail(EINVAL);
  termios tio{};
  if (::tcgetattr(FFd, &tio) != 0) return Fail(errno);
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With both at 0 the terminal itself never delays a read; all waiting is done by poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return Fail(errno);
  if (::tcsetattr(FFd, TCSANOW, &tio) != 0) return Fail(errno);
  // Modem lines: a pseudo-terminal has none and answers ENOTTY (or EINVAL), which is no fault.
  const int dtr = TIOCM_DTR;
  const int rts = TIOCM_RTS;
  for (const auto& [bit, on] : {std::pair{dtr, FSettings.Dtr}, std::pair{rts, FSettings.Rts}}) {
    if (::ioctl(FFd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0 && errno != ENOTTY && errno != EINVAL)
      return Fail(errno);
  }
  ::tcflush(FFd, TCIOFLUSH);
  return true;
}

void TSerialPort::Close() {
  if (FFd < 0) return;
  ::ioctl(FFd, TIOCNXCL);
  ::close(FFd);  // also drops the lock
  FFd = -1;
}

bool TSerialPort::Read(std::string& data, std::size_t count) {
  if (FFd < 0) return Fail(EBADF);
  FLastErrno = 0;
  FLastError.clear();
  const TSerialTimeouts& t = FSettings.Timeouts;
  // With a multiplier of 20, a constant of 50 and a count of 10 this gives 250 ms. A result of 0
  // means no total limit.
  const long totalMs = static_cast<long>(t.ReadTotalMultiplierMs) * static_cast<long>(count) +
                       t.ReadTotalConstantMs;
  const TClock::time_point totalDeadline = TClock::now() + std::chrono::milliseconds(totalMs);
  std::size_t got = 0;
  char buffer[512];
  while (got < count) {
    // The nearer of the total deadline and, once a byte has come, the gap allowed to the next one.
    TClock::time_point deadline{};
    bool limited = false;
    if (totalMs > 0) {
      deadline = totalDeadline;
      limited = true;
    }
    // The gap is measured anew on each pass, and only after a first byte, so a slow first answer
    // is bound by the total limit alone.
    if (got > 0 && t.ReadIntervalMs > 0) {
      const auto gap = TClock::now() + std::chrono::milliseconds(t.ReadIntervalMs);
      if (!limited || gap < deadline) deadline = gap;
      limited = true;
    }
    pollfd pfd{FFd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, MillisecondsLeft(limited ? &deadline : nullptr));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (ready == 0) return true;  // time-out: what arrived is the answer
    if (pfd.revents & POLLNVAL) return Fail(EBADF);
    // Never asks for more than is still missing, so surplus bytes stay queued for the next Read.
    const std::size_t want = std::min(count - got, sizeof buffer);
    const ssize_t n = ::read(FFd, buffer, want);
    // Bytes are taken before the hang-up flags are looked at, so what a departed device left
    // behind is still delivered.
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return Fail(errno);
    } else if (n == 0 || (pfd.revents & (POLLHUP | POLLERR))) {
      return Fail(EIO);  // the device went away
    }
  }
  return true;
}

bool TSerialPort::Write(std::string_view data) {
  if (FFd < 0) return Fail(EBADF);
  FLastErrno = 0;
  FLastError.clear();
  const TSerialTimeouts& t = FSettings.Timeouts;
  const long totalMs = static_cast<long>(t.WriteTotalMultiplierMs) * static_cast<long>(data.size()) +
                       t.WriteTotalConstantMs;
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(totalMs);
  // Writing is tried first and poll is used only when the output queue takes nothing. On a
  // time-out, part of the data may already have gone out.
  while (!data.empty()) {
    const ssize_t n = ::write(FFd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail(errno);
    pollfd pfd{FFd, POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, MillisecondsLeft(totalMs > 0 ? &deadline : nullptr));
    if (ready < 0 && errno != EINTR) return Fail(errno);
    if (ready == 0) return Fail(ETIMEDOUT);
  }
  return true;
}

bool TSerialPort::Purge() {
  if (FFd < 0) return Fail(EBADF);
  if (::tcflush(FFd, TCIOFLUSH) != 0) return Fail(errno);
  return true;
}
