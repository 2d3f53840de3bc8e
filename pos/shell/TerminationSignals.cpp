/*
 * Turns two process signals into a callback from the Qt event loop. BlockTerminationSignals has to
 * run first so that the signals stay pending; the object then reads them from a descriptor watched
 * by a notifier.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <stdexcept>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void BlockTerminationSignals() {
  const sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TTerminationSignals::TTerminationSignals(std::function<void()> onTerminate) : FOnTerminate(std::move(onTerminate)) {
  const sigset_t set = TerminationSet();
  FDescriptor = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (FDescriptor < 0) throw std::runtime_error("Cannot watch for the termination signals");
  FNotifier = std::make_unique<QSocketNotifier>(FDescriptor, QSocketNotifier::Read);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Receive(); });
}

TTerminationSignals::~TTerminationSignals() {
  // The notifier goes before the descriptor is closed; otherwise Qt could still watch a number
  // that is closed or already reused.
  FNotifier.reset();
  ::close(FDescriptor);
}

void TTerminationSignals::Receive() {
  signalfd_siginfo info;
  bool received = false;
  while (::read(FDescriptor, &info, sizeof info) == sizeof info) received = true;
  // One callback covers the whole batch that was read.
  if (received && FOnTerminate) FOnTerminate();
}
