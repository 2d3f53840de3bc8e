#pragma once

#include "AdaptisSimFrames.h"

#include <PtyDevice.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An Adaptis terminal played on the master side of a pty pair. Each request frame is decoded on
// its own (AdaptisSimFrames.h), recorded and handed to the script, which returns the bytes to send
// back at once: an ACK and a reply, a NAK, interim "00 without data" replies, C2 notifications,
// garbage, or nothing (silence). Send() pushes bytes later, as the terminal does while the customer
// pays. A frame cut short stays pending until the rest arrives.
//
// Choices the terminal's description leaves open: the reply's sequence number echoes the request's,
// and a cancel (C1) is acknowledged like any request.
class TAdaptisTerminalSimulator {
public:
  using TScript = std::function<std::string(const adaptis_sim::TRequest& request, int index)>;

  explicit TAdaptisTerminalSimulator(TScript script)
      : FScript(std::move(script)), FDevice(FPty, [this](std::string& pending) { return OnData(pending); }) {}

  const std::string& Port() const { return FPty.SlavePath(); }
  // Makes the terminal reachable as `comName` ("COM7") until the simulator is destroyed.
  void RegisterAs(const std::string& comName) { FPty.RegisterAs(comName); }
  void Send(const std::string& bytes) { FDevice.Send(bytes); }

  // When each request arrived.
  std::vector<std::chrono::steady_clock::time_point> Arrivals() const {
    std::lock_guard guard(FLock);
    return FArrivals;
  }
  std::vector<adaptis_sim::TRequest> Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
  }
  // The requests once `count` have arrived, or what came within two seconds.
  std::vector<adaptis_sim::TRequest> Requests(std::size_t count) const {
    for (int i = 0; i < 200 && Requests().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Requests();
  }

private:
  std::string OnData(std::string& pending) {
    std::string answer;
    while (!pending.empty()) {
      if (pending.front() != '\x02') {  // the program never sends control bytes; drop strays
        pending.erase(0, 1);
        continue;
      }
      if (pending.size() < 10) break;
      const std::size_t size = adaptis_sim::Be16At(pending, 8) + 13;
      if (pending.size() < size) break;
      const adaptis_sim::TRequest request = adaptis_sim::Decode(pending.substr(0, size));
      pending.erase(0, size);
      int index;
      {
        std::lock_guard guard(FLock);
        index = static_cast<int>(FRequests.size());
        FRequests.push_back(request);
        FArrivals.push_back(std::chrono::steady_clock::now());
      }
      answer += FScript(request, index);
    }
    return answer;
  }

  TScript FScript;
  mutable std::mutex FLock;
  std::vector<adaptis_sim::TRequest> FRequests;
  std::vector<std::chrono::steady_clock::time_point> FArrivals;
  TPtyPair FPty;
  TScriptedDevice FDevice;
};
