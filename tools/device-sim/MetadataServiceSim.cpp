/*
 * Prepares fixed HTTPS answers for a terminal that pairs and for one already paired, all in the
 * constructor. The package's file name supplies the uuid and the sync time. Answers are registered
 * under path and query together, so parameter order, encoding and version must match what the
 * program sends.
 */
#include "MetadataServiceSim.h"

#include <AppInfo.h>
#include <Digest.h>
#include <GeneralHelpers.h>
#include <MyInvois.Token.h>
#include <SyncMetadata.h>
#include <TimeHelpers.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr const char* FallbackUuid = "0d1e5c3a-9f6b-4a27-8c44-6b2f0e7a9d18";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the data package " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The package's sync time as an HTTP date: the stamp of its name, else its modification time.
std::string SyncTimeOf(const std::string& path, const std::string& stamp) {
  TUtcTime utc;
  if (stamp.size() >= 14) {
    utc = TUtcTime{ParseSyncStamp(stamp).time_since_epoch()};
  } else {
    // The file clock may count from another epoch, so its time is converted to system time before
    // it is cut to whole seconds.
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    utc = std::chrono::floor<std::chrono::seconds>(written);
  }
  return FormatHTTPDate(UtcToLocal(utc));
}

// The message goes into the JSON unescaped, so it must hold no quotes or backslashes.
TTestHttpAnswer JsonError(int status, const std::string& message) {
  return {.Status = status, .Headers = {{"Content-Type", "application/json"}},
          .Body = R"({"message":")" + message + R"("})"};
}

}  // namespace

std::string SandboxAccessToken(const std::string& terminal) {
  using MyInvois::Base64UrlEncode;
  // The signature covers the encoded header and payload joined by a dot. Nothing in it varies with
  // time, so the same terminal name gives the same token.
  const std::string signedPart = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." +
                                 Base64UrlEncode(R"({"sub":")" + terminal + R"(","env":"sandbox","aud":["eiv"]})");
  return signedPart + "." + Base64UrlEncode(HMACSHA256("device-sim", signedPart));
}

TMetadataServiceSim::TMetadataServiceSim(const TMetadataServiceSimOptions& options) : FUuid(FallbackUuid) {
  const std::string version = "&version=" + PercentEncode(GetAppVersion());
  // Set before the early return, so without a package this is the one answer there is.
  FServer.Answer("GET", "/metadata", JsonError(404, "Unknown or expired PIN."));
  if (options.PackageFile.empty()) return;

  const std::string name = fs::path(options.PackageFile).stem().string();
  // Without "_" cut is npos: substr(0, cut) then takes the whole name, so a bare uuid still
  // counts. The stamp needs its own test, because npos + 1 wraps to 0 and would return the whole
  // name.
  const std::size_t cut = name.find('_');
  if (IsGUIDText(name.substr(0, cut))) FUuid = name.substr(0, cut);
  const std::string stamp = cut == std::string::npos ? std::string() : name.substr(cut + 1);

  FServer.Answer("GET", "/metadata?pin=" + PercentEncode(options.Pin) + version,
                 {.Status = 200,
                  .Headers = {{"Content-Type", "application/zip"},
                              {"Content-Disposition", "attachment; filename=\"" + FUuid + ".zip\""},
                              {"x-hash", options.Hash},
                              {"x-synctime", SyncTimeOf(options.PackageFile, stamp)},
                              {"x-token", options.Token.empty() ? SandboxAccessToken("DEVICE-SIM") : options.Token}},
                  .Body = ReadFile(options.PackageFile)});
  // Expects the uuid and hash handed out on pairing; 204 carries no package.
  FServer.Answer("GET", "/metadata?uuid=" + PercentEncode(FUuid) + "&hash=" + PercentEncode(options.Hash) + version,
                 {.Status = 204});
}

std::string TMetadataServiceSim::EndpointUrl() const { return FServer.Url("/metadata"); }
