#pragma once

#include "FiuuProtocol.h"

#include <PtyDevice.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One request as the simulated terminal decoded it on its own, without the program's parser.
struct TFiuuSimRequest {
  std::string Frame;
  std::string Code;  // "20", "15", "40", "XX"
  TFiuuFields Fields;
  bool Valid = false;  // length and LRC right

  std::string Field(const std::string& type) const {
    for (const auto& [t, v] : Fields)
      if (t == type) return v;
    return {};
  }
};

// A Fiuu terminal played on the master side of a pty pair. Control bytes from the program (its ACK
// and NAK of our replies) are recorded in Controls; each request frame is decoded, recorded and
// handed to the script, which returns the bytes to send back: "\x06" and a reply, "\x15", nothing
// (stay silent), garbage, or the sale's reply before the ACK of an "XX". Send() pushes bytes later.
//
// Choices the terminal's description leaves open: the reply header bytes mirror the request
// ("6000000000" "10", code, response code, "0"), and a resent request with the same "66" is the
// same transaction, never a second charge (the script decides what it answers).
class TFiuuTerminalSimulator {
public:
  using TScript = std::function<std::string(const TFiuuSimRequest& request, int index)>;

  explicit TFiuuTerminalSimulator(TScript script)
      : FScript(std::move(script)), FDevice(FPty, [this](std::string& pending) { return OnData(pending); }) {}

  const std::string& Port() const { return FPty.SlavePath(); }
  // Makes the terminal reachable as `comName` ("COM7") until the simulator is destroyed.
  void RegisterAs(const std::string& comName) { FPty.RegisterAs(comName); }
  void Send(const std::string& bytes) { FDevice.Send(bytes); }

  std::vector<TFiuuSimRequest> Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
  }
  std::string Controls() const {
    std::lock_guard guard(FLock);
    return FControls;
  }
  // The control bytes once `count` have arrived, or what came within a second.
  std::string Controls(std::size_t count) const {
    for (int i = 0; i < 100 && Controls().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Controls();
  }

  // A reply frame: the request header with `code` and `response`, then the fields in order.
  static std::string Reply(const std::string& code, const std::string& response, const TFiuuFields& fields) {
    std::string frame = BuildFiuuFrame(code, fields);
    frame.replace(3 + 14, 2, response);
    frame.back() = static_cast<char>(FiuuLrc(std::string_view(frame).substr(1, frame.size() - 2)));
    return frame;
  }
  static std::string Ack() { return std::string(1, fiuu::ACK); }
  static std::string Nak() { return std::string(1, fiuu::NAK); }

private:
  static int Bcd(char high, char low) {
    const auto two = [](char b) { return ((static_cast<unsigned char>(b) >> 4) * 10) + (b & 0x0F); };
    return two(high) * 100 + two(low);
  }

  static TFiuuSimRequest Decode(const std::string& frame) {
    TFiuuSimRequest request;
    request.Frame = frame;
    const std::string payload = frame.substr(3, frame.size() - 5);
    request.Valid = Bcd(frame[1], frame[2]) == static_cast<int>(payload.size()) &&
                    FiuuLrc(std::string_view(frame).substr(1, frame.size() - 2)) ==
                        static_cast<std::uint8_t>(frame.back()) &&
                    payload.size() >= 18 && payload.substr(0, 12) == "600000000010" && payload[17] == fiuu::FS;
    if (!request.Valid) return request;
    request.Code = payload.substr(12, 2);
    for (std::size_t at = 18; at + 4 <= payload.size();) {
      const int length = Bcd(payload[at + 2], payload[at + 3]);
      request.Fields.emplace_back(payload.substr(at, 2), payload.substr(at + 4, length));
      at += 4 + length + 1;
    }
    return request;
  }

  std::string OnData(std::string& pending) {
    std::string answer;
    while (!pending.empty()) {
      if (pending.front() != fiuu::STX) {
        std::lock_guard guard(FLock);
        FControls += pending.front();
        pending.erase(0, 1);
        continue;
      }
      if (pending.size() < 3) break;
      const std::size_t size = 3 + Bcd(pending[1], pending[2]) + 2;
      if (pending.size() < size) break;
      const TFiuuSimRequest request = Decode(pending.substr(0, size));
      pending.erase(0, size);
      int index;
      {
        std::lock_guard guard(FLock);
        index = static_cast<int>(FRequests.size());
        FRequests.push_back(request);
      }
      answer += FScript(request, index);
    }
    return answer;
  }

  TScript FScript;
  mutable std::mutex FLock;
  std::vector<TFiuuSimRequest> FRequests;
  std::string FControls;
  TPtyPair FPty;
  TScriptedDevice FDevice;
};
