#include "Profile.IW.h"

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
  const QSize declared = reader.size();
  if (declared.isValid() &&
      std::uint64_t(declared.width()) * std::uint64_t(declared.height()) > TProfileProvider::c_MaxLogoPixels)
    return std::nullopt;
  TLoadedImage loaded;
  loaded.Format = reader.format().toLower().toStdString();
  if (!reader.read(&loaded.Image) || loaded.Image.isNull()) return std::nullopt;
  return loaded;
}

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
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("The company logo could not be written as PNG.");
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The content type under which the stored logo is served as it is; empty for formats browsers
// are not sent unchanged.
std::string SourceContentType(const std::string& format) {
  static const std::map<std::string, std::string> types = {
      {"bmp", "image/bmp"}, {"png", "image/png"}, {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"},
      {"tiff", "image/tiff"}, {"tif", "image/tiff"}};
  const auto it = types.find(format);
  return it == types.end() ? std::string() : it->second;
}

// A new file of the current web session's cache holding the bytes; its URL.
std::string WriteToCache(const std::string& bytes, const std::string& contentType) {
  TIWApplication* application = CurrentWebApplication();
  if (!application) throw std::runtime_error("There is no web session to serve the company logo from.");
  std::string url;
  application->Cache().NewCacheStream(contentType, nullptr, TCacheType::Session, url) = bytes;
  return url;
}

}  // namespace

TProfileProvider::TProfileProvider(Framework::TDatabaseURI aURI, TTickSource aTicks)
    : FTicks(std::move(aTicks)), FURI(std::move(aURI)) {}

TProfile TProfileProvider::Get() {
  using namespace Framework;
  std::lock_guard lock(FLock);
  const std::uint64_t now = FTicks();
  if (now < FTickCount) return FData;

  std::string companyName, remark, logo;
  {
    const auto connection = TDBConnectionFactoryCatalog::New(FURI);
    connection->Open();
    TSQLSelectClause select;
    select.AddColumn("CompanyName");
    select.AddColumn("Remark");
    select.AddColumn("Logo");
    select.AddFrom(std::make_shared<TSQLTableClause>("SY_PROFILE"));
    select.SetPage(0, 1);
    const auto query = connection->OpenQuery(select);
    if (!query->Eof()) {
      companyName = query->Fields(0).AsString();
      remark = query->Fields(1).AsString();
      logo = query->Fields(2).AsBlob();
    }
    connection->Close();
  }

  std::string fingerprint = SHA256Hex(companyName + remark + Base64Encode(logo));
  if (fingerprint != FData.SHA256)
    FData = Rebuild(FData, std::move(companyName), std::move(remark), std::move(logo), std::move(fingerprint));
  FTickCount = now + c_CacheMilliseconds;
  return FData;
}

TProfile TProfileProvider::Rebuild(const TProfile& previous, std::string companyName, std::string remark,
                                   std::string logo, std::string fingerprint) const {
  TProfile profile;
  profile.SHA256 = std::move(fingerprint);
  profile.CompanyName = std::move(companyName);
  profile.Remark = std::move(remark);
  profile.SourceLogo = previous.SourceLogo;

  std::optional<TLoadedImage> loaded = LoadImage(logo);
  if (!loaded) {
    logo = DefaultLogo();
    loaded = LoadImage(logo);
  }
  if (!loaded) return profile;

  for (const int size : c_IconSizes) {
    const QImage icon = loaded->Image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    profile.Logos.push_back({size, "image/png", WriteToCache(EncodePNG(icon), "image/png"), size});
  }
  const std::string sourceType = SourceContentType(loaded->Format);
  if (!sourceType.empty())
    profile.SourceLogo = {loaded->Image.height(), sourceType, WriteToCache(logo, sourceType), loaded->Image.width()};
  return profile;
}
