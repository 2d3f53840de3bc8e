/*
 * Creates, opens and closes Firebird attachments and manages the one explicit transaction a
 * connection may hold. Parameters become engine parameter blocks, and the resulting handles live
 * in TImpl, which the queries share and register themselves in. Order matters on the way down:
 * cursors close before their transaction ends, and statements and transaction go before the
 * attachment is detached. Calls made through Fb::Call may throw, while the destructor checks its
 * status objects by hand so that engine errors do not leave it.
 */
#include "DbConnection.h"

#include "DbQuery.h"
#include "FbApi.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

using namespace Firebird;

namespace {

// Embedded connections must never fall through to a server (or the other way round): the
// provider list of the attachment says which engine may answer.
const char* ProvidersOf(TConnectionType type) {
  return type == ctEmbedded ? "Providers=Engine12" : "Providers=Remote,Loopback";
}

// The caller owns the returned builder and must dispose of it; both callers hold it in a small
// local struct that does so on every way out.
IXpbBuilder* MakeDpb(ThrowStatusWrapper* status, const TDbConnectionParams& p, bool create) {
  IXpbBuilder* dpb = Fb::Util()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(status, isc_dpb_user_name, p.UserName.c_str());
  dpb->insertString(status, isc_dpb_password, p.Password.c_str());
  dpb->insertString(status, isc_dpb_lc_ctype, p.CharacterSet.c_str());
  dpb->insertString(status, isc_dpb_config, ProvidersOf(p.ConnectionType));
  // No automatic sweep in a database this process opens itself. A process killed in the middle of
  // its work (switched off, SIGKILL) can leave pointer-page flags that call a data page swept while
  // it still holds records of the killed transaction; a later sweep skips such a page, moves the
  // oldest interesting transaction past the dead one, and its half-written rows become visible.
  // Without the sweep they stay dead and are removed as ordinary garbage.
  if (p.ConnectionType == ctEmbedded) dpb->insertInt(status, isc_dpb_sweep_interval, 0);
  // These two settings are stored in the new database, so they are given at creation and not when
  // attaching.
  if (create) {
    dpb->insertString(status, isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(status, isc_dpb_sql_dialect, 3);
  }
  return dpb;
}

// ctServer without a host counts as local here: the name goes to the client unchanged, and
// CreateDatabase does its file and folder steps on this machine.
bool OnAServer(const TDbConnectionParams& p) { return p.ConnectionType == ctServer && !p.Host.empty(); }

// Creates parents first. With only /a present, /a/b/c leads to /a/b and then /a/b/c. Recursion
// stops at a folder that exists or at an empty path, so existing folders keep their mode.
void MakeFolders(const std::filesystem::path& folder) {
  if (folder.empty() || std::filesystem::exists(folder)) return;
  MakeFolders(folder.parent_path());
  std::error_code ec;
  // create_directory also returns false, without an error, when the folder has appeared in the
  // meantime; just a false with an error code is a failure.
  if (!std::filesystem::create_directory(folder, ec) && ec)
    throw EDatabaseError("Cannot create folder \"" + folder.string() + "\": " + ec.message());
  ::chmod(folder.c_str(), 0700);
}

void CreateOnEngine(const TDbConnectionParams& params) {
  Fb::Call([&](ThrowStatusWrapper* status) {
    IXpbBuilder* dpb = MakeDpb(status, params, true);
    struct TRelease { IXpbBuilder* B; ~TRelease() { B->dispose(); } } release{dpb};
    IProvider* provider = Fb::Master()->getDispatcher();
    struct TProvider { IProvider* P; ~TProvider() { P->release(); } } releaseProvider{provider};
    IAttachment* attachment = provider->createDatabase(status, Fb::AttachName(params).c_str(),
                                                       dpb->getBufferLength(status), dpb->getBuffer(status));
    // A successful detach gives up the interface as well, so release is called only after a failed
    // one.
    try {
      attachment->detach(status);
    } catch (...) {
      attachment->release();
      throw;
    }
  });
}

}  // namespace

// Host "db1", port 3051 and database "/data/x.fdb" give "db1/3051:/data/x.fdb"; with port 0 the
// result is "db1:/data/x.fdb".
std::string Fb::AttachName(const TDbConnectionParams& params) {
  if (!OnAServer(params)) return params.Database;
  std::string name = params.Host;
  if (params.Port > 0) name.append("/").append(std::to_string(params.Port));
  return name.append(":").append(params.Database);
}

// Passes while disconnected, because a connection has no owning thread until Connect sets one.
void TDbConnection::TImpl::CheckThread() const {
  if (Attachment && Owner != std::this_thread::get_id())
    throw EDatabaseError("Database connection used from a thread that does not own it.");
}

void TDbConnection::TImpl::CheckConnected() const {
  if (!Attachment) throw EDatabaseError("Database is not connected.");
  CheckThread();
}

// Needs an open attachment and returns the new handle without storing it. StartTransaction keeps
// it for the connection, while a query running on its own keeps it for itself.
ITransaction* TDbConnection::TImpl::StartTx(ThrowStatusWrapper* status, const TDbTransactionOptions& options) {
  IXpbBuilder* tpb = Fb::Util()->getXpbBuilder(status, IXpbBuilder::TPB, nullptr, 0);
  struct TRelease { IXpbBuilder* B; ~TRelease() { B->dispose(); } } release{tpb};
  tpb->insertTag(status, options.Access == TDbTransactionOptions::ReadOnly ? isc_tpb_read : isc_tpb_write);
  if (options.Isolation == TDbTransactionOptions::Snapshot) {
    tpb->insertTag(status, isc_tpb_concurrency);
  } else {
    tpb->insertTag(status, isc_tpb_read_committed);
    tpb->insertTag(status, isc_tpb_rec_version);  // read the newest committed version, never wait to read
  }
  if (options.Wait) {
    tpb->insertTag(status, isc_tpb_wait);
    if (options.LockTimeoutSeconds > 0) tpb->insertInt(status, isc_tpb_lock_timeout, options.LockTimeoutSeconds);
  } else {
    tpb->insertTag(status, isc_tpb_nowait);
  }
  return Attachment->startTransaction(status, tpb->getBufferLength(status), tpb->getBuffer(status));
}

// Closing a result does not unregister its query, so the set stays unchanged while the loop walks
// it.
void TDbConnection::TImpl::CloseCursorsOf(ITransaction* transaction) {
  for (TDbQuery* query : Queries) query->CloseCursorOf(transaction);
}

TDbConnection::TDbConnection() : F(std::make_unique<TImpl>()) {}

TDbConnection::TDbConnection(TDbConnectionParams params) : TDbConnection() { F->Params = std::move(params); }

TDbConnection::~TDbConnection() {
  // A query may outlive its connection. ConnectionGone frees its engine objects while the
  // attachment still exists and clears its pointer, so the query's own destructor does not reach
  // into the destroyed set.
  for (TDbQuery* query : F->Queries) query->ConnectionGone();
  F->Queries.clear();
  if (F->Transaction) {
    // This wrapper records an error instead of throwing it. After a failed rollback the handle is
    // still held and has to be released by hand; the detach below follows the same rule.
    Firebird::CheckStatusWrapper status(Fb::Master()->getStatus());
    F->Transaction->rollback(&status);
    if (status.getState() & IStatus::STATE_ERRORS) F->Transaction->release();
    status.dispose();
  }
  if (F->Attachment) {
    Firebird::CheckStatusWrapper status(Fb::Master()->getStatus());
    F->Attachment->detach(&status);
    if (status.getState() & IStatus::STATE_ERRORS) F->Attachment->release();
    status.dispose();
  }
}

const TDbConnectionParams& TDbConnection::Params() const { return F->Params; }

void TDbConnection::SetParams(TDbConnectionParams params) {
  if (F->Attachment) throw EDatabaseError("Connection parameters cannot change while connected.");
  F->Params = std::move(params);
}

void TDbConnection::CreateDatabase(const TDbConnectionParams& params) {
  if (OnAServer(params)) {
    CreateOnEngine(params);
    return;
  }
  const std::filesystem::path file(params.Database);
  // Checked before the try block, so the removal in the handler cannot hit a database that was
  // there before the call.
  if (std::filesystem::exists(file)) throw EDatabaseError("Database file already exists: " + params.Database);
  MakeFolders(file.parent_path());
  try {
    CreateOnEngine(params);
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    throw;
  }
  ::chmod(file.c_str(), 0600);
}

void TDbConnection::Connect() {
  if (F->Attachment) return;
  if (F->Params.Database.empty()) throw EDatabaseError("No database file given.");
  F->Attachment = Fb::Call([&](ThrowStatusWrapper* status) {
    IXpbBuilder* dpb = MakeDpb(status, F->Params, false);
    struct TRelease { IXpbBuilder* B; ~TRelease() { B->dispose(); } } release{dpb};
    IProvider* provider = Fb::Master()->getDispatcher();
    struct TProvider { IProvider* P; ~TProvider() { P->release(); } } releaseProvider{provider};
    return provider->attachDatabase(status, Fb::AttachName(F->Params).c_str(), dpb->getBufferLength(status),
                                    dpb->getBuffer(status));
  });
  // Ownership goes to the thread that connects, so after a Disconnect another thread may connect
  // and take over.
  F->Owner = std::this_thread::get_id();
  // Counts attachments. A query compares this number with the one noted when its statement was
  // prepared, and prepares again after a reconnect.
  ++F->Generation;
}

void TDbConnection::Disconnect() {
  if (!F->Attachment) return;
  F->CheckThread();
  for (TDbQuery* query : F->Queries) query->ReleaseStatement();
  if (F->Transaction) Rollback();
  IAttachment* attachment = F->Attachment;
  // Cleared before the detach, so the object counts as disconnected even when the engine reports
  // an error.
  F->Attachment = nullptr;
  Fb::Call([&](ThrowStatusWrapper* status) {
    try {
      attachment->detach(status);
    } catch (...) {
      attachment->release();
      throw;
    }
  });
}

bool TDbConnection::Connected() const { return F->Attachment != nullptr; }

void TDbConnection::StartTransaction(const TDbTransactionOptions& options) {
  F->CheckConnected();
  if (F->Transaction) throw EDatabaseError("A transaction is already active.");
  F->Transaction = Fb::Call([&](ThrowStatusWrapper* status) { return F->StartTx(status, options); });
}

void TDbConnection::Commit() {
  F->CheckConnected();
  if (!F->Transaction) throw EDatabaseError("No transaction is active.");
  F->CloseCursorsOf(F->Transaction);
  Fb::Call([&](ThrowStatusWrapper* status) { F->Transaction->commit(status); });
  // Reached only after a successful commit. If the commit throws, the transaction stays active and
  // the caller can still roll it back.
  F->Transaction = nullptr;
}

void TDbConnection::Rollback() {
  if (!F->Transaction) return;
  F->CheckThread();
  F->CloseCursorsOf(F->Transaction);
  ITransaction* transaction = F->Transaction;
  // Cleared first, unlike in Commit: whatever the engine answers, the connection is left without a
  // transaction.
  F->Transaction = nullptr;
  Fb::Call([&](ThrowStatusWrapper* status) {
    try {
      transaction->rollback(status);
    } catch (...) {
      transaction->release();
      throw;
    }
  });
}

bool TDbConnection::InTransaction() const { return F->Transaction != nullptr; }

std::uint64_t TDbConnection::ExecSQL(const std::string& sql) {
  TDbQuery query(*this);
  // Sets the text directly instead of through SetSQL, so a colon inside DDL or a procedure body is
  // not taken for a named parameter. No parameter positions exist then, and a statement containing
  // "?" is refused when its input is built.
  query.FSql = sql;
  query.FEngineSql = sql;
  return query.ExecSQL();
}
