/*
 * Builds the signature value and does its byte-level work through OpenSSL. Create copies the
 * caller's values into a fresh object and then has ShuffleIDs replace the standard identifiers, so
 * two calls with the same input differ in their identifiers. The two helpers hold no state and
 * don't touch the object.
 */
#include "UBLDocDSig.h"

#include <random>
#include <stdexcept>

#include <openssl/evp.h>

TUBLDocDSig TUBLDocDSig::Create(const TBytes& aDocHash, TDateTime aSigningTime, const TBytes& aSignature,
                                const TCertificate& aCertificate) {
  TUBLDocDSig value;
  value.FDocHash = aDocHash;
  value.FSigningTime = aSigningTime;
  value.FSignature = aSignature;
  value.FCertificate = aCertificate;
  value.ShuffleIDs();
  return value;
}

void TUBLDocDSig::ShuffleIDs() {
  std::string alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) {
    alphabet += c;
    alphabet += char(c - 'A' + 'a');
  }
  std::random_device source;
  std::seed_seq seed{source(), source(), source(), source(), source(), source(), source(), source()};
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::uint32_t> draw(0, 2147483646);
  std::string picked;
  // Erasing each drawn letter is what keeps the four distinct. With "AaBbCc..." a draw of 3 takes
  // 'b', and a second 3 then takes 'C'.
  for (int i = 0; i < 4; ++i) {
    size_t at = draw(random) % alphabet.size();
    picked += alphabet[at];
    alphabet.erase(at, 1);
  }
  FDocSignature_ID = picked.substr(0, 1);
  FSignature_ID = picked.substr(1, 1);
  FSignatureInformation_ID = picked.substr(2, 1);
  FSignedProperties_ID = picked.substr(3, 1);
}

std::string TUBLDocDSig::TBytesHelper::Base64(const TBytes& aBytes) {
  if (aBytes.empty()) return {};
  // Each started group of three bytes gives four characters: 4 bytes give 4 * (6 / 3) = 8.
  std::string out(4 * ((aBytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), aBytes.data(), int(aBytes.size()));
  out.resize(size_t(n));
  return out;
}

TUBLDocDSig::TBytes TUBLDocDSig::TBytesHelper::SHA256(const TBytes& aBytes) {
  TBytes digest(32);
  unsigned int size = 0;
  if (!EVP_Digest(aBytes.data(), aBytes.size(), digest.data(), &size, EVP_sha256(), nullptr) || size != 32)
    throw std::runtime_error("SHA-256 digest failed.");
  return digest;
}
