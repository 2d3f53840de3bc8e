#pragma once
// Private to the database layer: the Firebird OO API and the helpers shared by its units.

#include <firebird/Interface.h>

#include <set>
#include <string>
#include <thread>

#include "DbConnection.h"
#include "DbError.h"

namespace Fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// An EDatabaseError built from an engine status vector.
EDatabaseError ToError(const Firebird::IStatus* status);

// The name the client is given for the database: "host/port:path" for a server named by host.
std::string AttachName(const TDbConnectionParams& params);

// Runs `body` with a throwing status wrapper and turns the engine's exceptions into EDatabaseError.
template <class F>
decltype(auto) Call(F&& body) {
  try {
    Firebird::ThrowStatusWrapper status(Master()->getStatus());
    struct TDispose {
      Firebird::ThrowStatusWrapper& S;
      ~TDispose() { S.dispose(); }
    } dispose{status};
    return body(&status);
  } catch (const Firebird::FbException& e) {
    throw ToError(e.getStatus());
  }
}

}  // namespace Fb

struct TDbConnection::TImpl {
  TDbConnectionParams Params;
  Firebird::IAttachment* Attachment = nullptr;
  Firebird::ITransaction* Transaction = nullptr;  // the explicit one, if any
  std::thread::id Owner;
  std::set<TDbQuery*> Queries;
  unsigned Generation = 0;  // raised on every connect, so queries know their statements are stale

  void CheckThread() const;
  void CheckConnected() const;
  Firebird::ITransaction* StartTx(Firebird::ThrowStatusWrapper* status, const TDbTransactionOptions& options = {});
  // Closes the forward-only results reading in `transaction` before it ends.
  void CloseCursorsOf(Firebird::ITransaction* transaction);
};
