#pragma once

#include <Framework.Config.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The URL reservation and the SNI certificate binding of the kernel HTTP server's configuration
// interface (the HTTP Server API). The records are laid out byte for byte as that interface takes
// them on 64-bit Windows; on a platform without it, Apply and Delete throw std::runtime_error
// saying so, never a success. Query is not implemented: calling it is a programming error.
// Loading the web core registers both classes with the framework's configuration factories.

// The configuration ids of the HTTP Server API, in its order.
enum class HTTP_SERVICE_CONFIG_ID_Patch : std::uint32_t {
  HttpServiceConfigIPListenList_Patch,
  HttpServiceConfigSSLCertInfo_Patch,
  HttpServiceConfigUrlAclInfo_Patch,
  HttpServiceConfigTimeout_Patch,
  HttpServiceConfigCache_Patch,
  HttpServiceConfigSslSniCertInfo_Patch,
  HttpServiceConfigSslCcsCertInfo_Patch,
  HttpServiceConfigSetting_Patch,
  HttpServiceConfigSslCertInfoEx_Patch,
  HttpServiceConfigSslSniCertInfoEx_Patch,
  HttpServiceConfigSslCcsCertInfoEx_Patch,
  HttpServiceConfigSslScopedCcsCertInfo_Patch,
  HttpServiceConfigSslScopedCcsCertInfoEx_Patch,
  HttpServiceConfigMax_Patch,
};

// The SNI certificate record (HTTP_SERVICE_CONFIG_SSL_SNI_SET) and the texts its pointers name.
// The pointers point into this object, so it is neither copied nor moved.
struct TSslSniRecord {
  static constexpr std::size_t Size = 216;
  static constexpr std::size_t KeySize = 136;  // socket address and host name pointer

  std::array<std::uint8_t, Size> Bytes{};
  std::u16string Host;
  std::string CertHash;
  std::u16string CertStoreName;

  TSslSniRecord() = default;
  TSslSniRecord(const TSslSniRecord&) = delete;
  TSslSniRecord& operator=(const TSslSniRecord&) = delete;
};

// A record holding only the key: IPv4 0.0.0.0 at `aPort` (network byte order) and the host name.
std::unique_ptr<TSslSniRecord> NewSslSniKey(const std::string& aHost, std::uint16_t aPort);
// The whole record: the key, the certificate hash and store name, a fresh random application id
// at offset 152 and the flag that turns legacy TLS off.
std::unique_ptr<TSslSniRecord> NewSslSniSet(const std::string& aHost, std::uint16_t aPort, const std::string& aCertHash,
                                            const std::string& aCertStoreName);

class TIWConfig_URLACL : public Framework::TConfig_URLACL {
public:
  // Lets the built-in Users group register the prefix.
  static constexpr const char16_t* SecurityDescriptor = u"D:(A;;GX;;;BU)";
  bool Apply(const std::string& aURL, std::string& aError) override;
  bool Delete(const std::string& aURL, std::string& aError) override;
  bool Query(const std::string& aURL, std::string& aError) override;
};

class TIWConfig_SSLCert : public Framework::TConfig_SSLCert {
public:
  bool Apply(const std::string& aHost, std::uint16_t aPort, const std::string& aCertHash,
             const std::string& aCertStoreName, std::string& aError) override;
  bool Delete(const std::string& aHost, std::uint16_t aPort, std::string& aError) override;
  bool Query(const std::string& aHost, std::uint16_t aPort, std::string& aCertHash, std::string& aCertStoreName,
             std::string& aError) override;
};
