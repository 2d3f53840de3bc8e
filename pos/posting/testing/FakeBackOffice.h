#pragma once

#include <TestHttpsServer.h>

#include <string>
#include <vector>

// The fake back office (fake_back_office.py) on 127.0.0.1 over HTTPS with a test CA made when it
// starts: checks every signature with botocore's signer, stores posted documents, finds invoices
// by docno and payments by docno prefix, answers scripted faults and records the raw requests.
class TFakeBackOffice {
public:
  TFakeBackOffice(const std::string& accessKey, const std::string& secretKey, const std::string& region = "ap-southeast-5",
                  const std::string& service = "vendraaccount");

  // "127.0.0.1:<port>", the host to put in the credentials.
  std::string Host() const { return "127.0.0.1:" + std::to_string(FServer.Port()); }
  std::string CaFile() const { return FServer.CaFile(); }

  // The `call`-th request (from 1) for `method` and `path` (without query) gets this answer,
  // unchecked; with `hangSeconds` > 0 it gets no answer for that long instead.
  void Fault(const std::string& method, const std::string& path, int call, int status, const std::string& body,
             int hangSeconds = 0);
  std::vector<TTestHttpRequest> Requests() { return FServer.Requests(); }
  // The bodies stored for "salesinvoice" or "customerpayment", oldest first.
  std::vector<std::string> Documents(const std::string& kind);

private:
  TTestHttpsServer FServer;
};
