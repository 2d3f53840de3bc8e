/*
 * Compares digests, an HMAC and hex output with fixed expected values.
 */
#include "Digest.h"

#include <gtest/gtest.h>

TEST(Digest, KnownValues) {
  EXPECT_EQ(SHA256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SHA256("abc").size(), 32u);
  EXPECT_EQ(BytesToHex(HMACSHA256("key", "The quick brown fox jumps over the lazy dog")),
            "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
  // The length is given because the first byte is zero and would end a C string.
  EXPECT_EQ(BytesToHex(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}
