#pragma once

#include <filesystem>

// Where the program keeps its settings and data.
//
// The environment variables LOCALAPPDATA (per-user settings) and ALLUSERSPROFILE (data shared by
// every user of the computer) are honoured when set and not empty; otherwise the XDG folders are
// used ($XDG_CONFIG_HOME or ~/.config, and $XDG_DATA_HOME or ~/.local/share). Tests set both
// variables to temporary folders, so nothing here touches a developer's own files.
//
//   UserSettingsRoot()/Kassora                 per-user folder: POS.Config.ini, grid_layout.ini, Logs
//   SharedDataRoot()/Quorvane/Kassora          machine folder:
//       Machine.ini                            machine settings (Dir.DB, installation settings; 0600)
//       Machine.key                            key protecting stored secrets (0600)
//   SharedDataRoot()/Quorvane/Kassora/DB       default data folder (database files, Backup)
//
// MachineFolder() and the two file paths below it create the machine folder when it is missing;
// nothing else is created here. They throw std::runtime_error when neither the variable nor a home
// folder is known.
std::filesystem::path UserSettingsRoot();
std::filesystem::path SharedDataRoot();

std::filesystem::path MachineFolder();
std::filesystem::path MachineSettingsFile();
std::filesystem::path MachineKeyFile();
