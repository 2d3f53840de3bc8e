#include "Profile.IW.h"

#include <BackOfficeFixture.h>
#include <DbQuery.h>
#include <FakeClock.h>
#include <WebApplication.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::string Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

std::string PNG(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(0);
  return Encode(image, "PNG");
}

// A 1 x 1 GIF; Qt reads GIF but cannot write it.
const std::string GIF = std::string(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

// The company profile row, a session whose cache the images go to, and a provider on a fake clock.
class ProfileTest : public ::testing::Test {
protected:
  void SetProfile(const std::string& name, const std::string& remark, const std::string& logo) {
    const auto connection = Fixture.Connect();
    TDbQuery query(connection->Db());
    query.SetSQL("UPDATE OR INSERT INTO SY_PROFILE (AutoKey, CompanyName, Remark, Logo) VALUES (1, :N, :R, :L) "
                 "MATCHING (AutoKey)");
    query.ParamByName("N").SetString(name);
    query.ParamByName("R").SetString(remark);
    if (logo.empty()) query.ParamByName("L").Clear();
    else query.ParamByName("L").SetBlob(logo);
    query.ExecSQL();
  }

  // The cached file behind a URL.
  TIWAppCache::TFile Fetch(const std::string& url) {
    const auto file = Application.Cache().Fetch(url.substr(url.rfind('/') + 1));
    if (!file) ADD_FAILURE() << "nothing cached under " << url;
    return file.value_or(TIWAppCache::TFile{});
  }

  // "<width>x<height> <content type>" of each icon as decoded from the cache, then of the source.
  std::vector<std::string> Decoded(const TProfile& profile) {
    std::vector<std::string> result;
    std::vector<TLogo> logos = profile.Logos;
    logos.push_back(profile.SourceLogo);
    for (const TLogo& logo : logos) {
      const TIWAppCache::TFile file = Fetch(logo.URL);
      const QImage image = QImage::fromData(QByteArray::fromStdString(file.Bytes));
      EXPECT_EQ(image.width(), logo.Width);
      EXPECT_EQ(image.height(), logo.Height);
      result.push_back(std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " + file.ContentType);
    }
    return result;
  }

  static std::vector<std::string> URLs(const TProfile& profile) {
    std::vector<std::string> urls;
    for (const TLogo& logo : profile.Logos) urls.push_back(logo.URL);
    return urls;
  }

  TBackOfficeFixture Fixture;
  TIWApplication Application{"s", "t", "/app"};
  TCurrentWebApplicationScope Scope{&Application};
  TFakeClock Clock;
  TProfileProvider Provider{Fixture.URI(), Clock.TickSource()};
};

}  // namespace

TEST_F(ProfileTest, ReadsOncePerFiveMinutesAndRemakesIconsOnlyOnChange) {
  const std::string logo = PNG(300, 200);
  SetProfile("Kassora Demo", "Head office", logo);
  const TProfile first = Provider.Get();
  EXPECT_EQ(first.CompanyName, "Kassora Demo");
  EXPECT_EQ(first.SHA256.size(), 64u);
  EXPECT_EQ(Decoded(first),
            (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "300x200 image/png"}));
  EXPECT_EQ(Fetch(first.SourceLogo.URL).Bytes, logo);

  Clock.Advance(5min);
  const TProfile unchanged = Provider.Get();
  EXPECT_EQ(URLs(unchanged), URLs(first));
  EXPECT_EQ(unchanged.SourceLogo.URL, first.SourceLogo.URL);

  SetProfile("Kassora Demo", "Branch", logo);
  Clock.Advance(5min - 1ms);
  EXPECT_EQ(Provider.Get().Remark, "Head office");
  Clock.Advance(1ms);
  const TProfile changed = Provider.Get();
  EXPECT_EQ(changed.Remark, "Branch");
  ASSERT_EQ(changed.Logos.size(), 2u);
  EXPECT_NE(changed.Logos[0].URL, first.Logos[0].URL);
  EXPECT_NE(changed.Logos[1].URL, first.Logos[1].URL);
  EXPECT_NE(changed.SHA256, first.SHA256);
}

TEST_F(ProfileTest, UnreadableLogosGiveTheDefaultLogo) {
  struct TCase {
    const char* Name;
    std::string Logo;
  };
  // 5000 x 4000 is beyond the pixel limit, though small as a one-bit PNG and readable by Qt.
  const TCase cases[] = {{"empty", ""},
                         {"not an image", "Kassora logo"},
                         {"beyond the pixel limit", PNG(5000, 4000, QImage::Format_Mono)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetProfile("Kassora", c.Name, c.Logo);
    TProfileProvider provider(Fixture.URI(), Clock.TickSource());
    EXPECT_EQ(Decoded(provider.Get()),
              (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "512x512 image/png"}));
  }
}

TEST_F(ProfileTest, GIFLogoMakesIconsButKeepsTheSourceLogo) {
  SetProfile("Kassora", "", Encode(QImage(64, 32, QImage::Format_RGB32), "BMP"));
  const TProfile bmp = Provider.Get();
  EXPECT_EQ(bmp.SourceLogo.MimeType, "image/bmp");

  SetProfile("Kassora", "", GIF);
  Clock.Advance(5min);
  const TProfile gif = Provider.Get();
  EXPECT_EQ(gif.Logos.size(), 2u);
  EXPECT_NE(URLs(gif), URLs(bmp));
  EXPECT_EQ(gif.SourceLogo.URL, bmp.SourceLogo.URL);
  EXPECT_EQ(Decoded(gif), (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "64x32 image/bmp"}));
}

TEST_F(ProfileTest, AFailedReadLeavesTheProfileToBeReadAgain) {
  SetProfile("Kassora", "", PNG(16, 16));
  {
    TCurrentWebApplicationScope noSession(nullptr);
    EXPECT_THROW(Provider.Get(), std::runtime_error);
  }
  const TProfile profile = Provider.Get();
  EXPECT_EQ(profile.CompanyName, "Kassora");
  EXPECT_EQ(profile.Logos.size(), 2u);
}
