// device-sim: see DeviceSimOptions.cpp (DeviceSimUsage) for what it does.
#include "DeviceSimOptions.h"
#include "DeviceSimSettings.h"
#include "DeviceSimulators.h"

#include <signal.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  TDeviceSimOptions options;
  try {
    options = ParseDeviceSimOptions({argv + 1, argv + argc});
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n\n" << DeviceSimUsage();
    return 2;
  }
  if (options.Help) {
    std::cout << DeviceSimUsage();
    return 0;
  }

  // Blocked before any simulator starts a thread, so every thread inherits the mask and the
  // signals are taken only by the wait below: the simulators then stop through their destructors.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    options.DataFolder = std::filesystem::absolute(options.DataFolder).lexically_normal().string();
    TDeviceSimulators simulators(options);
    WriteDeviceSimSettings(options, simulators);
    for (const std::string& line : simulators.Listing()) std::cout << line << '\n';
    std::cout << "Settings written for " << options.DataFolder << '\n';
    if (!options.PackageFile.empty()) std::cout << "Pairing PIN: " << options.Pin << '\n';
    std::cout << "Ready; Ctrl+C stops.\n" << std::flush;

    const timespec poll{0, 200'000'000};
    while (sigtimedwait(&stopSignals, nullptr, &poll) < 0)
      for (const std::string& event : simulators.TakeNewEvents()) std::cout << event << '\n' << std::flush;
    std::cout << "Stopping.\n" << std::flush;
  } catch (const std::exception& error) {
    std::cerr << "device-sim: " << error.what() << '\n';
    return 1;
  }
  std::filesystem::remove(DeviceSimCaBundle(options.DataFolder));
  return 0;
}
