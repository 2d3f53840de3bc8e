#pragma once

#include <DbConnection.h>
#include <TestSupport.h>

#include <sys/types.h>

#include <string>

// A Firebird server of a test's own (Debian's firebird3.0-server), listening on a free port of
// 127.0.0.1 only. Everything it uses is private and removed at the end: its configuration, a
// security database whose SYSDBA password the helper makes up, lock and temporary folders, and a
// data folder, the only place its databases may live. The constructor returns once the server
// accepts connections; the destructor stops it (and everything it started) in every case, and the
// server also dies with the test process.
class TFirebirdServer {
public:
  // Throws std::runtime_error with the server's own output when it cannot be set up or does not
  // come up within thirty seconds.
  TFirebirdServer();
  ~TFirebirdServer();
  TFirebirdServer(const TFirebirdServer&) = delete;
  TFirebirdServer& operator=(const TFirebirdServer&) = delete;

  int Port() const { return FPort; }
  const std::string& Password() const { return FPassword; }
  // The folder for the server's databases; files here may also be made beforehand with the
  // embedded engine, as long as nothing holds them open while the server runs.
  std::string DataFile(const std::string& name) const;

  // Parameters that reach DataFile(name) through this server as SYSDBA.
  TDbConnectionParams ParamsFor(const std::string& name) const;

  // Runs an SQL script with isql-fb through the server on DataFile(name) and returns what it
  // printed, errors included.
  std::string Isql(const std::string& name, const std::string& script) const;

  // Stops the server: a polite request first, killed after ten seconds. Safe to call twice.
  void Stop();

private:
  std::string EnvironmentPrefix() const;
  void WriteConfiguration() const;
  void MakeSecurityDatabase();
  bool Start();

  TTempFolder FFolder{"kassora-fbserver"};
  std::string FPassword;
  int FPort = 0;
  pid_t FPid = -1;
};
