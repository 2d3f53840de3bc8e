#pragma once

#include <Framework.DatabaseURI.h>
#include <TickSource.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// An image the web application serves from the session's cache.
struct TLogo {
  std::int32_t Height = 0;
  std::string MimeType;
  std::string URL;
  std::int32_t Width = 0;
};

// The company as the back-office pages show it: name, remark, the icons made from its logo (192
// and 512 pixels square, PNG) and the stored logo unchanged. SHA256 identifies the content last
// read (lower-case hex).
struct TProfile {
  std::string CompanyName;
  std::vector<TLogo> Logos;
  std::string Remark;
  std::string SHA256;
  TLogo SourceLogo;
};

// The profile of one company database, read from SY_PROFILE at most once every five minutes.
// Icons are made again only when name, remark or logo changed, so unchanged content keeps its
// icon URLs. A logo that no image reader takes, or that declares more than c_MaxLogoPixels, is
// replaced by the built-in default logo. Get may be called from any request thread: callers wait
// for one another's database read.
class TProfileProvider {
public:
  static constexpr std::uint64_t c_MaxLogoPixels = 4096ULL * 4096ULL;
  static constexpr std::uint64_t c_CacheMilliseconds = 5 * 60 * 1000;

  explicit TProfileProvider(Framework::TDatabaseURI aURI, TTickSource aTicks = SteadyTicks);
  TProfileProvider(const TProfileProvider&) = delete;
  TProfileProvider& operator=(const TProfileProvider&) = delete;

  // A copy of the current profile. Images go into the cache of the web session the calling
  // thread serves. Throws what connecting or reading throws, and std::runtime_error when there
  // is no web session to cache images in; the profile and its deadline then stay as they were,
  // so the next call reads again.
  TProfile Get();

private:
  // The profile made from one row; images written to the current session's cache.
  TProfile Rebuild(const TProfile& previous, std::string companyName, std::string remark, std::string logo,
                   std::string fingerprint) const;

  std::mutex FLock;
  TProfile FData;
  TTickSource FTicks;
  std::uint64_t FTickCount = 0;  // FData is served without reading until the ticks reach this
  Framework::TDatabaseURI FURI;
};

// Answers the profile provider of the current company; set by the host.
extern std::function<TProfileProvider*()> CurrentProfileProvider;
