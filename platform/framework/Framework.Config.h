#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Framework {

// The machine-wide settings a web server needs before it can listen: a URL reservation that lets
// the server process take its URL prefix, and the certificate binding of a host name and port for
// HTTPS. Every operation empties aError first and returns true on success.
class TConfig_URLACL {
public:
  virtual ~TConfig_URLACL() = default;
  virtual bool Apply(const std::string& aURL, std::string& aError) = 0;
  virtual bool Delete(const std::string& aURL, std::string& aError) = 0;
  virtual bool Query(const std::string& aURL, std::string& aError) = 0;
};

class TConfig_SSLCert {
public:
  virtual ~TConfig_SSLCert() = default;
  virtual bool Apply(const std::string& aHost, std::uint16_t aPort, const std::string& aCertHash,
                     const std::string& aCertStoreName, std::string& aError) = 0;
  virtual bool Delete(const std::string& aHost, std::uint16_t aPort, std::string& aError) = 0;
  virtual bool Query(const std::string& aHost, std::uint16_t aPort, std::string& aCertHash,
                     std::string& aCertStoreName, std::string& aError) = 0;
};

// Where the configuration code gets its implementations: the web core registers one creator of
// each kind when it loads and removes it when it unloads. New gives null while none is registered.
template <class T>
class TConfigFactory {
public:
  using TCreator = std::function<std::unique_ptr<T>()>;
  static void Register(TCreator creator) { Creator() = std::move(creator); }
  static void UnRegister() { Creator() = nullptr; }
  static std::unique_ptr<T> New() { return Creator() ? Creator()() : nullptr; }

private:
  static TCreator& Creator() {
    static TCreator creator;
    return creator;
  }
};

using TConfigFactory_URLACL = TConfigFactory<TConfig_URLACL>;
using TConfigFactory_SSLCert = TConfigFactory<TConfig_SSLCert>;

}  // namespace Framework
