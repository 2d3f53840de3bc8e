/*
 * Checks how a profile provider turns one database row into image addresses that a web server
 * answers. A test writes the row, moves a fake clock, asks the provider for the profile, then
 * fetches the addresses with curl and decodes the bytes. The provider keeps its answer for five
 * minutes, so a test must advance the clock before a changed row shows. From the logo come two
 * square icons of 192 and 512 pixels, and the source logo is served beside them.
 */
#include "Profile.IW.h"

#include <BackOfficeFixture.h>
#include <DbQuery.h>
#include <FakeClock.h>
#include <TestSupport.h>
#include <WebTestHost.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;

namespace {

// Writes the image into memory through a QBuffer, which has to be open before save can use it. A
// format that Qt cannot write fails the expectation.
std::string Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

std::string PNG(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  // A new QImage has undefined pixels; filling it makes the encoded bytes the same on each run.
  image.fill(0);
  return Encode(image, "PNG");
}

// A 1 x 1 GIF; Qt reads GIF but cannot write it.
const std::string GIF = std::string(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

// What the web server answered for a GET.
struct TServed {
  int Status = 0;
  std::string ContentType;
  std::string CacheControl;
  std::string Bytes;
};

// The company profile row, a web server serving the images, and a provider on a fake clock.
class ProfileTest : public ::testing::Test {
protected:
  // The members exist by now, so the server can start; Fetch needs it running.
  ProfileTest() { Host.Start(); }

  void Execute(const std::string& sql) {
    const auto connection = Fixture.Connect();
    TDbQuery query(connection->Db());
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // Writes the row with AutoKey 1: the first call inserts it and later ones overwrite it, as
  // MATCHING finds it by that key. The values go in as parameters, so the logo's bytes need no
  // quoting.
  void SetProfile(const std::string& name, const std::string& remark, const std::string& logo) {
    const auto connection = Fixture.Connect();
    TDbQuery query(connection->Db());
    query.SetSQL("UPDATE OR INSERT INTO SY_PROFILE (AutoKey, CompanyName, Remark, Logo) VALUES (1, :N, :R, :L) "
                 "MATCHING (AutoKey)");
    query.ParamByName("N").SetString(name);
    query.ParamByName("R").SetString(remark);
    // An empty logo is stored as NULL and not as a blob of no bytes.
    if (logo.empty()) query.ParamByName("L").Clear();
    else query.ParamByName("L").SetBlob(logo);
    query.ExecSQL();
  }

  // The URL fetched from the server, in the session of the id when one is given.
  TServed Fetch(const std::string& url, const std::string& sessionId = {}) {
    const std::string cookie = sessionId.empty() ? std::string() : "-b KSESSIONID=" + sessionId + " ";
    // The -i option puts the headers in front of the body, so one reply carries both. Quoting
    // keeps the shell from expanding characters of the address.
    const std::string reply = ShellOutput("curl -s -i " + cookie + ShellQuote(Host.Origin() + url));
    // The first empty line ends the headers. Searching from the front matters, since image bytes
    // may hold the same four characters.
    const std::size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos) {
      ADD_FAILURE() << "no answer for " << url;
      return {};
    }
    TServed served;
    served.Bytes = reply.substr(end + 4);
    std::istringstream head(reply.substr(0, end));
    std::string line;
    std::getline(head, line);
    // In "HTTP/1.1 200 OK" the number starts after the first blank, and stoi stops at the next
    // one.
    served.Status = std::stoi(line.substr(line.find(' ') + 1));
    while (std::getline(head, line)) {
      const std::size_t colon = line.find(':');
      // Header names ignore letter case, so they are lowered before the comparison.
      const std::string name = QString::fromStdString(line.substr(0, colon)).toLower().toStdString();
      const std::string value = line.substr(colon + 2, line.size() - colon - 3);  // without the "\r"
      if (name == "content-type") served.ContentType = value;
      if (name == "cache-control") served.CacheControl = value;
    }
    return served;
  }

  // "<width>x<height> <content type>" of each icon as decoded from the cache, then of the source.
  std::vector<std::string> Decoded(const TProfile& profile) {
    std::vector<std::string> result;
    // A copy, so the source logo can be put last without changing the profile.
    std::vector<TLogo> logos = profile.Logos;
    logos.push_back(profile.SourceLogo);
    for (const TLogo& logo : logos) {
      const TServed file = Fetch(logo.URL);
      EXPECT_EQ(file.Status, 200) << logo.URL;
      // Bytes that cannot be decoded give a null image of 0 x 0, which the size checks below then
      // report.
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

  // The icons' URLs, then the stored logo's.
  static std::vector<std::string> AllURLs(const TProfile& profile) {
    std::vector<std::string> urls = URLs(profile);
    urls.push_back(profile.SourceLogo.URL);
    return urls;
  }

  // Fixture and Clock must stay declared before Provider, whose initialiser uses both.
  TBackOfficeFixture Fixture;
  TWebTestHost Host{{}};
  TFakeClock Clock;
  TProfileProvider Provider{Fixture.URI(), Clock.TickSource()};
};

}  // namespace

TEST_F(ProfileTest, ReadsOncePerFiveMinutesAndRemakesIconsOnlyOnChange) {
  const std::string logo = PNG(300, 200);
  SetProfile("Kassora Demo", "Head office", logo);
  const TProfile first = Provider.Get();
  EXPECT_EQ(first.CompanyName, "Kassora Demo");
  // A SHA-256 value has 32 bytes, which makes 64 hexadecimal digits.
  EXPECT_EQ(first.SHA256.size(), 64u);
  EXPECT_EQ(Decoded(first),
            (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "300x200 image/png"}));
  // The stored logo is served byte for byte, not encoded again.
  EXPECT_EQ(Fetch(first.SourceLogo.URL).Bytes, logo);

  // At exactly five minutes the kept answer has run out, but the row is the same, so the addresses
  // stay.
  Clock.Advance(5min);
  const TProfile unchanged = Provider.Get();
  EXPECT_EQ(URLs(unchanged), URLs(first));
  EXPECT_EQ(unchanged.SourceLogo.URL, first.SourceLogo.URL);

  SetProfile("Kassora Demo", "Branch", logo);
  // The last read was at 5 min. At 10 min less 1 ms the old remark is still given, and at 10 min
  // the row is read again.
  Clock.Advance(5min - 1ms);
  EXPECT_EQ(Provider.Get().Remark, "Head office");
  Clock.Advance(1ms);
  const TProfile changed = Provider.Get();
  EXPECT_EQ(changed.Remark, "Branch");
  ASSERT_EQ(changed.Logos.size(), 2u);
  // Only the remark differs, not the logo, yet both icons get new addresses.
  EXPECT_NE(changed.Logos[0].URL, first.Logos[0].URL);
  EXPECT_NE(changed.Logos[1].URL, first.Logos[1].URL);
  EXPECT_NE(changed.SHA256, first.SHA256);
  // Once the profile is replaced, its old addresses answer 404, that of the stored logo included.
  for (const std::string& url : AllURLs(first)) EXPECT_EQ(Fetch(url).Status, 404) << url;
  EXPECT_EQ(Decoded(changed).size(), 3u);
}

TEST_F(ProfileTest, EverySessionFetchesTheImagesWhileTheProfileIsCurrent) {
  SetProfile("Kassora Demo", "Head office", PNG(300, 200));
  TWebSessions& sessions = Host.Server().Sessions();
  const std::shared_ptr<TIWApplication> first = sessions.Create(), second = sessions.Create();
  const auto getIn = [&](TIWApplication& session) {
    // The scope makes the session the current one just for this call, so each profile is read
    // within a known session.
    TCurrentWebApplicationScope scope(&session);
    return Provider.Get();
  };
  const TProfile profile = getIn(*first);
  // Lets the kept answer run out, so that the second session asks for a fresh read and must still
  // get the same addresses.
  Clock.Advance(5min);
  EXPECT_EQ(AllURLs(getIn(*second)), AllURLs(profile));

  const std::vector<std::string> urls = AllURLs(profile);
  std::vector<std::string> bytes;
  for (const std::string& url : urls) bytes.push_back(Fetch(url, first->SessionId()).Bytes);
  // The first read ran in this session; the images have to outlive it.
  sessions.Remove(first->SessionId());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    SCOPED_TRACE(urls[i]);
    // The empty id stands for a request without a session cookie.
    for (const std::string& session : {second->SessionId(), std::string()}) {
      const TServed served = Fetch(urls[i], session);
      EXPECT_EQ(served.Status, 200);
      EXPECT_EQ(served.ContentType, "image/png");
      // Browsers may keep an immutable file without asking again, which fits because a changed
      // profile gets new addresses.
      EXPECT_NE(served.CacheControl.find("immutable"), std::string::npos) << served.CacheControl;
      EXPECT_EQ(served.Bytes, bytes[i]);
    }
  }
  // The address names the profile's fingerprint; another one is nothing served.
  std::string unknown = urls[0];
  // The replacement is as long as a real fingerprint, so only its value is wrong and not its form.
  unknown.replace(unknown.find(profile.SHA256), profile.SHA256.size(), std::string(64, 'a'));
  EXPECT_EQ(Fetch(unknown, second->SessionId()).Status, 404);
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
    // A new provider has no kept answer, so each case is read at once without moving the clock.
    TProfileProvider provider(Fixture.URI(), Clock.TickSource());
    EXPECT_EQ(Decoded(provider.Get()),
              (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "512x512 image/png"}));
  }
}

TEST_F(ProfileTest, StoredLogoIsServedAsItIsAndAGIFKeepsThePreviousOne) {
  const std::pair<const char*, std::string> sources[] = {{"BMP", "image/bmp"}, {"TIFF", "image/tiff"}};
  TProfile previous;
  for (const auto& [format, contentType] : sources) {
    SCOPED_TRACE(format);
    SetProfile("Kassora", format, Encode(QImage(64, 32, QImage::Format_RGB32), format));
    // Here one provider serves all the formats, so five minutes must pass before each row is seen.
    Clock.Advance(5min);
    previous = Provider.Get();
    EXPECT_EQ(previous.SourceLogo.MimeType, contentType);
    EXPECT_EQ(Decoded(previous), (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "64x32 " + contentType}));
  }

  SetProfile("Kassora", "", GIF);
  Clock.Advance(5min);
  const TProfile gif = Provider.Get();
  // The row changed, so the icons get new addresses, but the GIF does not replace the source logo:
  // that is still the TIFF from the last turn of the loop, at its old address.
  EXPECT_EQ(gif.Logos.size(), 2u);
  EXPECT_NE(URLs(gif), URLs(previous));
  EXPECT_EQ(gif.SourceLogo.URL, previous.SourceLogo.URL);
  EXPECT_EQ(Decoded(gif), (std::vector<std::string>{"192x192 image/png", "512x512 image/png", "64x32 image/tiff"}));
}

TEST_F(ProfileTest, AFailedReadLeavesTheProfileToBeReadAgain) {
  SetProfile("Kassora", "", PNG(16, 16));
  // Renaming a column makes the provider's read fail while the row itself stays intact.
  Execute("ALTER TABLE SY_PROFILE ALTER COLUMN Remark TO Remark_Gone");
  EXPECT_ANY_THROW(Provider.Get());
  Execute("ALTER TABLE SY_PROFILE ALTER COLUMN Remark_Gone TO Remark");
  // The clock has not moved, so this works only if the failed read was not kept as an answer for
  // five minutes.
  const TProfile profile = Provider.Get();
  EXPECT_EQ(profile.CompanyName, "Kassora");
  EXPECT_EQ(profile.Logos.size(), 2u);
}
