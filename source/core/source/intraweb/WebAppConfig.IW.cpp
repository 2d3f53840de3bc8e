/*
 * Fills the binary records that describe an SNI certificate binding and provides the two
 * configuration classes for URL reservations and certificates. NewSslSniSet extends the key built
 * by NewSslSniKey, writing numbers and pointers at fixed offsets. The configuration classes do not
 * use these records here: their operations clear the error text and then throw.
 */
#include "WebAppConfig.IW.h"

#include "Common.IW.h"

#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace {

constexpr const char* Unit = "WebAppConfig.IW";
constexpr std::uint32_t DisableLegacyTls = 0x400;

template <class T>
void Put(TSslSniRecord& record, std::size_t offset, T value) {
  std::memcpy(record.Bytes.data() + offset, &value, sizeof value);  // little-endian, as the interface takes it
}

// Widened to 64 bits first, so the field takes eight bytes whatever the pointer size of the build.
void PutPointer(TSslSniRecord& record, std::size_t offset, const void* pointer) {
  Put(record, offset, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

std::u16string Utf16(const std::string& text) {
  std::u16string result;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    // The lead byte gives the sequence length, and 0 marks a byte that cannot start one. For E2 82
    // AC the length is 3, the mask 0x7F >> 3 keeps 2, and the two following bytes bring the code
    // to 0x20AC.
    const int length = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) throw std::invalid_argument("Host names and store names are UTF-8 text.");
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (text[i + k] & 0x3F);
    if (code >= 0x10000) {
      // Codes above 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600 after the subtraction,
      // which gives D83D and DE00.
      result += char16_t(0xD800 + ((code - 0x10000) >> 10));
      result += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      result += char16_t(code);
    }
    i += length;
  }
  return result;
}

// Every Apply and Delete starts by initialising the HTTP Server API for configuration; this
// platform has none, so they fail here and nothing is ever reported as done.
[[noreturn]] void NoHttpServerApi() {
  throw std::runtime_error("This platform has no HTTP Server API: URL reservations and certificate bindings "
                           "are not configured here.");
}

// The static object below registers both factories during static initialisation and withdraws them
// at exit, so no explicit set-up call is needed.
struct TRegistration {
  TRegistration() {
    Framework::TConfigFactory_URLACL::Register([] { return std::make_unique<TIWConfig_URLACL>(); });
    Framework::TConfigFactory_SSLCert::Register([] { return std::make_unique<TIWConfig_SSLCert>(); });
  }
  ~TRegistration() {
    Framework::TConfigFactory_URLACL::UnRegister();
    Framework::TConfigFactory_SSLCert::UnRegister();
  }
} Registration;

}  // namespace

std::unique_ptr<TSslSniRecord> NewSslSniKey(const std::string& aHost, std::uint16_t aPort) {
  auto record = std::make_unique<TSslSniRecord>();
  record->Host = Utf16(aHost);
  Put<std::uint16_t>(*record, 0, 2);  // AF_INET
  // High byte first: port 443 (0x01BB) is stored as 01 BB. The address bytes after it stay zero.
  record->Bytes[2] = std::uint8_t(aPort >> 8);
  record->Bytes[3] = std::uint8_t(aPort & 0xFF);
  PutPointer(*record, 128, record->Host.c_str());
  return record;
}

std::unique_ptr<TSslSniRecord> NewSslSniSet(const std::string& aHost, std::uint16_t aPort, const std::string& aCertHash,
                                            const std::string& aCertStoreName) {
  auto record = NewSslSniKey(aHost, aPort);
  // The texts must have their final values before their pointers are written below; a later
  // assignment could move a buffer and leave the record pointing at freed memory.
  record->CertHash = aCertHash;
  record->CertStoreName = Utf16(aCertStoreName);
  Put<std::uint32_t>(*record, 136, std::uint32_t(record->CertHash.size()));
  PutPointer(*record, 144, record->CertHash.data());
  std::uint8_t guid[16];
  if (RAND_bytes(guid, sizeof guid) != 1) throw std::runtime_error("No random bytes for an application id.");
  guid[7] = std::uint8_t((guid[7] & 0x0F) | 0x40);  // version 4 (Data3 is stored little-endian)
  // Sets the two top bits to 10, the standard GUID variant; 0xFF becomes 0xBF.
  guid[8] = std::uint8_t((guid[8] & 0x3F) | 0x80);
  std::memcpy(record->Bytes.data() + 152, guid, sizeof guid);
  PutPointer(*record, 168, record->CertStoreName.c_str());
  Put<std::uint32_t>(*record, 208, DisableLegacyTls);
  return record;
}

bool TIWConfig_URLACL::Apply(const std::string&, std::string& aError) {
  aError.clear();
  NoHttpServerApi();
}

bool TIWConfig_URLACL::Delete(const std::string&, std::string& aError) {
  aError.clear();
  NoHttpServerApi();
}

bool TIWConfig_URLACL::Query(const std::string&, std::string& aError) {
  aError.clear();
  // The assertion throws, so the return after it only satisfies the signature.
  IWAssert(false, Unit, "Query of a URL reservation is not implemented.");
  return false;
}

bool TIWConfig_SSLCert::Apply(const std::string&, std::uint16_t, const std::string&, const std::string&,
                              std::string& aError) {
  aError.clear();
  NoHttpServerApi();
}

bool TIWConfig_SSLCert::Delete(const std::string&, std::uint16_t, std::string& aError) {
  aError.clear();
  NoHttpServerApi();
}

bool TIWConfig_SSLCert::Query(const std::string&, std::uint16_t, std::string&, std::string&, std::string& aError) {
  aError.clear();
  IWAssert(false, Unit, "Query of a certificate binding is not implemented.");
  return false;
}
