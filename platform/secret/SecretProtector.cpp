/*
 * Encrypts secrets for storage with AES-256-GCM and reads them back, using one key file shared by
 * all values. Protect loads the key, making the file on first use, then encrypts under a fresh
 * nonce and encodes nonce, cipher text and tag as one text. Unprotect takes that layout apart
 * again and releases the clear text after the tag has been verified. Key creation has to work when
 * several processes start at once, so a new key is always read back from the file before use.
 */
#include "SecretProtector.h"

#include "SettingsFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t KeySize = 32;
constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;
// Authenticated but not encrypted. Both directions must pass the same bytes; changing them makes
// every stored value fail its tag check.
constexpr std::string_view AssociatedData = "kse1";

// Key bytes wiped when they go out of scope.
struct TKey {
  std::array<unsigned char, KeySize> Bytes{};
  ~TKey() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Returns false just when the file does not exist, which tells Protect that it may make one. Other
// failures throw, so a key that is present but unreadable or damaged is not taken for a missing
// one.
bool ReadKeyFile(const std::filesystem::path& file, TKey& key) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_CLOEXEC keeps the
  // descriptor out of programs started by this process.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw ESecretError("Cannot read the key of stored secrets " + file.string() + ": " + std::strerror(errno));
  }
  // read may deliver fewer bytes than asked for, so the loop goes on until 32 have arrived or the
  // file ends.
  size_t got = 0;
  ssize_t n = 0;
  while (got < KeySize && (n = ::read(fd, key.Bytes.data() + got, KeySize - got)) > 0) got += size_t(n);
  unsigned char extra = 0;
  // Tries for a 33rd byte, so that a longer file is refused instead of being cut to its first 32
  // bytes.
  const bool tooLong = got == KeySize && ::read(fd, &extra, 1) > 0;
  ::close(fd);
  if (got != KeySize || tooLong)
    throw ESecretError("The key of stored secrets " + file.string() + " is damaged");
  return true;
}

// Makes the key file without ever exposing a partly written one: the key is written to a private
// temporary file and linked into place, which fails when another process made the key first.
void CreateKeyFile(const std::filesystem::path& file) {
  std::error_code ec;
  // The error is not checked here: without the folder mkstemp fails below and that is reported.
  std::filesystem::create_directories(file.parent_path(), ec);
  TKey key;
  if (RAND_bytes(key.Bytes.data(), int(KeySize)) != 1)
    throw ESecretError("Cannot make a key for stored secrets: no random bytes");
  // Placed beside the final file because a hard link cannot cross file systems. mkstemp replaces
  // the six X characters in this string.
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) throw ESecretError("Cannot make the key of stored secrets " + file.string() + ": " + std::strerror(errno));
  // The bytes are flushed to disk before the file gets its final name.
  const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.Bytes.data(), KeySize) == ssize_t(KeySize) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  // EEXIST counts as success: another process was first and its key stands. The key made here is
  // then dropped, which is why the caller must read the file again.
  const bool linked = written && (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST);
  // Saved now, as unlink may overwrite errno.
  const int error = errno;
  ::unlink(temp.c_str());
  if (!linked) throw ESecretError("Cannot make the key of stored secrets " + file.string() + ": " + std::strerror(error));
}

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
  // Four characters for every started group of three bytes: 33 bytes give 44, 34 give 48. The zero
  // byte that EVP_EncodeBlock adds falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
  out.resize(size_t(n));
  return out;
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  bytes.assign(3 * text.size() / 4, 0);
  const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padded places as decoded bytes: for "eA==" it returns 3, and taking off
  // 2 leaves the one real byte.
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  bytes.resize(size_t(n) - padding);
  return true;
}

}  // namespace

TSecretProtector::TSecretProtector() : FKeyFile(MachineKeyFile()) {}

TSecretProtector::TSecretProtector(std::filesystem::path keyFile) : FKeyFile(std::move(keyFile)) {}

std::string TSecretProtector::Protect(std::string_view clear) const {
  // Returns before the key is touched, so an empty secret creates no key file.
  if (clear.empty()) return {};
  TKey key;
  if (!ReadKeyFile(FKeyFile, key)) {
    CreateKeyFile(FKeyFile);
    if (!ReadKeyFile(FKeyFile, key)) throw ESecretError("The key of stored secrets " + FKeyFile.string() + " is missing");
  }
  // Laid out as nonce, cipher text, tag. GCM keeps the length of the text, so a 5-byte secret
  // takes 12 + 5 + 16 = 33 bytes.
  std::vector<unsigned char> out(NonceSize + clear.size() + TagSize);
  // Must be new for each value: repeating a nonce under the same key breaks GCM.
  if (RAND_bytes(out.data(), int(NonceSize)) != 1) throw ESecretError("Cannot protect a secret: no random bytes");

  TCipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  // The order is fixed: key and nonce, associated data (null output), text, final step, and then
  // the tag, which exists only after the final step. The first failure skips the rest.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Bytes.data(), out.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(AssociatedData.data()),
                        int(AssociatedData.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out.data() + NonceSize, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                        int(clear.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceSize + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(TagSize), out.data() + NonceSize + clear.size()) == 1;
  if (!ok) throw ESecretError("Cannot protect a secret: encryption failed");
  return std::string(Prefix) + Base64Encode(out);
}

std::string TSecretProtector::Unprotect(std::string_view stored) const {
  if (!IsProtected(stored)) return std::string(stored);
  std::vector<unsigned char> bytes;
  // At least 28 bytes are needed; with fewer, the unsigned subtraction for cipherSize would wrap
  // around.
  if (!Base64Decode(stored.substr(Prefix.size()), bytes) || bytes.size() < NonceSize + TagSize)
    throw ESecretError("A stored secret is damaged and cannot be read; enter it again");
  TKey key;
  // No key is made here, since a new one could not decrypt an existing value.
  if (!ReadKeyFile(FKeyFile, key))
    throw ESecretError("The key of stored secrets " + FKeyFile.string() + " is missing; enter the secrets again");

  const size_t cipherSize = bytes.size() - NonceSize - TagSize;
  std::string clear(cipherSize, '\0');
  TCipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  // The tag has to be set before the final step, which compares it and fails if the key, nonce,
  // cipher text or associated data differ.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Bytes.data(), bytes.data()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(AssociatedData.data()),
                        int(AssociatedData.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len, bytes.data() + NonceSize,
                        int(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(TagSize), bytes.data() + NonceSize + cipherSize) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len, &len) == 1;
  if (!ok) {
    // The decrypted bytes were written before the tag was checked, so they are wiped when it does
    // not match.
    OPENSSL_cleanse(clear.data(), clear.size());
    throw ESecretError("A stored secret cannot be read with this computer's key; enter it again");
  }
  return clear;
}

std::string ProtectSecret(std::string_view clear) { return TSecretProtector().Protect(clear); }

std::string UnprotectSecret(std::string_view stored) { return TSecretProtector().Unprotect(stored); }
