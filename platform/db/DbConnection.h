#pragma once

#include <memory>
#include <string>

// How the Firebird client reaches the database: ctEmbedded opens the file inside this process with
// the engine library (no server needed; the file must not be open in a server at the same time),
// ctServer talks to a Firebird server ("host:/path" or a local path through the loopback provider).
enum TConnectionType { ctEmbedded, ctServer };

// Everything needed to open an attachment. A plain copyable value: a worker thread copies the
// parameters of the UI thread's connection and opens a connection of its own with them.
struct TDbConnectionParams {
  std::string Database;             // path of the database file (or "host:path" for ctServer)
  std::string UserName = "SYSDBA";
  std::string Password;
  std::string CharacterSet = "UTF8";
  // Signed offset such as "+08:00", computed when the program connects. Firebird 3.0 has no
  // session time zone, so the value only travels with the parameters; moments are stored as UTC.
  std::string SessionTimeZone;
  TConnectionType ConnectionType = ctEmbedded;
};

class TDbQuery;

// One attachment to a Firebird database. Not thread-safe: the thread that connects owns the
// connection, and any use from another thread throws EDatabaseError. Statements run outside an
// explicit transaction commit on their own (auto-commit); StartTransaction opens one explicit
// read-committed transaction that Commit or Rollback ends.
//
// Engine errors throw EDatabaseError with the engine's message, code and constraint name.
class TDbConnection {
public:
  TDbConnection();
  explicit TDbConnection(TDbConnectionParams params);
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  const TDbConnectionParams& Params() const;
  // Only while disconnected.
  void SetParams(TDbConnectionParams params);

  // Creates an empty database with UTF8 as its default character set at params.Database, making
  // missing folders (mode 0700); the new file gets mode 0600. Throws when the file exists or the
  // engine refuses; a file the engine left behind after a failure is removed.
  static void CreateDatabase(const TDbConnectionParams& params);

  void Connect();
  // Rolls back an open transaction, then detaches. Does nothing when not connected.
  void Disconnect();
  bool Connected() const;

  void StartTransaction();
  void Commit();
  // Does nothing when no transaction is open (safe in clean-up paths).
  void Rollback();
  bool InTransaction() const;

  // Runs one statement without parameters (DDL, scripts); returns the rows it changed.
  std::uint64_t ExecSQL(const std::string& sql);

private:
  friend class TDbQuery;
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
