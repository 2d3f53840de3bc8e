/*
 * Runs the engine's backup and restore as service tasks and waits for their end. Backup and
 * Restore hand RunService a callback that fills in the task; RunService logs in to the service
 * manager, starts the task and lets WaitForService read its output until nothing more comes.
 * Fb::Call supplies the throwing status, so an engine error at any step leaves as EDatabaseError
 * while the local guards free what was opened.
 */
#include "FbServices.h"

#include "FbApi.h"

#include <filesystem>
#include <functional>
#include <vector>

using namespace Firebird;

namespace {

struct TXpb {
  IXpbBuilder* B;
  ~TXpb() { B->dispose(); }
};

// Reads the service's output until it reports the end. The engine reports a failed backup or
// restore by raising the service's error from this query.
void WaitForService(ThrowStatusWrapper* status, IService* service) {
  const unsigned char receive[] = {isc_info_svc_line};
  std::vector<unsigned char> buffer(16384);
  for (;;) {
    service->query(status, 0, nullptr, sizeof receive, receive, static_cast<unsigned>(buffer.size()), buffer.data());
    const unsigned char* p = buffer.data();
    bool more = false;
    while (p < buffer.data() + buffer.size() && *p != isc_info_end) {
      const unsigned char tag = *p++;
      // Neither tag carries data: the task is still running or has more text, so the service is
      // queried again.
      if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
        more = true;
        continue;
      }
      if (tag != isc_info_svc_line)
        break;
      // The length is two bytes, low byte first: 0x2C 0x01 gives 44 + 256 = 300, and p then skips
      // 302 bytes. A line of length 0 leaves `more` unset, which is how the end of the output
      // shows.
      const unsigned length = p[0] | (unsigned(p[1]) << 8);
      p += 2 + length;
      if (length > 0)
        more = true;
    }
    if (!more)
      return;
  }
}

void RunService(const TDbConnectionParams& params, const std::function<void(ThrowStatusWrapper*, IXpbBuilder*)>& fill) {
  Fb::Call([&](ThrowStatusWrapper* status) {
    TXpb attach{Fb::Util()->getXpbBuilder(status, IXpbBuilder::SPB_ATTACH, nullptr, 0)};
    attach.B->insertString(status, isc_spb_user_name, params.UserName.c_str());
    attach.B->insertString(status, isc_spb_password, params.Password.c_str());
    attach.B->insertString(status, isc_spb_config,
                           params.ConnectionType == ctEmbedded ? "Providers=Engine12" : "Providers=Remote,Loopback");
    IProvider* provider = Fb::Master()->getDispatcher();
    struct TProvider { IProvider* P; ~TProvider() { P->release(); } } releaseProvider{provider};
    TDbConnectionParams manager = params;
    // Only the copy's database name changes, so AttachName builds the service's name with the same
    // host and port as for a database.
    manager.Database = "service_mgr";
    IService* service = provider->attachServiceManager(status, Fb::AttachName(manager).c_str(),
                                                       attach.B->getBufferLength(status), attach.B->getBuffer(status));
    struct TService {
      IService* S;
      ~TService() {
        // The destructor may run while an engine error is unwinding, so it detaches with a status
        // that doesn't throw. A successful detach also gives up the reference; release is left for
        // the case where it failed.
        CheckStatusWrapper quiet(Fb::Master()->getStatus());
        S->detach(&quiet);
        if (quiet.getState() & IStatus::STATE_ERRORS)
          S->release();
        quiet.dispose();
      }
    } releaseService{service};
    TXpb start{Fb::Util()->getXpbBuilder(status, IXpbBuilder::SPB_START, nullptr, 0)};
    fill(status, start.B);
    service->start(status, start.B->getBufferLength(status), start.B->getBuffer(status));
    WaitForService(status, service);
  });
}

}  // namespace

void TFbServices::Backup(const TDbConnectionParams& params, const std::string& backupFile) {
  RunService(params, [&](ThrowStatusWrapper* status, IXpbBuilder* start) {
    start->insertTag(status, isc_action_svc_backup);
    start->insertString(status, isc_spb_dbname, params.Database.c_str());
    start->insertString(status, isc_spb_bkp_file, backupFile.c_str());
    start->insertTag(status, isc_spb_verbose);
  });
}

void TFbServices::Restore(const TDbConnectionParams& params, const std::string& backupFile) {
  std::error_code ec;
  if (std::filesystem::exists(params.Database, ec))
    throw EDatabaseError("Cannot restore over an existing file: " + params.Database);
  try {
    RunService(params, [&](ThrowStatusWrapper* status, IXpbBuilder* start) {
      start->insertTag(status, isc_action_svc_restore);
      start->insertString(status, isc_spb_bkp_file, backupFile.c_str());
      start->insertString(status, isc_spb_dbname, params.Database.c_str());
      start->insertInt(status, isc_spb_options, isc_spb_res_create);
      start->insertTag(status, isc_spb_verbose);
    });
  } catch (...) {
    // The check above found no file, so one here now is taken as the failed restore's remains.
    // Using `ec` keeps a failed removal from replacing the engine's error.
    std::filesystem::remove(params.Database, ec);
    throw;
  }
}
