#pragma once

#include <Framework.DatabaseURI.h>
#include <TickSource.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// An image the web application serves.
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
//
// The profile is shared by every web session of the company, so its images are put in the
// resource cache, which serves them to any request without a session, under names holding the
// profile's fingerprint: an address never changes its bytes and browsers may keep them. The images
// of a replaced profile are dropped from the cache.
class TProfileProvider {
public:
  static constexpr std::uint64_t c_MaxLogoPixels = 4096ULL * 4096ULL;
  static constexpr std::uint64_t c_CacheMilliseconds = 5 * 60 * 1000;

  explicit TProfileProvider(Framework::TDatabaseURI aURI, TTickSource aTicks = SteadyTicks);
  TProfileProvider(const TProfileProvider&) = delete;
  TProfileProvider& operator=(const TProfileProvider&) = delete;

  // A copy of the current profile; its URLs are made with the web core's base path and product
  // version hooks. Throws what connecting or reading throws; the profile and its deadline then
  // stay as they were, so the next call reads again.
  TProfile Get();

private:
  // Makes FData from one row and puts its images in the resource cache.
  void Rebuild(std::string companyName, std::string remark, std::string logo, std::string fingerprint);

  std::mutex FLock;
  TProfile FData;
  // The resource-cache names of FData's images. Names begin with a folder of this provider's own,
  // so that two company databases with the same profile never drop each other's images.
  const std::string FFolder;
  std::vector<std::string> FIconNames;
  std::string FSourceName;
  TTickSource FTicks;
  std::uint64_t FTickCount = 0;  // FData is served without reading until the ticks reach this
  Framework::TDatabaseURI FURI;
};

// Answers the profile provider of the current company; set by the host.
extern std::function<TProfileProvider*()> CurrentProfileProvider;
