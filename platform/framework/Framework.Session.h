#pragma once

#include "Framework.Connection.h"
#include "Framework.DatabaseURI.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Framework {

// A log-on was refused: unknown or inactive user, wrong password, no session to log on to.
class ELogonError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TLogonParam {
  std::string UserCode;
  // True when the caller has already proven the user (a checked request signature, say): then
  // no password is asked for. Otherwise Password must match the user's stored password.
  bool NoPassword = false;
  TDatabaseURI URI;
  std::string Password;

  static std::unique_ptr<TLogonParam> New(std::string userCode, bool noPassword, TDatabaseURI uri) {
    return std::make_unique<TLogonParam>(TLogonParam{std::move(userCode), noPassword, std::move(uri), {}});
  }
};

// One user's log-on to one company database.
class TLogon {
public:
  // Checks the user in SY_USER of the parameters' database: the code is matched without regard to
  // letter case and resolved to the stored code. Throws ELogonError (named texts LogonUnknownUser,
  // LogonUserInactive) for an unknown or inactive user or a wrong password; engine errors pass on.
  void Logon(const TLogonParam& param);
  void Logoff();

  bool LoggedOn() const { return !FUserCode.empty(); }
  // The stored code of the user ("ADMIN" for "admin").
  const std::string& UserCode() const { return FUserCode; }
  const TDatabaseURI& URI() const { return FURI; }

private:
  std::string FUserCode;
  TDatabaseURI FURI;
};

class TLogonFactory {
public:
  static std::unique_ptr<TLogon> New() { return std::make_unique<TLogon>(); }
};

// The framework's session of one request or web session: the company database connection every
// query runs on, and the user's log-on once there is one.
class TAppSession {
public:
  // The connection the session was set up with; throws ELogonError when there is none.
  TDBConnection& Connection() const;
  bool HasConnection() const { return FConnection != nullptr; }
  TLogon* Logon() const { return FLogon.get(); }
  // The relation to select from for `table`: the user's filter view once those exist, for now the
  // table itself. Throws ESQLError for a name that is not a plain identifier.
  std::string GetView(const std::string& table) const;

private:
  friend void SetupSessionWithoutLogon(TAppSession&, std::shared_ptr<TDBConnection>);
  friend void TearDownSession(TAppSession&);
  friend void SetCurrentLogon(std::unique_ptr<TLogon>);
  std::shared_ptr<TDBConnection> FConnection;
  std::unique_ptr<TLogon> FLogon;
};

class TAppSessionFactory {
public:
  static std::shared_ptr<TAppSession> New() { return std::make_shared<TAppSession>(); }
};

// Binds the session to an open company database connection, with no user.
void SetupSessionWithoutLogon(TAppSession& session, std::shared_ptr<TDBConnection> connection);
// Logs the user off and drops the connection.
void TearDownSession(TAppSession& session);

// The session of the request the calling thread serves, or null. Each thread has its own.
TAppSession* CurrentSession();
void SetCurrentSession(std::shared_ptr<TAppSession> session);
// Drops the calling thread's session (the last holder frees it).
void FreeCurrentSession();
// The current session's log-on, or null.
TLogon* CurrentLogon();
// Hands a successful log-on to the current session, which owns it from then on. Throws
// ELogonError when the thread has no session.
void SetCurrentLogon(std::unique_ptr<TLogon> logon);

}  // namespace Framework
