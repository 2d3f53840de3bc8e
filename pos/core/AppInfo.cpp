/*
 * Compares the database version built into the program with the one stored in the open database.
 * Both readers return 0 when they find no usable number, and CheckDBVersionCompatible turns the
 * pair into equal, lower or an exception.
 */
#include "AppInfo.h"

#include "DbQuery.h"
#include "Resources.h"
#include "dmFirebird.h"

#include <charconv>

// KASSORA_VERSION is the project version, set by the build.
std::string GetAppVersion() { return KASSORA_VERSION; }

int GetProgramDBVersion() {
  const TResource* resource = FindResource("DB_MAJOR", "POS_DB");
  if (!resource || resource->Data.size() < 2)
    return 0;
  // The bytes must be unsigned, or values from 128 up would turn negative. Bytes 44 and 1 give 44
  // + 256 = 300.
  const auto* bytes = reinterpret_cast<const unsigned char*>(resource->Data.data());
  return bytes[0] | (bytes[1] << 8);
}

std::string GetProgramDBVersionText() { return std::to_string(GetProgramDBVersion()); }

int GetDatabaseVersion(TDbConnection& connection) {
  TDbQuery query(connection);
  query.SetSQL("SELECT RVALUE FROM POS_REGISTRY WHERE RNAME = :NAME");
  query.ParamByName("NAME").SetString("db.version");
  query.Open();
  const std::string text = query.FieldByName("RVALUE").AsString();
  int version = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, version);
  // The whole text has to be a number: "12" gives 12, while "12a", " 12" and an overflowing value
  // give 0.
  return error == std::errc() && last == end ? version : 0;
}

int GetDatabaseVersion() { return GetDatabaseVersion(GetConnection()); }

std::string GetDatabaseVersionText() { return std::to_string(GetDatabaseVersion()); }

bool CheckDBVersionCompatible() {
  const int stored = GetDatabaseVersion();
  const int program = GetProgramDBVersion();
  // A newer database stops the caller with an exception; an older one returns false, so the caller
  // can tell the two apart.
  if (stored > program)
    throw EDatabaseVersionError("Current database version " + std::to_string(stored) +
                                " is not compatible with Kassora (software version " + std::to_string(program) +
                                " is lower than database version " + std::to_string(stored) +
                                ").\r\nPlease contact our customer support.");
  return stored == program;
}
