/*
 * Checks the binary records built for SSL host-name bindings, byte by byte, and how the URL and
 * certificate configuration objects fail when the server API is absent. The records hold raw
 * pointers into strings owned by the same object, so the tests compare stored addresses as well as
 * values.
 */
#include "Common.IW.h"
#include "WebAppConfig.IW.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

template <class T>
T At(const TSslSniRecord& record, std::size_t offset) {
  // Copying avoids a misaligned read, since an offset into the byte array need not suit T. The
  // caller must keep offset plus size inside the record.
  T value;
  std::memcpy(&value, record.Bytes.data() + offset, sizeof value);
  return value;
}

std::uintptr_t Pointer(const TSslSniRecord& record, std::size_t offset) { return At<std::uint64_t>(record, offset); }

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  // A space follows every byte, the last one too, so the expected strings end in a space.
  for (std::size_t i = 0; i < count; ++i) text += std::string{Digits[bytes[i] >> 4], Digits[bytes[i] & 15], ' '};
  return text;
}

}  // namespace

TEST(WebAppConfig, SniKeyAndRecordLayout) {
  const auto key = NewSslSniKey("shop.example.test", 443);
  // The port is stored high byte first: 443 is 0x01BB, so the bytes are 01 BB. Below, 8443 gives
  // 20 FB.
  EXPECT_EQ(Hex(key->Bytes.data(), 8), "02 00 01 BB 00 00 00 00 ");
  // The record points into its own Host string, so Host must not be changed or reallocated while
  // the record is in use.
  EXPECT_EQ(Pointer(*key, 128), reinterpret_cast<std::uintptr_t>(key->Host.c_str()));
  EXPECT_EQ(key->Host, u"shop.example.test");
  // A key alone leaves everything behind the key part zero.
  for (std::size_t i = TSslSniRecord::KeySize; i < TSslSniRecord::Size; ++i) EXPECT_EQ(key->Bytes[i], 0) << i;

  const auto set = NewSslSniSet("kassé.test", 8443, std::string(20, '\xAB'), "My");
  EXPECT_EQ(Hex(set->Bytes.data(), 4), "02 00 20 FB ");
  EXPECT_EQ(set->Host, u"kassé.test");
  EXPECT_EQ(At<std::uint32_t>(*set, 136), 20u);
  EXPECT_EQ(Pointer(*set, 144), reinterpret_cast<std::uintptr_t>(set->CertHash.data()));
  EXPECT_EQ(Pointer(*set, 168), reinterpret_cast<std::uintptr_t>(set->CertStoreName.c_str()));
  EXPECT_EQ(At<std::uint32_t>(*set, 208), 0x400u);
  for (std::size_t offset : {140u, 176u, 180u, 184u, 188u, 192u, 200u, 212u}) EXPECT_EQ(At<std::uint32_t>(*set, offset), 0u) << offset;
  // The 64-bit reads also cover bytes 196 to 199 and 204 to 207, which the 32-bit checks above
  // skip.
  EXPECT_EQ(At<std::uint64_t>(*set, 192) | At<std::uint64_t>(*set, 200), 0u);

  const auto other = NewSslSniSet("kassé.test", 8443, std::string(20, '\xAB'), "My");
  // Equal arguments still give different bytes at 152, so these 16 are made afresh for each
  // record.
  EXPECT_NE(std::memcmp(set->Bytes.data() + 152, other->Bytes.data() + 152, 16), 0);
  EXPECT_NE(Hex(set->Bytes.data() + 152, 16), std::string(48, ' ').replace(0, 48, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "));
}

TEST(WebAppConfig, RegisteredAndNeverReportsSuccessWithoutTheServerApi) {
  const auto acl = Framework::TConfigFactory_URLACL::New();
  const auto cert = Framework::TConfigFactory_SSLCert::New();
  ASSERT_TRUE(acl && cert);
  // The stale text shows that Apply clears the message before it throws.
  std::string error = "stale", hash, store;
  EXPECT_THROW(acl->Apply("http://+:8080/", error), std::runtime_error);
  EXPECT_EQ(error, "");
  EXPECT_THROW(acl->Delete("http://+:8080/", error), std::runtime_error);
  EXPECT_THROW(cert->Apply("shop.test", 443, "hash", "My", error), std::runtime_error);
  EXPECT_THROW(cert->Delete("shop.test", 443, error), std::runtime_error);
  EXPECT_THROW(acl->Query("http://+:8080/", error), EIWAssertion);
  EXPECT_THROW(cert->Query("shop.test", 443, hash, store, error), EIWAssertion);
}
