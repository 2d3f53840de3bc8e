/*
 * Keeps one session per thread and checks users against the database. A session is given its
 * connection and made current on the thread; a TLogon that has passed its check is then handed to
 * it through SetCurrentLogon, which needs that current session.
 */
#include "Framework.Session.h"

#include "Framework.Hash.Password.h"
#include "Framework.Texts.h"
#include "Hash.Password.h"

#include <AsciiText.h>

namespace Framework {
namespace {

thread_local std::shared_ptr<TAppSession> ThreadSession;

}  // namespace

void TLogon::Logon(const TLogonParam& param) {
  // The check runs on a connection of its own, not the session's, and that one ends with this
  // call.
  TDBConnection connection(param.URI);
  connection.Open();
  TSQLSelectClause select;
  select.AddColumn("Code");
  select.AddColumn("IsActive");
  select.AddColumn("Passwd");
  select.AddFrom(std::make_shared<TSQLTableClause>("SY_USER"));
  select.SetWhere(std::make_shared<TSQLComparisonPredicate>(Upper("Code"), TSQLComparison::Equal,
                                                            Value(TValueString(UpperAsciiText(param.UserCode)))));
  const auto query = connection.OpenQuery(select);
  // Eof must be ruled out before a field is read, since without a row there is no user to judge.
  if (param.UserCode.empty() || query->Eof()) throw ELogonError(Text(TTextId::LogonUnknownUser));
  if (!query->Fields(1).AsBoolean()) throw ELogonError(Text(TTextId::LogonUserInactive));
  if (!param.NoPassword && !::THash_Password::IsValid(THash_Password::FromStored(query->Fields(2).AsString()).GetPasswordHash(), param.Password))
    throw ELogonError(Text(TTextId::LogonUnknownUser));  // the same text: no hint which part was wrong
  // Set only after every check has passed, so a refused log-on leaves the object's earlier state
  // alone.
  FUserCode = query->Fields(0).AsString();
  FURI = param.URI;
}

void TLogon::Logoff() { FUserCode.clear(); }

TDBConnection& TAppSession::Connection() const {
  if (!FConnection) throw ELogonError(Text(TTextId::NoSession));
  return *FConnection;
}

std::string TAppSession::GetView(const std::string& table) const { return CheckIdentifier(table); }

void SetupSessionWithoutLogon(TAppSession& session, std::shared_ptr<TDBConnection> connection) {
  session.FConnection = std::move(connection);
}

// The session object itself stays current on its thread until FreeCurrentSession or another
// SetCurrentSession.
void TearDownSession(TAppSession& session) {
  if (session.FLogon) session.FLogon->Logoff();
  session.FLogon.reset();
  session.FConnection.reset();
}

// The pointer is borrowed: it holds only while the thread's slot or another owner keeps the
// session.
TAppSession* CurrentSession() { return ThreadSession.get(); }

void SetCurrentSession(std::shared_ptr<TAppSession> session) { ThreadSession = std::move(session); }

void FreeCurrentSession() { ThreadSession.reset(); }

TLogon* CurrentLogon() { return ThreadSession ? ThreadSession->Logon() : nullptr; }

void SetCurrentLogon(std::unique_ptr<TLogon> logon) {
  if (!ThreadSession) throw ELogonError(Text(TTextId::NoSession));
  ThreadSession->FLogon = std::move(logon);
}

}  // namespace Framework
