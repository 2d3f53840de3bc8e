#pragma once

#include <DateTime.h>

#include <string>

class TReport;

// The functions a template's script calls besides the report datasets, registered on the report's
// script host:
//   GMTToLocal(DateTime)            a UTC date-time (text "yyyy-mm-dd hh:nn:ss" or a day number
//                                   counted from 30 December 1899) as local time, in the same form
//   AddDataSet(Name, [Fields...])   the template's dataset of that name, or a new one, with tag 99,
//                                   enabled and without data; Fields are the columns a following
//                                   GetLocalData aliases
// and the methods of a dataset object (a template's datasets are script variables of their names;
// each method returns the dataset, so calls chain):
//   GetDBData(SQL)                  one SELECT on the local database, read-only
//   GetLocalData(SQL)               one SELECT over the report's datasets in a private SQLite
//   LinkTo(Master, MasterFields, DetailFields)   detail of a master dataset
//   SetDisplayFormat([Fields...], Format)        number format of those fields
//   SortBy(Fields)                  sort order, "A;B"
// Errors stop the script with their message. Moments read by GetDBData are as stored (UTC).
void RegisterReportScriptFunctions(TReport& report);

// Makes each dataset the loaded template declares a script variable of its name. Call after every
// template load, before the "Setup" procedure runs.
void ExposeTemplateDataSets(TReport& report);

// The local time of a UTC date-time, with the zone's rules in force at that instant (a summer date
// converted in winter takes the summer offset).
TDateTime GMTToLocal(TDateTime utc);

// True when the text is one statement that begins, after blanks, with SELECT in any letter case.
// A ";" outside quotes and comments followed by anything but blanks makes it two statements.
bool IsSingleSelect(const std::string& sql);

inline constexpr const char* OnlySelectMessage = "Only SELECT statements are allowed in GetDBData.";
