#pragma once

#include "AdaptisSimFrames.h"

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// An Adaptis terminal's HTTP endpoint on 127.0.0.1 at the terminal's fixed port 33898: every POST
// carries a request frame as hex text, decoded here on its own, and the script answers with a
// status and a body (normally the reply frame's hex text). An answer may be held back for a while,
// as a terminal does while the customer pays; Stop (or the destructor) releases it. Tests using it
// share one CTest resource lock, since the port is fixed.
//
// Choices the endpoint's description leaves open: any path is accepted, the reply's sequence number
// echoes the request's, and a body that is not hex gets a 400.
class TAdaptisHttpSimulator {
public:
  struct TAnswer {
    int Status = 200;
    std::string Body;
    int HoldMs = 0;  // wait this long (or until Stop) before answering
  };
  struct TPost {
    adaptis_sim::TRequest Request;
    std::string ContentType;
    bool Answered = false;  // the answer went out (false while it is held back)
  };
  using TScript = std::function<TAnswer(const adaptis_sim::TRequest& request, int index)>;

  static constexpr int Port = 33898;

  explicit TAdaptisHttpSimulator(TScript script) : FScript(std::move(script)) {
    FServer.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      Handle(request, response);
    });
    // The port is fixed and lies in the system's range for ephemeral ports, where another test's
    // server may have been given it for a while: wait for it rather than fail at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!FServer.bind_to_port("127.0.0.1", Port)) {
      if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("Port 33898 is taken");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~TAdaptisHttpSimulator() { Stop(); }
  TAdaptisHttpSimulator(const TAdaptisHttpSimulator&) = delete;
  TAdaptisHttpSimulator& operator=(const TAdaptisHttpSimulator&) = delete;

  void Stop() {
    FStopping = true;
    FServer.stop();
    if (FThread.joinable()) FThread.join();
  }

  std::vector<TPost> Posts() const {
    std::lock_guard guard(FLock);
    return FPosts;
  }
  // The posts once `count` have arrived, or what came within two seconds.
  std::vector<TPost> Posts(std::size_t count) const {
    for (int i = 0; i < 200 && Posts().size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Posts();
  }

  // The hex text of a reply frame, as the endpoint sends it.
  static TAnswer Frame(const std::string& frame) { return {200, adaptis_sim::Hex(frame), 0}; }

private:
  void Handle(const httplib::Request& request, httplib::Response& response) {
    for (const char c : request.body)
      if (!std::isxdigit(static_cast<unsigned char>(c)) || request.body.size() % 2 != 0) {
        response.status = 400;
        return;
      }
    std::size_t index;
    TPost post{adaptis_sim::Decode(adaptis_sim::Unhex(request.body)), request.get_header_value("Content-Type"), false};
    {
      std::lock_guard guard(FLock);
      index = FPosts.size();
      FPosts.push_back(post);
    }
    const TAnswer answer = FScript(post.Request, static_cast<int>(index));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.HoldMs);
    while (!FStopping && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
      std::lock_guard guard(FLock);
      FPosts[index].Answered = true;
    }
    response.status = answer.Status;
    response.set_content(answer.Body, "text/plain");
  }

  TScript FScript;
  httplib::Server FServer;
  std::thread FThread;
  std::atomic<bool> FStopping{false};
  mutable std::mutex FLock;
  std::vector<TPost> FPosts;
};
