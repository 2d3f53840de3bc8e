/*
 * Reads and writes the JSON messages of a WebAuthn registration and login, and checks login
 * signatures. TCredential::FromBytes unpacks a registration: JSON, then base64url, then the CBOR
 * attestation map, then the binary authenticator data with the key's type and algorithm.
 * TAssertion::FromBytes unpacks a login answer and keeps its raw bytes, because those are what
 * Verify needs. Verify picks the algorithm from the stored key description, wraps the stored
 * public key as PEM with TPEM and lets OpenSSL check the signature.
 */
#include "WebAuthn.IW.h"

#include <Digest.h>
#include <Framework.Base64.h>
#include <Framework.Texts.h>

#include <cbor.h>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

using Framework::Base64UrlDecode;
using Framework::Base64UrlEncode;
using Framework::Text;
using Framework::TTextId;
using json = nlohmann::ordered_json;

namespace {

// COSE numbers, compared with the key type and algorithm that ReadRegistrationAuthData takes from
// the credential's key map.
constexpr std::int64_t ES256 = -7, RS256 = -257, KeyTypeEC2 = 2, KeyTypeRSA = 3;
constexpr std::size_t RegistrationFixedBytes = 55;  // rpIdHash 32, flags 1, signCount 4, AAGUID 16, id length 2
// The hash, flags and counter alone (32 + 1 + 4); a login answer need not carry the credential
// data that a registration has.
constexpr std::size_t AssertionFixedBytes = 37;

[[noreturn]] void Fail(TTextId id) { throw std::runtime_error(Text(id)); }

// Parses with exceptions switched off, so malformed text gives a discarded value and the caller's
// own error is raised instead of the JSON library's.
json ParseJSON(const std::string& text, TTextId error) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) Fail(error);
  return value;
}

// A text member; missing or null reads as empty, any other type is refused.
std::string Str(const json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) Fail(TTextId::WebAuthnInvalidCredential);
  return found->get<std::string>();
}

// A missing member, or an object that is not one, yields a shared null, so lookups can be chained
// without checks between them. Otherwise the reference points into the object, which must outlive
// it.
const json& Member(const json& object, const char* name) {
  static const json null;
  if (!object.is_object()) return null;
  const auto found = object.find(name);
  return found == object.end() ? null : *found;
}

// Missing or null reads as zero or false; a fraction such as 1.5 or a text such as "5" is refused.
template <class T>
T Number(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (value.is_null()) return T{};
  if (!value.is_number_integer() && !value.is_boolean()) Fail(TTextId::WebAuthnInvalidCredential);
  return value.get<T>();
}

TClientData ReadClientData(const std::string& encoded) {
  TClientData data;
  // The decoded bytes are kept as received, since the signature covers their hash and JSON written
  // out again could differ in spacing or order.
  data.Bytes = Base64UrlDecode(encoded);
  const json object = json::parse(data.Bytes, nullptr, false);
  if (!object.is_object()) Fail(TTextId::WebAuthnInvalidClientDataJson);
  // All three members are checked first because operator[] on a const object is undefined for an
  // absent key.
  for (const char* name : {"type", "challenge", "origin"}) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) Fail(TTextId::WebAuthnInvalidClientDataJson);
  }
  data.Type_ = object["type"].get<std::string>();
  data.Challenge = object["challenge"].get<std::string>();
  data.Origin = object["origin"].get<std::string>();
  return data;
}

// The encoded length of the one CBOR item at the start of `data`. Throws
// WebAuthnInvalidAttestationObject for a truncated item, an indefinite length, a reserved
// encoding or nesting deeper than `maxDepth`, so that the parser after it never meets them.
std::size_t CborItemLength(const std::uint8_t* data, std::size_t size, int maxDepth) {
  std::size_t pos = 0;
  std::vector<std::uint64_t> pending;  // items still to read in each open array, map or tag
  // Walks the nesting with a stack of counters instead of recursion. For A1 01 02, a map of one
  // pair, A1 pushes 2, 01 lowers it to 1, 02 lowers it to 0 and pops it, and the result is 3.
  do {
    if (pos >= size) Fail(TTextId::WebAuthnInvalidAttestationObject);
    const std::uint8_t initial = data[pos++];
    // The top three bits are the major type and the low five the length information: 0xA2 is major
    // type 5, a map, with 2 pairs.
    const int major = initial >> 5, info = initial & 31;
    std::uint64_t argument = std::uint64_t(info);
    if (info >= 24) {
      // Values 28 to 30 are reserved and 31 means an indefinite length; neither is accepted.
      if (info > 27) Fail(TTextId::WebAuthnInvalidAttestationObject);
      const std::size_t width = std::size_t(1) << (info - 24);
      // pos never passes size, so this subtraction cannot wrap, whereas adding width to pos would
      // need its own overflow check.
      if (size - pos < width) Fail(TTextId::WebAuthnInvalidAttestationObject);
      argument = 0;
      // The argument is big-endian: 19 01 00 has width 2 and gives 256.
      for (std::size_t k = 0; k < width; ++k) argument = (argument << 8) | data[pos++];
    }
    std::uint64_t children = 0;
    if (major == 2 || major == 3) {
      // Compared in 64 bits before the cast, so a huge claimed length can neither be truncated nor
      // push pos past the end.
      if (argument > size - pos) Fail(TTextId::WebAuthnInvalidAttestationObject);
      pos += std::size_t(argument);
    } else if (major == 4) {
      children = argument;
    } else if (major == 5) {
      // Halving the remaining bytes, rather than doubling the claimed count, keeps the
      // multiplication below from overflowing.
      if (argument > (size - pos) / 2) Fail(TTextId::WebAuthnInvalidAttestationObject);
      children = argument * 2;
    } else if (major == 6) {
      // A tag wraps exactly one item; its number is not looked at.
      children = 1;
    }
    // A short input that claims billions of elements stops here, before cbor_load could reserve
    // memory for them.
    if (children > size - pos) Fail(TTextId::WebAuthnInvalidAttestationObject);  // a byte at least each
    if (children > 0) {
      if (int(pending.size()) >= maxDepth) Fail(TTextId::WebAuthnInvalidAttestationObject);
      pending.push_back(children);
      // A container is finished only when its children are, so the countdown below is skipped. In
      // a do-while loop, continue goes to the condition, which holds because a counter was just
      // pushed.
      continue;
    }
    while (!pending.empty() && --pending.back() == 0) pending.pop_back();
  } while (!pending.empty());
  // Bytes after the first item are allowed and not counted; LoadMap relies on this to cut the key
  // out of longer data.
  return pos;
}

struct TCborDeleter {
  // cbor_decref takes the address of the pointer because it sets it to null after the last
  // release; here that is only the local parameter.
  void operator()(cbor_item_t* item) const { cbor_decref(&item); }
};
using TCborItem = std::unique_ptr<cbor_item_t, TCborDeleter>;

// The first CBOR item of `bytes`, which must be a map.
TCborItem LoadMap(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Measuring first checks the structure and limits the depth, and cbor_load then sees exactly one
  // item.
  const std::size_t length = CborItemLength(data, bytes.size(), TCredential::MaxCborDepth);
  cbor_load_result result{};
  TCborItem item(cbor_load(data, length, &result));
  if (!item || result.error.code != CBOR_ERR_NONE || !cbor_isa_map(item.get()))
    Fail(TTextId::WebAuthnInvalidAttestationObject);
  return item;
}

std::string TextOf(const cbor_item_t* item) {
  // CBOR texts are not null-terminated, so the length has to be passed along.
  return std::string(reinterpret_cast<const char*>(cbor_string_handle(item)), cbor_string_length(item));
}

// Fails without touching value when the item is no integer or does not fit. CBOR stores a negative
// number n as -1 - n, so a stored 6 means -7; the INT64_MAX limit makes the smallest result
// exactly INT64_MIN.
bool IntOf(const cbor_item_t* item, std::int64_t& value) {
  if (cbor_isa_uint(item) && cbor_get_int(item) <= std::uint64_t(INT64_MAX)) {
    value = std::int64_t(cbor_get_int(item));
    return true;
  }
  if (cbor_isa_negint(item) && cbor_get_int(item) <= std::uint64_t(INT64_MAX)) {
    value = -1 - std::int64_t(cbor_get_int(item));
    return true;
  }
  return false;
}

// Reads the fixed layout: hash at 0, flags at 32, AAGUID at 37, id length at 53, the id from 55,
// then the key map. The counter at 33 to 36 is not kept.
TAuthenticatorData ReadRegistrationAuthData(std::string_view bytes) {
  if (bytes.size() < RegistrationFixedBytes) Fail(TTextId::WebAuthnInvalidAttestationObject);
  TAuthenticatorData data;
  data.RPIDHash = Base64UrlEncode(bytes.substr(0, 32));
  data.Flags = std::uint8_t(bytes[32]);
  data.AAGUID = Base64UrlEncode(bytes.substr(37, 16));
  // Big-endian, so 01 00 means 256 bytes. The casts to unsigned stop bytes from 0x80 up from being
  // sign-extended.
  const std::size_t idLength = std::size_t(std::uint8_t(bytes[53])) << 8 | std::uint8_t(bytes[54]);
  // The size check at the top guarantees that this subtraction does not wrap.
  if (bytes.size() - RegistrationFixedBytes < idLength) Fail(TTextId::WebAuthnInvalidAttestationObject);
  data.CredId = Base64UrlEncode(bytes.substr(RegistrationFixedBytes, idLength));
  // Extension data may follow the key, so only the first item is parsed. If nothing follows the
  // id, LoadMap fails.
  const TCborItem key = LoadMap(bytes.substr(RegistrationFixedBytes + idLength));
  for (std::size_t i = 0; i < cbor_map_size(key.get()); ++i) {
    const cbor_pair pair = cbor_map_handle(key.get())[i];
    std::int64_t label = 0, value = 0;
    // Pairs that are not both integers are passed over, such as the coordinates, which are byte
    // strings. Verify takes the key itself from PublicKey, so only the type and algorithm are
    // needed here.
    if (!IntOf(pair.key, label) || !IntOf(pair.value, value)) continue;
    if (label == 1) data.CredPublicKey.Kty = value;
    if (label == 3) data.CredPublicKey.Alg = value;
  }
  return data;
}

// The release function is a template argument, so these pointers need no stored deleter and stay
// as small as raw ones.
template <class T, void (*Free)(T*)>
struct TOsslFree {
  void operator()(T* p) const { Free(p); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TOsslFree<EVP_PKEY, EVP_PKEY_free>>;
using TBio = std::unique_ptr<BIO, TOsslFree<BIO, BIO_free_all>>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TOsslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;
using TEcdsaSig = std::unique_ptr<ECDSA_SIG, TOsslFree<ECDSA_SIG, ECDSA_SIG_free>>;

// Returns null when the text holds no readable public key. The BIO reads the caller's string in
// place, which is fine because it is gone before the function returns.
TPKey ReadPublicKey(const std::string& pem) {
  TBio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
  return TPKey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// OpenSSL returns 1 for a match, 0 for a mismatch and may return negative values for errors, so
// the results are compared with 1 rather than tested for truth.
bool VerifySha256(EVP_PKEY* key, const std::string& signature, const std::string& data) {
  TMdCtx context(EVP_MD_CTX_new());
  return context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

// The DER signature as the 64-byte r || s, each left-padded to 32 bytes; empty when it is not a
// DER ECDSA signature or a number is longer than 32 bytes.
std::string RawEcdsaSignature(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  TEcdsaSig sig(d2i_ECDSA_SIG(nullptr, &p, long(der.size())));
  // d2i_ECDSA_SIG moves p past what it parsed; stopping short of the end means extra bytes after
  // the signature, which are refused.
  if (!sig || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return {};
  std::string raw(64, '\0');
  const BIGNUM* r = ECDSA_SIG_get0_r(sig.get());
  const BIGNUM* s = ECDSA_SIG_get0_s(sig.get());
  // BN_bn2binpad returns -1 when the number needs more than 32 bytes. A number of 1 becomes 31
  // zero bytes and then 01.
  if (BN_bn2binpad(r, reinterpret_cast<unsigned char*>(raw.data()), 32) != 32 ||
      BN_bn2binpad(s, reinterpret_cast<unsigned char*>(raw.data()) + 32, 32) != 32)
    return {};
  return raw;
}

// Accepts only EC keys on P-256, which OpenSSL calls prime256v1. The signature is taken apart and
// encoded again, so OpenSSL gets a canonical form whatever the DER variations of the input.
bool VerifyES256(EVP_PKEY* key, const std::string& der, const std::string& data) {
  char curve[64] = {};
  if (!EVP_PKEY_is_a(key, "EC") || EVP_PKEY_get_group_name(key, curve, sizeof curve, nullptr) != 1 ||
      std::string(curve) != "prime256v1")
    return false;
  const std::string raw = RawEcdsaSignature(der);
  if (raw.empty()) return false;
  // Back to a minimal DER form for OpenSSL: r and s from the fixed-width form.
  TEcdsaSig sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr);
  BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr);
  // After success the signature owns r and s, so they are freed by hand only on failure; BN_free
  // accepts null, which covers a failed conversion.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  unsigned char* encoded = nullptr;
  // With a null target OpenSSL allocates the buffer itself, so it is copied and then released with
  // OPENSSL_free.
  const int length = i2d_ECDSA_SIG(sig.get(), &encoded);
  if (length <= 0) return false;
  const std::string canonical(reinterpret_cast<const char*>(encoded), std::size_t(length));
  OPENSSL_free(encoded);
  return VerifySha256(key, canonical, data);
}

}  // namespace

// Missing members become empty texts, zero or false, while malformed JSON or a text member of
// another type raises WebAuthnInvalidCredential. The root must wrap the options in "publicKey", as
// ToJSONString writes them.
TWebAuthnRegistration TWebAuthnRegistration::FromJSON(const std::string& text) {
  const json root = ParseJSON(text, TTextId::WebAuthnInvalidCredential);
  TWebAuthnRegistration r;
  const json& pk = Member(root, "publicKey");
  r.publicKey.challenge = Str(pk, "challenge");
  r.publicKey.rp.id = Str(Member(pk, "rp"), "id");
  r.publicKey.rp.name = Str(Member(pk, "rp"), "name");
  r.publicKey.user.id = Str(Member(pk, "user"), "id");
  r.publicKey.user.name = Str(Member(pk, "user"), "name");
  r.publicKey.user.displayName = Str(Member(pk, "user"), "displayName");
  const json& params = Member(pk, "pubKeyCredParams");
  // A missing list, or a value that is not an array, leaves the algorithm list empty.
  if (params.is_array())
    for (const json& p : params) r.publicKey.pubKeyCredParams.push_back({Number<std::int64_t>(p, "alg"), Str(p, "type")});
  r.publicKey.authenticatorSelection.residentKey = Str(Member(pk, "authenticatorSelection"), "residentKey");
  r.publicKey.authenticatorSelection.requireResidentKey = Number<bool>(Member(pk, "authenticatorSelection"), "requireResidentKey");
  r.publicKey.timeout = Number<std::int64_t>(pk, "timeout");
  return r;
}

// Writes every member, even empty ones, in the order given here, because the json alias is the
// ordered variant.
std::string TWebAuthnRegistration::ToJSONString() const {
  json params = json::array();
  for (const auto& p : publicKey.pubKeyCredParams) params.push_back({{"alg", p.alg}, {"type", p.type}});
  return json{{"publicKey",
               {{"challenge", publicKey.challenge},
                {"rp", {{"id", publicKey.rp.id}, {"name", publicKey.rp.name}}},
                {"user", {{"id", publicKey.user.id}, {"name", publicKey.user.name}, {"displayName", publicKey.user.displayName}}},
                {"pubKeyCredParams", params},
                {"authenticatorSelection",
                 {{"residentKey", publicKey.authenticatorSelection.residentKey},
                  {"requireResidentKey", publicKey.authenticatorSelection.requireResidentKey}}},
                {"timeout", publicKey.timeout}}}}
      .dump();
}

// Here the options sit at the root, without the "publicKey" wrapper of the registration, and the
// allowed credentials are plain id texts, not objects.
TWebAuthnAuthentication TWebAuthnAuthentication::FromJSON(const std::string& text) {
  const json root = ParseJSON(text, TTextId::WebAuthnInvalidCredential);
  TWebAuthnAuthentication a;
  a.challenge = Str(root, "challenge");
  a.rpId = Str(root, "rpId");
  a.timeout = Number<std::int64_t>(root, "timeout");
  const json& allowed = Member(root, "allowCredentials");
  if (allowed.is_array())
    for (const json& id : allowed) {
      if (!id.is_string()) Fail(TTextId::WebAuthnInvalidCredential);
      a.allowCredentials.push_back(id.get<std::string>());
    }
  a.userVerification = Str(root, "userVerification");
  return a;
}

std::string TWebAuthnAuthentication::ToJSONString() const {
  return json{{"challenge", challenge}, {"rpId", rpId}, {"timeout", timeout},
              {"allowCredentials", allowCredentials}, {"userVerification", userVerification}}
      .dump();
}

// The values are positional, so their order must follow the member order of the struct and its
// nested response. The encoded fields stay base64url here; TCredential::FromBytes decodes them.
TWebAuthnCredential TWebAuthnCredential::FromJSON(const std::string& text) {
  const json root = ParseJSON(text, TTextId::WebAuthnInvalidCredential);
  const json& response = Member(root, "response");
  return {Str(root, "id"), Str(root, "rawId"), Str(root, "type"),
          {Str(response, "attestationObject"), Str(response, "clientDataJSON"), Str(response, "publicKey")}};
}

std::string TWebAuthnCredential::ToJSONString() const {
  return json{{"id", id}, {"rawId", rawId}, {"type", type},
              {"response", {{"attestationObject", response.attestationObject},
                            {"clientDataJSON", response.clientDataJSON},
                            {"publicKey", response.publicKey}}}}
      .dump();
}

// Positional as in TWebAuthnCredential::FromJSON. A null or absent userHandle reads as empty,
// since an authenticator may leave it out.
TWebAuthnAssertion TWebAuthnAssertion::FromJSON(const std::string& text) {
  const json root = ParseJSON(text, TTextId::WebAuthnInvalidCredential);
  const json& response = Member(root, "response");
  return {Str(root, "id"), Str(root, "rawId"), Str(root, "type"),
          {Str(response, "authenticatorData"), Str(response, "clientDataJSON"), Str(response, "signature"),
           Str(response, "userHandle")}};
}

std::string TWebAuthnAssertion::ToJSONString() const {
  return json{{"id", id}, {"rawId", rawId}, {"type", type},
              {"response", {{"authenticatorData", response.authenticatorData},
                            {"clientDataJSON", response.clientDataJSON},
                            {"signature", response.signature},
                            {"userHandle", response.userHandle}}}}
      .dump();
}

// Turns a registration answer into the credential to keep for later logins. It extracts data only;
// comparing the challenge and origin with the expected ones is left to the caller.
TCredential TCredential::FromBytes(const std::string& bytes) {
  const TWebAuthnCredential record = TWebAuthnCredential::FromJSON(bytes);
  TCredential credential;
  credential.Id = record.id;
  credential.Type_ = record.type;

  const std::string attestation = Base64UrlDecode(record.response.attestationObject);
  // The limit applies to the decoded bytes and comes before any CBOR work.
  if (attestation.size() > MaxCborBytes) Fail(TTextId::WebAuthnInvalidAttestationObject);
  const TCborItem map = LoadMap(attestation);
  // The map's entries may come in any order, so flags record what was found. Other keys, such as
  // attStmt, are passed over, and an entry of the wrong type counts as missing.
  bool hasFmt = false, hasAuthData = false;
  for (std::size_t i = 0; i < cbor_map_size(map.get()); ++i) {
    const cbor_pair pair = cbor_map_handle(map.get())[i];
    if (!cbor_isa_string(pair.key)) continue;
    const std::string key = TextOf(pair.key);
    if (key == "fmt" && cbor_isa_string(pair.value)) {
      credential.Attestation.Fmt = TextOf(pair.value);
      hasFmt = true;
    } else if (key == "authData" && cbor_isa_bytestring(pair.value)) {
      credential.Attestation.AuthData = ReadRegistrationAuthData(
          std::string_view(reinterpret_cast<const char*>(cbor_bytestring_handle(pair.value)), cbor_bytestring_length(pair.value)));
      hasAuthData = true;
    }
  }
  if (!hasFmt || !hasAuthData) Fail(TTextId::WebAuthnInvalidAttestationObject);

  credential.ClientData = ReadClientData(record.response.clientDataJSON);
  // Type, challenge and origin are already extracted, and Verify gets the client data of each
  // login as an argument, so the registration's raw bytes are not needed.
  credential.ClientData.Bytes.clear();
  credential.PublicKey = Base64UrlDecode(record.response.publicKey);
  return credential;
}

// Throws when the algorithm does not fit a known key type, and returns false for any other key
// type, an unreadable key or a signature that does not match. It checks the signature alone, not
// the challenge, origin or flags.
bool TCredential::Verify(const std::string& aSignature, const std::string& aAuthData, const std::string& aClientData) const {
  const TCredPublicKey& cose = Attestation.AuthData.CredPublicKey;
  if (cose.Kty == KeyTypeEC2 && cose.Alg != ES256)
    throw std::runtime_error(Text(TTextId::WebAuthnUnknownECDSAAlgorithm) + " (" + std::to_string(cose.Alg) + ")");
  if (cose.Kty == KeyTypeRSA && cose.Alg != RS256)
    throw std::runtime_error(Text(TTextId::WebAuthnUnknownRSAAlgorithm) + " (" + std::to_string(cose.Alg) + ")");
  if (cose.Kty != KeyTypeEC2 && cose.Kty != KeyTypeRSA) return false;

  // WebAuthn signs the authenticator data followed by the SHA-256 hash of the client data, so both
  // arguments must be the raw decoded bytes that TAssertion keeps, not their base64url texts.
  const std::string signedData = aAuthData + SHA256(aClientData);
  TPEM pem;
  // PublicKey holds DER bytes, while ReadPublicKey expects PEM. An empty key gives an empty text
  // and so ends in false below.
  pem.SetValue("PUBLIC KEY", PublicKey);
  const TPKey key = ReadPublicKey(pem.ToString());
  if (!key) return false;
  // Both branches also check the type of the parsed key, so a key that disagrees with its recorded
  // type is refused.
  if (cose.Kty == KeyTypeEC2) return VerifyES256(key.get(), aSignature, signedData);
  return EVP_PKEY_is_a(key.get(), "RSA") && VerifySha256(key.get(), aSignature, signedData);
}

TAssertion TAssertion::FromBytes(const std::string& bytes) {
  const TWebAuthnAssertion record = TWebAuthnAssertion::FromJSON(bytes);
  TAssertion assertion;
  assertion.Id = record.id;
  assertion.Type_ = record.type;
  assertion.AuthData.Bytes = Base64UrlDecode(record.response.authenticatorData);
  // Must come before the hash and the flags byte at offset 32 are read. Longer data is accepted
  // and kept whole, because the signature covers all of it.
  if (assertion.AuthData.Bytes.size() < AssertionFixedBytes) Fail(TTextId::WebAuthnInvalidAttestationObject);
  assertion.AuthData.RPIDHash = Base64UrlEncode(std::string_view(assertion.AuthData.Bytes).substr(0, 32));
  assertion.AuthData.Flags = std::uint8_t(assertion.AuthData.Bytes[32]);
  assertion.ClientData = ReadClientData(record.response.clientDataJSON);
  assertion.Signature = Base64UrlDecode(record.response.signature);
  assertion.UserHandle = Base64UrlDecode(record.response.userHandle);
  return assertion;
}

void TPEM::SetValue(const std::string& aLabel, const std::string& aValue) {
  FLabel = aLabel;
  FValue = aValue;
}

// An empty value gives an empty text rather than a block without a body.
std::string TPEM::ToString() const {
  if (FValue.empty()) return {};
  const std::string body = Framework::Base64Encode(FValue);
  std::string text = BeginMarker() + "\r\n";
  // Breaks go only between lines: a body of 100 characters gives 76, a break and 24, and the
  // return below adds the last break.
  for (std::size_t i = 0; i < body.size(); i += 76) text += body.substr(i, 76) + (i + 76 < body.size() ? "\r\n" : "");
  return text + "\r\n" + EndMarker() + "\r\n";
}

TPEM TPEM::FromString(const std::string& text) {
  static const std::string begin = "-----BEGIN ", dashes = "-----";
  // Each search starts from the previous hit and passes npos on, so the single test of bodyEnd
  // covers every missing part. Text before the block is ignored, and the label of the end marker
  // is not compared.
  const auto labelAt = text.find(begin);
  const auto labelEnd = labelAt == std::string::npos ? labelAt : text.find(dashes, labelAt + begin.size());
  const auto bodyAt = labelEnd == std::string::npos ? labelEnd : text.find('\n', labelEnd);
  const auto bodyEnd = bodyAt == std::string::npos ? bodyAt : text.find(dashes, bodyAt);
  if (bodyEnd == std::string::npos) throw std::invalid_argument("Not a PEM block");
  std::string body;
  for (std::size_t i = bodyAt + 1; i < bodyEnd; ++i)
    if (text[i] != '\r' && text[i] != '\n') body += text[i];
  TPEM pem;
  // For "-----BEGIN PUBLIC KEY-----" at position 0, the label starts at 11 and labelEnd is 21,
  // which leaves the 10 characters "PUBLIC KEY".
  pem.SetValue(text.substr(labelAt + begin.size(), labelEnd - labelAt - begin.size()), Framework::Base64Decode(body));
  return pem;
}
