#pragma once

#include <TestHttpsServer.h>

#include <string>

// What the metadata service simulator hands out.
struct TMetadataServiceSimOptions {
  std::string PackageFile;  // the data package; none when empty
  std::string Pin;          // the pairing PIN it accepts
  std::string Token;        // sent in x-token with the package; empty: SandboxAccessToken("DEVICE-SIM")
  std::string Hash;         // the terminal's hash, sent in x-hash and expected back
};

// An e-invoice portal access token of the sandbox for `terminal`, as the service hands them out (the
// program reads it without checking its signature; the portal simulator takes any).
std::string SandboxAccessToken(const std::string& terminal);

// The metadata service on 127.0.0.1 as the program's synchronisation talks to it, at /metadata:
//  - "?pin=<PIN>&version=<program version>" answers 200 with the package, its uuid in
//    Content-Disposition, x-hash, x-synctime and x-token;
//  - "?uuid=<uuid>&hash=<hash>&version=<program version>" (a paired terminal) answers 204;
//  - anything else, a wrong PIN among them, answers 404 with a JSON message.
// The package's uuid and sync time come from its file name (uuid "_" yyyymmddhhnnss, in UTC);
// a name without them gives a fixed uuid and the file's modification time.
// Throws std::runtime_error when the package cannot be read or the server cannot start.
class TMetadataServiceSim {
public:
  explicit TMetadataServiceSim(const TMetadataServiceSimOptions& options);

  std::string EndpointUrl() const;  // https://127.0.0.1:<port>/metadata
  std::string CaFile() const { return FServer.CaFile(); }
  const std::string& PackageUuid() const { return FUuid; }

private:
  TTestHttpsServer FServer;
  std::string FUuid;
};
