#include "ProgramInstall.h"

#include <AppConfig.h>
#include <DeveloperLog.h>
#include <EngineFolders.h>
#include <Kassora.Startup.h>
#include <TerminationSignals.h>
#include <VFD.DisplayService.h>

#include <filesystem>
#include <stdexcept>

// Prepares the process, wires the subsystems into the shell (InstallProgram), then runs the program.
int main(int argc, char** argv) {
  // Before any thread exists, so that all of them, the database engine's included, leave these
  // signals to the main window's orderly close.
  BlockTerminationSignals();
  try {
    UsePrivateEngineFolders();  // sets environment variables, so before any thread
  } catch (const std::exception&) {
    // Tried again when the database is first opened; start-up reports the folder's problem then.
  }
  try {
    SetDeveloperLogSink(DeveloperLogFileSink(std::filesystem::path(GetAppDataFolder()) / "Logs"));
  } catch (const std::exception&) {
    // No user folder, so no log; start-up reports that folder's problem when it reads the settings.
  }
  TStartupHooks hooks;
  InstallProgram(hooks);
  const int code = RunKassora(argc, argv, std::move(hooks));
  // The pole display's writer thread ends and its port is closed before the program does.
  TVFDDisplayService::ReleaseInstance();
  return code;
}
