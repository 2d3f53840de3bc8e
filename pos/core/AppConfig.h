#pragma once

#include <string>
#include <string_view>

// The per-user settings file POS.Config.ini and the program's folders.
//
// Every call opens the file, does one thing and closes it again; nothing is cached, so a value
// written anywhere is seen by the next read anywhere. Writes replace the file atomically and are
// serialised within the process and, through a lock file, between processes. Safe to call from
// any thread. Folder layout: see SettingsFolders.h.

// The value of the key, or the default when the file, section or key is absent; a key present with
// an empty value reads as the empty text. Throws EIniError when the file exists but cannot be read.
std::string ReadConfig(std::string_view section, std::string_view key, std::string_view defaultValue);
// Writes the value, creating file, section and key as needed. Throws EIniError when the file
// cannot be written, or for a section, key or value the INI format cannot hold.
void WriteConfig(std::string_view section, std::string_view key, std::string_view value);
void EraseConfigSection(std::string_view section);
bool ConfigValueExists(std::string_view section, std::string_view key);

// The per-user folder (LOCALAPPDATA/Kassora), created when missing.
std::string GetAppDataFolder();
std::string GetConfigFilePath();
std::string GetGridLayoutIniPath();

// The data folder that holds the database files and their backups: the machine setting Dir.DB
// when it is set (used as stored). When it is missing or blank, the default folder
// (ALLUSERSPROFILE/Quorvane/Kassora/DB) is created and stored back into Dir.DB.
std::string GetDataFolder();
// Data folder + "/Kassora-0001.FDB".
std::string GetDefaultDatabasePath();
// Data folder + "/Backup".
std::string GetBackupFolder();
