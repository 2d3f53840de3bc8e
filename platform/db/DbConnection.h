#pragma once

#include <cstdint>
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
  // ctServer only: the server's host name or address and its TCP port (0: the server's standard
  // port). With a host, Database is the file's path on the server; without one, Database is
  // handed to the client as it stands.
  std::string Host;
  int Port = 0;
  std::string UserName = "SYSDBA";
  std::string Password;
  std::string CharacterSet = "UTF8";
  // Signed offset such as "+08:00", computed when the program connects. Firebird 3.0 has no
  // session time zone, so the value only travels with the parameters; moments are stored as UTC.
  std::string SessionTimeZone;
  TConnectionType ConnectionType = ctEmbedded;
};

// How an explicit transaction sees other transactions' work and meets their locks. The default is
// what StartTransaction() without options gives: read-write, read committed (each statement sees
// the newest committed rows), waiting at most ten seconds for a row another transaction holds.
struct TDbTransactionOptions {
  enum TIsolation { ReadCommitted, Snapshot };  // Snapshot: one fixed view from the start on
  enum TAccess { ReadWrite, ReadOnly };         // ReadOnly: every write fails with the engine's error
  TIsolation Isolation = ReadCommitted;
  TAccess Access = ReadWrite;
  // false: a row another transaction holds fails the statement at once (for a changed row the
  // engine code is isc_deadlock, "update conflicts with concurrent update"). true: wait until the
  // other transaction ends; LockTimeoutSeconds > 0 limits the wait (then the same error), 0 waits
  // as long as it takes.
  bool Wait = true;
  int LockTimeoutSeconds = 10;
};

class TDbQuery;

// One attachment to a Firebird database. Not thread-safe: the thread that connects owns the
// connection, and any use from another thread throws EDatabaseError. Statements run outside an
// explicit transaction commit on their own (auto-commit); StartTransaction opens one explicit
// transaction (read committed unless the options say otherwise) that Commit or Rollback ends.
// Ending it also closes the forward-only results read in it (see TDbQuery::OpenForwardOnly).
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
  // engine refuses; a file the engine left behind after a failure is removed. With ctServer and a
  // host the server creates the file on its side and these file steps are its own.
  static void CreateDatabase(const TDbConnectionParams& params);

  void Connect();
  // Closes forward-only results, rolls back an open transaction, then detaches. Does nothing when
  // not connected.
  void Disconnect();
  bool Connected() const;

  void StartTransaction(const TDbTransactionOptions& options = {});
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
