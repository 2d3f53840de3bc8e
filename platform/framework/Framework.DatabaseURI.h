#pragma once

#include <DbConnection.h>

#include <string>
#include <string_view>

namespace Framework {

// Where a company's back-office database lives, written as a URI:
//   firebird:///var/lib/kassora/company.fdb            embedded, the file opened in this process
//   firebird://sysdba@db.example:3050/data/company.fdb  a Firebird server (port optional)
// The path is percent-decoded. The password is never part of the text: the caller sets it from
// its protected setting, and ToString leaves it out.
struct TDatabaseURI {
  TConnectionType ConnectionType = ctEmbedded;
  std::string Host;
  int Port = 0;
  std::string Path;
  std::string UserName = "SYSDBA";
  std::string Password;

  // Throws std::invalid_argument for another scheme, an empty path or a malformed port.
  static TDatabaseURI Parse(std::string_view text);
  std::string ToString() const;
  TDbConnectionParams ToParams() const;
};

}  // namespace Framework
