#pragma once

#include <TestHttpsServer.h>

#include <string>
#include <vector>

// The e-invoice request portal (einvoice_portal_sim.py) on 127.0.0.1 over HTTPS, under /sandbox
// and /production: takes new requests from callers bearing `token`, keeps each request's receipt
// PDF in `folder` as <request id>.pdf, answers status queries with "Pending" and deletes requests.
// Throws std::runtime_error when it cannot start.
class TEInvoicePortalSim {
public:
  TEInvoicePortalSim(const std::string& token, const std::string& folder);

  std::string Url(const std::string& path) const { return FServer.Url(path); }
  std::string CaFile() const { return FServer.CaFile(); }
  // What the portal did since the last call, one line each (requests taken, deleted, refused).
  std::vector<std::string> TakeNewEvents();

private:
  TTestHttpsServer FServer;
};
