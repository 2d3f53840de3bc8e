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

IXpbBuilder* MakeDpb(ThrowStatusWrapper* status, const TDbConnectionParams& p, bool create) {
  IXpbBuilder* dpb = Fb::Util()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(status, isc_dpb_user_name, p.UserName.c_str());
  dpb->insertString(status, isc_dpb_password, p.Password.c_str());
  dpb->insertString(status, isc_dpb_lc_ctype, p.CharacterSet.c_str());
  dpb->insertString(status, isc_dpb_config, ProvidersOf(p.ConnectionType));
  if (create) {
    dpb->insertString(status, isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(status, isc_dpb_sql_dialect, 3);
  }
  return dpb;
}

void MakeFolders(const std::filesystem::path& folder) {
  if (folder.empty() || std::filesystem::exists(folder)) return;
  MakeFolders(folder.parent_path());
  std::error_code ec;
  if (!std::filesystem::create_directory(folder, ec) && ec)
    throw EDatabaseError("Cannot create folder \"" + folder.string() + "\": " + ec.message());
  ::chmod(folder.c_str(), 0700);
}

}  // namespace

void TDbConnection::TImpl::CheckThread() const {
  if (Attachment && Owner != std::this_thread::get_id())
    throw EDatabaseError("Database connection used from a thread that does not own it.");
}

void TDbConnection::TImpl::CheckConnected() const {
  if (!Attachment) throw EDatabaseError("Database is not connected.");
  CheckThread();
}

// Read committed, newest committed version, waiting at most ten seconds for a locked row so a
// clash with another connection neither fails at once nor hangs.
ITransaction* TDbConnection::TImpl::StartTx(ThrowStatusWrapper* status) {
  IXpbBuilder* tpb = Fb::Util()->getXpbBuilder(status, IXpbBuilder::TPB, nullptr, 0);
  struct TRelease { IXpbBuilder* B; ~TRelease() { B->dispose(); } } release{tpb};
  tpb->insertTag(status, isc_tpb_write);
  tpb->insertTag(status, isc_tpb_read_committed);
  tpb->insertTag(status, isc_tpb_rec_version);
  tpb->insertTag(status, isc_tpb_wait);
  tpb->insertInt(status, isc_tpb_lock_timeout, 10);
  return Attachment->startTransaction(status, tpb->getBufferLength(status), tpb->getBuffer(status));
}

TDbConnection::TDbConnection() : F(std::make_unique<TImpl>()) {}

TDbConnection::TDbConnection(TDbConnectionParams params) : TDbConnection() { F->Params = std::move(params); }

TDbConnection::~TDbConnection() {
  for (TDbQuery* query : F->Queries) query->ConnectionGone();
  F->Queries.clear();
  if (F->Transaction) {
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
  const std::filesystem::path file(params.Database);
  if (std::filesystem::exists(file)) throw EDatabaseError("Database file already exists: " + params.Database);
  MakeFolders(file.parent_path());
  try {
    Fb::Call([&](ThrowStatusWrapper* status) {
      IXpbBuilder* dpb = MakeDpb(status, params, true);
      struct TRelease { IXpbBuilder* B; ~TRelease() { B->dispose(); } } release{dpb};
      IProvider* provider = Fb::Master()->getDispatcher();
      struct TProvider { IProvider* P; ~TProvider() { P->release(); } } releaseProvider{provider};
      IAttachment* attachment = provider->createDatabase(status, params.Database.c_str(),
                                                         dpb->getBufferLength(status), dpb->getBuffer(status));
      try {
        attachment->detach(status);
      } catch (...) {
        attachment->release();
        throw;
      }
    });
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
    return provider->attachDatabase(status, F->Params.Database.c_str(), dpb->getBufferLength(status),
                                    dpb->getBuffer(status));
  });
  F->Owner = std::this_thread::get_id();
  ++F->Generation;
}

void TDbConnection::Disconnect() {
  if (!F->Attachment) return;
  F->CheckThread();
  for (TDbQuery* query : F->Queries) query->ReleaseStatement();
  if (F->Transaction) Rollback();
  IAttachment* attachment = F->Attachment;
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

void TDbConnection::StartTransaction() {
  F->CheckConnected();
  if (F->Transaction) throw EDatabaseError("A transaction is already active.");
  F->Transaction = Fb::Call([&](ThrowStatusWrapper* status) { return F->StartTx(status); });
}

void TDbConnection::Commit() {
  F->CheckConnected();
  if (!F->Transaction) throw EDatabaseError("No transaction is active.");
  Fb::Call([&](ThrowStatusWrapper* status) { F->Transaction->commit(status); });
  F->Transaction = nullptr;
}

void TDbConnection::Rollback() {
  if (!F->Transaction) return;
  F->CheckThread();
  ITransaction* transaction = F->Transaction;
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
  query.FSql = sql;
  query.FEngineSql = sql;
  return query.ExecSQL();
}
