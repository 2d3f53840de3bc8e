#pragma once

#include "VFD.Protocol.h"

#include <Currency.h>

#include <memory>
#include <string>

class TVFDSerialWorker;

// The process-wide front of the customer pole display: its settings from the "vfd." keys of
// POS_REGISTRY, its writer thread, and one operation per thing the counter shows. Every show
// operation hands the current settings and text to the writer and returns at once; port and write
// errors never reach the caller but stay as LastError while the writer retries.
//
// All operations run on the UI thread.
class TVFDDisplayService {
public:
  // The service, created on first use: the writer starts, then the settings are loaded. Settings
  // that cannot be read leave the defaults (display off) and go to the developer log.
  static TVFDDisplayService& Instance();
  // Ends the service, if there is one: the writer thread stops and the port is closed. The program
  // calls it at its end; tests call it between cases.
  static void ReleaseInstance();
  static bool HasInstance();

  // The stored settings over the defaults. Database errors propagate.
  static TVFDSettings LoadSettings();
  // Validates the settings when enabled (the error propagates and nothing is written), then stores
  // every key in the connection's transaction, or in one of its own. The running service keeps its
  // settings until ReloadSettings.
  static void SaveSettings(const TVFDSettings& ASettings);
  // After the settings page's test: the running service (if any) reloads its settings.
  static void EndTest();

  ~TVFDDisplayService();

  // Loads the settings into the service and shows the welcome text.
  void ReloadSettings();
  const TVFDSettings& Settings() const { return FSettings; }

  void ShowWelcome();
  // The description, then "UOM currency price" on the second row.
  void ShowItem(const std::string& ADescription, const std::string& AUOM, const std::string& ACurrency,
                Currency AUnitPrice);
  void ShowTotal(const std::string& ACurrency, Currency ATotal);
  void ShowPayment(const std::string& ACurrency, Currency APaid, Currency AChange);
  // "Thank you" / "Please come again" for 5 seconds, then the welcome text.
  void ShowThankYou();
  void ShowTemporary(const TVFDLines& ALines, int ADurationMS, const TVFDLines& AFallbackLines);
  // A test page with these (possibly unsaved) settings; errors are thrown to the caller.
  void TestDisplay(const TVFDSettings& ASettings);
  std::string LastError() const;

private:
  TVFDDisplayService();
  TVFDLines WelcomeLines() const;

  TVFDSettings FSettings;
  std::unique_ptr<TVFDSerialWorker> FWorker;
};

inline constexpr int VFDThankYouMs = 5000;
