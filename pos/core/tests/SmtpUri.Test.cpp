#include "SmtpUri.h"

#include <gtest/gtest.h>

namespace {

TEST(SmtpUri, DecodesEncodesAndRejectsWhatIsNoSmtpUri) {
  TSMTP_URI uri;
  ASSERT_TRUE(uri.Decode("smtp://pos%40shop.test:p%3Ass%20w@mail.shop.test:2525?from=Shop%20POS"));
  EXPECT_EQ(uri.Host, "mail.shop.test");
  EXPECT_EQ(uri.Port, 2525);
  EXPECT_EQ(uri.UserName, "pos@shop.test");
  EXPECT_EQ(uri.Password, "p:ss w");
  EXPECT_EQ(uri.Sender, "Shop POS");
  EXPECT_EQ(uri.UseTLS, 0);

  TSMTP_URI again;
  ASSERT_TRUE(again.Decode(uri.Encode()));
  EXPECT_EQ(again.Encode(), uri.Encode());

  ASSERT_TRUE(uri.Decode("smtps://mail.shop.test"));
  EXPECT_EQ(uri.Port, 465);
  EXPECT_EQ(uri.UseTLS, 1);
  EXPECT_EQ(uri.UserName, "");

  for (const char* bad : {"", "mail.shop.test", "http://x", "smtp://", "smtp://host:0", "smtp://host:x", "smtp://u%4@host"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(uri.Decode(bad));
    EXPECT_EQ(uri.Host, "");
    EXPECT_EQ(uri.Port, 587);
  }
}

}  // namespace
