#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT taken as requests to close the program, handled on the UI thread. The
// signals are blocked with BlockTerminationSignals() before any thread starts, so that no
// thread (nor a handler a library installs) takes them; they then wait in a signalfd that
// this object watches.
class TTerminationSignals {
public:
  explicit TTerminationSignals(std::function<void()> onTerminate);
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
  void Receive();

  int FDescriptor = -1;
  std::unique_ptr<QSocketNotifier> FNotifier;
  std::function<void()> FOnTerminate;
};

// Blocks SIGTERM and SIGINT in the calling thread and every thread it starts afterwards.
void BlockTerminationSignals();
