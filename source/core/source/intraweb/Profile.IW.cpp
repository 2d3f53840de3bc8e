/*
 * Serves a company profile from memory and refreshes it from the database once its deadline has
 * passed. Get holds FLock from start to end, reads one row, fingerprints it and calls Rebuild only
 * when the fingerprint differs from the one in FData. Rebuild first makes the icons and the served
 * copy of the logo, then swaps the cache entries and the members, relying on the lock Get holds.
 */
#include "Profile.IW.h"

#include "Common.IW.h"
#include "ResourceCache.IW.h"

#include <Digest.h>
#include <Framework.Base64.h>
#include <Framework.Connection.h>
#include <WebApplication.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <map>
#include <optional>
#include <stdexcept>

std::function<TProfileProvider*()> CurrentProfileProvider;

namespace {

const char* const c_DefaultLogo = ":/wwwroot/images/default.logo.png";
const int c_IconSizes[] = {192, 512};

struct TLoadedImage {
  QImage Image;
  std::string Format;  // as the image reader names it: "png", "jpeg", "gif", ...
};

// The image in the bytes, or nothing when no reader takes them or they declare a size beyond the
// limit: a logo is small, and a forged header must not make us allocate gigabytes.
std::optional<TLoadedImage> LoadImage(const std::string& bytes) {
  QByteArray data(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!reader.canRead()) return std::nullopt;
  // The size is asked for before read decodes the pixels, so an oversized image costs no pixel
  // memory. The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits, but here
  // gives 4294967296 and is refused. Exactly 4096 by 4096 still passes. A reader that gives no
  // size beforehand goes on to decoding.
  const QSize declared = reader.size();
  if (declared.isValid() &&
      std::uint64_t(declared.width()) * std::uint64_t(declared.height()) > TProfileProvider::c_MaxLogoPixels)
    return std::nullopt;
  TLoadedImage loaded;
  loaded.Format = reader.format().toLower().toStdString();
  if (!reader.read(&loaded.Image) || loaded.Image.isNull()) return std::nullopt;
  return loaded;
}

// Empty when the resource cannot be opened; Rebuild then goes on without making icons.
std::string DefaultLogo() {
  QFile file(c_DefaultLogo);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string EncodePNG(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Throwing here is harmless to the current profile, as Rebuild encodes every icon before it
  // touches the cache.
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("The company logo could not be written as PNG.");
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// How the stored logo is served as it is: its content type, and the file extension that gives
// that type when served from the resource cache.
struct TSourceType {
  const char* ContentType;
  const char* Extension;
};

// Null for formats browsers are not sent unchanged.
const TSourceType* SourceTypeOf(const std::string& format) {
  // Keys are lower case to match the format LoadImage returns. A format not listed, such as "gif",
  // still gets PNG icons but no source file of its own. The map is static, so the returned pointer
  // stays valid.
  static const std::map<std::string, TSourceType> types = {
      {"bmp", {"image/bmp", "bmp"}},   {"png", {"image/png", "png"}},   {"jpeg", {"image/jpeg", "jpg"}},
      {"jpg", {"image/jpeg", "jpg"}},  {"tiff", {"image/tiff", "tif"}}, {"tif", {"image/tiff", "tif"}}};
  const auto it = types.find(format);
  return it == types.end() ? nullptr : &it->second;
}

}  // namespace

TProfileProvider::TProfileProvider(Framework::TDatabaseURI aURI, TTickSource aTicks)
    : FFolder("profile/" + NewRandomId()), FTicks(std::move(aTicks)), FURI(std::move(aURI)) {}

TProfile TProfileProvider::Get() {
  using namespace Framework;
  std::lock_guard lock(FLock);
  const std::uint64_t now = FTicks();
  // The deadline starts at 0, so the first call always reads.
  if (now < FTickCount) return FData;

  std::string companyName, remark, logo;
  {
    // The block releases the connection before the hashing and image work.
    const auto connection = TDBConnectionFactoryCatalog::New(FURI);
    connection->Open();
    TSQLSelectClause select;
    select.AddColumn("CompanyName");
    select.AddColumn("Remark");
    select.AddColumn("Logo");
    select.AddFrom(std::make_shared<TSQLTableClause>("SY_PROFILE"));
    select.SetPage(0, 1);
    const auto query = connection->OpenQuery(select);
    // Without a row the three strings stay empty, which leads to a nameless profile with the
    // default logo.
    if (!query->Eof()) {
      companyName = query->Fields(0).AsString();
      remark = query->Fields(1).AsString();
      logo = query->Fields(2).AsBlob();
    }
    connection->Close();
  }

  std::string fingerprint = SHA256Hex(companyName + remark + Base64Encode(logo));
  // FData has no fingerprint before the first build, so the first successful read rebuilds even
  // when the row is missing.
  if (fingerprint != FData.SHA256)
    Rebuild(std::move(companyName), std::move(remark), std::move(logo), std::move(fingerprint));
  // Counts from before the read and is set only after everything succeeded. A read begun at tick
  // 1000 gives 301000: a call at 300999 gets the copy in memory, one at 301000 reads again.
  FTickCount = now + c_CacheMilliseconds;
  return FData;
}

void TProfileProvider::Rebuild(std::string companyName, std::string remark, std::string logo,
                               std::string fingerprint) {
  TProfile profile;
  profile.CompanyName = std::move(companyName);
  profile.Remark = std::move(remark);
  profile.SourceLogo = FData.SourceLogo;
  std::vector<std::string> iconNames;
  std::string sourceName = FSourceName;
  std::map<std::string, std::string> files;  // resource-cache name: bytes

  std::optional<TLoadedImage> loaded = LoadImage(logo);
  // Covers an empty logo as well as a refused one. The bytes are replaced along with the image,
  // because they are served as the source logo below; the fingerprint remains that of the stored
  // row.
  if (!loaded) {
    logo = DefaultLogo();
    loaded = LoadImage(logo);
  }
  if (loaded) {
    for (const int size : c_IconSizes) {
      const std::string file = fingerprint + "-" + std::to_string(size) + ".png";
      // The ratio is given up so that the icon has exactly the square size announced in Logos: a
      // 400 by 100 logo is stretched to 192 by 192.
      const QImage icon = loaded->Image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      // The cache name has no leading slash while the path given to GetVersionPath has one; folder
      // and file must agree in both for the URL to find the entry.
      iconNames.push_back(FFolder + "/" + file);
      files[iconNames.back()] = EncodePNG(icon);
      profile.Logos.push_back({size, "image/png", TIWResource::GetVersionPath("/" + FFolder, file), size});
    }
    if (const TSourceType* type = SourceTypeOf(loaded->Format)) {
      const std::string file = fingerprint + "." + type->Extension;
      sourceName = FFolder + "/" + file;
      // The bytes can be moved away, as the icons were made from the decoded image.
      files[sourceName] = std::move(logo);
      profile.SourceLogo = {loaded->Image.height(), type->ContentType,
                            TIWResource::GetVersionPath("/" + FFolder, file), loaded->Image.width()};
    }
  }
  profile.SHA256 = std::move(fingerprint);

  // All that may fail is done: the cache and the profile change together from here.
  TResourceCache& cache = TResourceCache::Instance();
  for (auto& [name, bytes] : files) cache.Put(name, std::move(bytes));
  // These names hold the previous fingerprint, which differs from the new one whenever Rebuild
  // runs, so no icon just put in is removed.
  for (const std::string& name : FIconNames) cache.Remove(name);
  // An unchanged name is still the one SourceLogo points to, so its entry has to stay.
  if (FSourceName != sourceName && !FSourceName.empty()) cache.Remove(FSourceName);
  FData = std::move(profile);
  FIconNames = std::move(iconNames);
  FSourceName = std::move(sourceName);
}
