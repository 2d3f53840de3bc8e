#pragma once

#include <DateTime.h>

#include <cstdint>
#include <functional>
#include <string>

// Import of a data package: a ZIP file made by the back office that becomes a new set of the
// versioned master tables (named "_" + a 14-digit stamp), the report templates and the
// synchronised values, after which the program switches to the new set.
//
// Everything runs on the UI thread on the shared connection. The package is unpacked into a
// private folder (only CREATE_TABLE.sql, the top-level "*_INSERT.fds" data files and the ".fr3"
// templates, by base name, with caps on entry count and sizes; never a link), the tables are
// created in one transaction and filled in a second one, the generations beyond the five newest
// are dropped (never the one in use nor the one just imported), the templates are refreshed, the
// sync time and access token stored, the status shown, and only then are the table names
// switched. A failure before the switch leaves the previous set in use.

// Counters of the last import, reset at its start.
struct TImportStatistics {
  std::int32_t RecordsInserted = 0;  // data rows inserted plus templates written
  std::int32_t Errors = 0;           // failed statements, data files, template reads and writes
  std::int32_t TablesRecreated = 0;  // tables of this set that existed and were dropped first
  std::int32_t TablesCreated = 0;    // CREATE TABLE statements run
  std::int32_t FilesProcessed = 0;   // the script plus every data file found
  std::int32_t TablesPurged = 0;     // tables dropped by the purge of old sets
};

// Shared with the metadata synchronisation, which sets them before calling ImportDataPackage.
// PendingSyncTime (local time) is the moment of the package being imported; the import stores it
// as syncTime and then resets it, so an import without one leaves the stored syncTime alone.
// PendingAccessToken is a token received and not yet stored; the import stores it protected and
// empties it. ImportFolder is the folder of the package being unpacked, "" otherwise.
extern TDateTime PendingSyncTime;
extern std::string PendingAccessToken;
extern std::string ImportFolder;
extern TImportStatistics ImportStatistics;

// The system's temporary folder joined with "Kassora"; packages are unpacked below it.
std::string SyncTempFolder();

// Imports the package at APackagePath. Never throws: every failure ends in an error box (through
// ShowSyncError, context "Import", with the phase messages around the cause) and the import stops
// there. On success shows the "Import Status" box with the counters and waits for it to close.
void ImportDataPackage(const std::string& APackagePath);

// The error box "Error in <context>:\r\n<message>" (error icon, one OK button) through the
// program's message box.
void ShowSyncError(const std::string& AContext, const std::string& AMessage);

// "Tables created  : n\r\nRecords inserted: n\r\n..." for the status box's details.
std::string ImportStatisticsText(const TImportStatistics& statistics);

// Shows the status box (caption "Import Status", "Import Completed Successfully!", the details
// behind "Show Details"). Tests replace it; an empty hook restores the real box.
using TImportStatusHook = std::function<void(const std::string& details)>;
void SetImportStatusHook(TImportStatusHook hook);
