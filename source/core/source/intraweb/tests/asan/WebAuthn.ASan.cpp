// Built with AddressSanitizer: a read past any buffer on the truncated and hostile inputs fails
// the run.
#include "WebAuthn.IW.h"

#include <Framework.Base64.h>
#include <Framework.Texts.h>

#include <cbor.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>

using Framework::Base64UrlEncode;
using Framework::Text;
using Framework::TTextId;

namespace {

// Parsed once, on first use, and kept for the whole run, so the pointers that Block returns into
// it stay valid. A missing or broken file makes the parse throw.
const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = [] {
    std::ifstream in(std::filesystem::path(KASSORA_SOURCE_DIR) / "../shared/data/webauthn/webauthn-l3-test-vectors.json");
    return nlohmann::json::parse(in)["vectors"];
  }();
  return vectors;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  // Takes two digits at a time, so "A10b" gives the bytes A1 and 0B. An odd last digit is dropped,
  // and text that does not start with a hex digit makes stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The block of a vector for one ceremony, or null.
const nlohmann::json* Block(const nlohmann::json& vector, const char* ceremony) {
  for (const auto& block : vector["blocks"])
    if (block["ceremony"] == ceremony) return &block["values"];
  return nullptr;
}

// The name must exist in the block; callers check optional ones with contains first.
std::string Bytes(const nlohmann::json& values, const char* name) { return Unhex(values[name]["hex"].get<std::string>()); }

// The public key is left empty, so a test that verifies signatures has to set PublicKey itself.
// The default id "AQ" is base64url for the single byte 1.
std::string RegistrationJson(const std::string& attestationObject, const std::string& clientData, const std::string& id = "AQ") {
  return nlohmann::json{{"id", id}, {"rawId", id}, {"type", "public-key"},
                        {"response", {{"attestationObject", Base64UrlEncode(attestationObject)},
                                      {"clientDataJSON", Base64UrlEncode(clientData)}, {"publicKey", ""}}}}
      .dump();
}

// The user handle is fixed to "alice", which the assertion test reads back after decoding.
std::string AssertionJson(const std::string& authData, const std::string& clientData, const std::string& signature) {
  return nlohmann::json{{"id", "AQ"}, {"rawId", "AQ"}, {"type", "public-key"},
                        {"response", {{"authenticatorData", Base64UrlEncode(authData)},
                                      {"clientDataJSON", Base64UrlEncode(clientData)},
                                      {"signature", Base64UrlEncode(signature)}, {"userHandle", Base64UrlEncode("alice")}}}}
      .dump();
}

// A "none" attestation object around the given authenticator data.
std::string NoneAttestation(const std::string& authData) {
  // CBOR by hand: A3 opens a map of three pairs, 63, 64, 67 and 68 are texts of 3, 4, 7 and 8
  // bytes, A0 is an empty map, and 59 is a byte string with a two-byte length. The literals are
  // split because a hex escape would otherwise swallow a following hex digit, such as the "f" of
  // "fmt".
  std::string cbor = "\xA3\x63" "fmt" "\x64" "none" "\x67" "attStmt" "\xA0" "\x68" "authData" "\x59";
  // The length goes high byte first, so 53 bytes are written as 00 35. Two bytes can describe at
  // most 65535.
  cbor += char(authData.size() >> 8);
  cbor += char(authData.size() & 0xFF);
  return cbor + authData;
}

// The challenge "Y2g" is base64url for "ch".
std::string ClientData(const char* type = "webauthn.create") {
  return std::string(R"({"type":")") + type + R"(","challenge":"Y2g","origin":"https://example.org"})";
}

// The DER SubjectPublicKeyInfo of the COSE key in a registration's authenticator data, made with
// OpenSSL, as the browser would report it.
std::string SpkiFromCose(const std::string& attestationObject) {
  // Works in two steps: it finds the COSE key inside the attestation object and collects its
  // byte-string members by label, then builds an OpenSSL key from them and encodes it as DER. It
  // expects sound input such as the published vectors, since the results of cbor_load are used
  // unchecked.
  cbor_load_result result{};
  cbor_item_t* root = cbor_load(reinterpret_cast<const unsigned char*>(attestationObject.data()), attestationObject.size(), &result);
  std::string authData;
  for (std::size_t i = 0; i < cbor_map_size(root); ++i) {
    const cbor_pair p = cbor_map_handle(root)[i];
    if (std::string(reinterpret_cast<const char*>(cbor_string_handle(p.key)), cbor_string_length(p.key)) == "authData")
      authData.assign(reinterpret_cast<const char*>(cbor_bytestring_handle(p.value)), cbor_bytestring_length(p.value));
  }
  // The pairs read above borrow from root, so authData had to be copied out before this release.
  cbor_decref(&root);
  // The key follows a 32-byte hash, 1 flag byte, a 4-byte counter, a 16-byte AAGUID, a 2-byte id
  // length at 53 and 54, and the id itself. A 32-byte id therefore puts the key at 55 + 32 = 87.
  const std::size_t at = 55 + (std::size_t(std::uint8_t(authData[53])) << 8 | std::uint8_t(authData[54]));
  cbor_item_t* key = cbor_load(reinterpret_cast<const unsigned char*>(authData.data()) + at, authData.size() - at, &result);
  std::map<int, std::string> parts;
  std::int64_t kty = 0;
  for (std::size_t i = 0; i < cbor_map_size(key); ++i) {
    const cbor_pair p = cbor_map_handle(key)[i];
    // CBOR stores a negative number n as -1 - n, so a stored 1 means label -2 and a stored 0 means
    // label -1.
    const int label = cbor_isa_negint(p.key) ? -1 - int(cbor_get_int(p.key)) : int(cbor_get_int(p.key));
    if (label == 1) kty = std::int64_t(cbor_get_int(p.value));
    // Integer members such as the key type and the algorithm are left out of parts.
    if (cbor_isa_bytestring(p.value))
      parts[label].assign(reinterpret_cast<const char*>(cbor_bytestring_handle(p.value)), cbor_bytestring_length(p.value));
  }
  cbor_decref(&key);

  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  // Declared outside the branch because the builder keeps a pointer to these bytes until
  // OSSL_PARAM_BLD_to_param runs.
  std::string point;
  if (kty == 2) {
    // An uncompressed point is 04, then x (label -2), then y (label -3): 65 bytes on this curve.
    point = "\x04" + parts[-2] + parts[-3];
    // The curve is fixed to P-256. A point of another curve is refused later, and the function
    // then returns an empty string.
    OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
  } else {
    // For RSA, label -1 is the modulus and -2 the exponent. Both numbers must live until the
    // parameters are built, so they are freed at the end.
    n = BN_bin2bn(reinterpret_cast<const unsigned char*>(parts[-1].data()), int(parts[-1].size()), nullptr);
    e = BN_bin2bn(reinterpret_cast<const unsigned char*>(parts[-2].data()), int(parts[-2].size()), nullptr);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
  }
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, kty == 2 ? "EC" : "RSA", nullptr);
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_fromdata_init(context);
  EVP_PKEY_fromdata(context, &pkey, EVP_PKEY_PUBLIC_KEY, params);
  unsigned char* der = nullptr;
  // With a null output pointer OpenSSL allocates the buffer, which must be released with
  // OPENSSL_free after the copy. If no key was made, the length is 0 and the string is empty; a
  // negative error length is raised to 0 below.
  const int length = pkey ? i2d_PUBKEY(pkey, &der) : 0;
  std::string spki(reinterpret_cast<const char*>(der), std::size_t(std::max(length, 0)));
  OPENSSL_free(der);
  EVP_PKEY_free(pkey);
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  // In the EC branch both numbers are still null, which BN_free accepts.
  BN_free(n);
  BN_free(e);
  return spki;
}

std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
    // A call that unexpectedly succeeds gives this text, so a comparison with an expected message
    // fails readably.
    return "no error";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

TEST(WebAuthn, EveryRegistrationVectorParsesWhateverItsFormat) {
  int parsed = 0;
  for (const auto& [name, vector] : Vectors().items()) {
    const nlohmann::json* reg = Block(vector, "registration");
    // Some blocks may lack a registration or its attestation object; those are skipped and not
    // counted.
    if (!reg || !reg->contains("attestationObject")) continue;
    SCOPED_TRACE(name);
    const TCredential c = TCredential::FromBytes(RegistrationJson(Bytes(*reg, "attestationObject"), Bytes(*reg, "clientDataJSON")));
    EXPECT_FALSE(c.Attestation.Fmt.empty());
    EXPECT_EQ(c.Attestation.AuthData.CredId, Base64UrlEncode(Bytes(*reg, "credential_id")));
    if (reg->contains("aaguid")) EXPECT_EQ(c.Attestation.AuthData.AAGUID, Base64UrlEncode(Bytes(*reg, "aaguid")));
    EXPECT_EQ(c.ClientData.Type_, "webauthn.create");
    EXPECT_EQ(c.ClientData.Origin, "https://example.org");
    // A registration does not keep the raw client data, whereas an assertion keeps it because the
    // signature covers it.
    EXPECT_TRUE(c.ClientData.Bytes.empty());
    ++parsed;
  }
  // Guards against a data file in which nearly everything is skipped and the loop proves nothing.
  EXPECT_GE(parsed, 14);
  const auto* longId = Block(Vectors()["sctn-test-vectors-none-es256-long-credential-id"], "registration");
  const TCredential c = TCredential::FromBytes(RegistrationJson(Bytes(*longId, "attestationObject"), Bytes(*longId, "clientDataJSON")));
  // A 1023-byte id has the length bytes 03 FF, so this fails if just one of the two is read.
  EXPECT_EQ(Framework::Base64UrlDecode(c.Attestation.AuthData.CredId).size(), 1023u);
  EXPECT_EQ(c.Attestation.Fmt, "none");
}

TEST(WebAuthn, AssertionsVerifyByAlgorithm) {
  // Outcome is "true" or "false" for what Verify returns; anything else is an algorithm number
  // that must appear in the text of the exception.
  struct TCase { const char* Vector; const char* Outcome; };
  const TCase cases[] = {
      {"sctn-test-vectors-none-es256", "true"},   {"sctn-test-vectors-packed-es256", "true"},
      {"sctn-test-vectors-packed-rs256", "true"}, {"sctn-test-vectors-packed-eddsa", "false"},
      {"sctn-test-vectors-packed-ed448", "false"}, {"sctn-test-vectors-packed-es384", "-35"},
      {"sctn-test-vectors-packed-es512", "-36"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Vector);
    const nlohmann::json& vector = Vectors()[c.Vector];
    const nlohmann::json* reg = Block(vector, "registration");
    const nlohmann::json* auth = Block(vector, "authentication");
    ASSERT_TRUE(reg && auth);
    const std::string attestation = Bytes(*reg, "attestationObject");
    TCredential credential = TCredential::FromBytes(RegistrationJson(attestation, Bytes(*reg, "clientDataJSON")));
    const std::int64_t kty = credential.Attestation.AuthData.CredPublicKey.Kty;
    // The helper builds EC keys (type 2) and RSA keys (type 3). For other types PublicKey stays
    // empty, and the two Edwards-curve cases expect false.
    if (kty == 2 || kty == 3) credential.PublicKey = SpkiFromCose(attestation);
    const TAssertion a = TAssertion::FromBytes(
        AssertionJson(Bytes(*auth, "authenticatorData"), Bytes(*auth, "clientDataJSON"), Bytes(*auth, "signature")));
    EXPECT_EQ(a.ClientData.Type_, "webauthn.get");
    EXPECT_EQ(a.UserHandle, "alice");
    // The first 32 bytes of the authenticator data are the hash of the relying party id.
    EXPECT_EQ(a.AuthData.RPIDHash, Base64UrlEncode(std::string_view(a.AuthData.Bytes).substr(0, 32)));
    if (std::string(c.Outcome) == "true" || std::string(c.Outcome) == "false") {
      EXPECT_EQ(credential.Verify(a.Signature, a.AuthData.Bytes, a.ClientData.Bytes), std::string(c.Outcome) == "true");
      std::string changed = a.ClientData.Bytes;
      // One flipped bit in the middle must spoil the signature, which covers the client data
      // through its hash.
      changed[changed.size() / 2] ^= 1;
      EXPECT_FALSE(credential.Verify(a.Signature, a.AuthData.Bytes, changed));
      std::string otherAuth = a.AuthData.Bytes;
      // Byte 33 is the first byte of the counter, after the 32-byte hash and the flag byte at 32.
      // Changing it leaves the layout intact, so a refusal comes from the signature and not from
      // parsing.
      otherAuth[33] ^= 1;
      EXPECT_FALSE(credential.Verify(a.Signature, otherAuth, a.ClientData.Bytes));
    } else {
      const std::string error = ErrorOf([&] { credential.Verify(a.Signature, a.AuthData.Bytes, a.ClientData.Bytes); });
      // Both the general message and the number are looked for, so an unrelated exception does not
      // pass.
      EXPECT_NE(error.find(Text(TTextId::WebAuthnUnknownECDSAAlgorithm)), std::string::npos) << error;
      EXPECT_NE(error.find(c.Outcome), std::string::npos) << error;
    }
  }
}

TEST(WebAuthn, TruncatedAndHostileInputsGiveTheError) {
  const std::string rpHash(32, 'h');
  // The part before the credential id length: 32 + 1 + 4 + 16 = 53 bytes. Flag bit 40 in 45 says
  // that credential data follows.
  const std::string fixed = rpHash + "\x45" + std::string(4, '\0') + std::string(16, 'a');
  // A2 opens a map of two pairs, and 26 is a negative number holding 6, so -1 - 6 = -7.
  const std::string coseEs256 = "\xA2\x01\x02\x03\x26";  // {1: 2, 3: -7}
  // Each 81 is an array with one element, so this is 200 levels of nesting around the number 1.
  const std::string nested = std::string(200, '\x81') + '\x01';
  // Strings containing zero bytes are given with their length, since a plain literal would stop at
  // the first zero.
  struct TCase { const char* Name; std::string AttestationObject; };
  // Several cases sit one step past a limit. 36 bytes is one less than the 37 of hash, flags and
  // counter; 00 40 announces a 64-byte id but 63 follow; the shortened key claims two pairs and
  // ends after the second label. The huge lengths are close to the top of 64 or 63 bits, where
  // adding an offset could wrap around. The oversized case is a sound object followed by 70000
  // extra bytes.
  const TCase cases[] = {
      {"empty authData", NoneAttestation("")},
      {"36 bytes", NoneAttestation(fixed.substr(0, 36))},
      {"no credential id length", NoneAttestation(fixed)},
      {"id past the end", NoneAttestation(fixed + std::string("\x00\x40", 2) + std::string(63, 'i'))},
      {"no COSE key", NoneAttestation(fixed + std::string("\x00\x02", 2) + "id")},
      {"COSE key cut short", NoneAttestation(fixed + std::string("\x00\x01", 2) + "i" + coseEs256.substr(0, 4))},
      {"COSE key not a map", NoneAttestation(fixed + std::string("\x00\x01", 2) + "i" + "\x82\x01\x02")},
      {"COSE key nested deep", NoneAttestation(fixed + std::string("\x00\x01", 2) + "i" + "\xA1\x01" + nested)},
      {"huge byte string", std::string("\xA1\x68" "authData" "\x5B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xF0", 19)},
      {"huge map", std::string("\xBB\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9)},
      {"indefinite map", "\xBF\x63" "fmt" "\x64" "none" "\xFF"},
      {"not a map", "\x83\x01\x02\x03"},
      {"no authData", "\xA1\x63" "fmt" "\x64" "none"},
      {"authData a text", "\xA2\x63" "fmt" "\x64" "none" "\x68" "authData" "\x61" "x"},
      {"empty", ""},
      {"oversized", NoneAttestation(fixed + std::string("\x00\x01", 2) + "i" + coseEs256) + std::string(70000, '\0')},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same message is expected whichever layer finds the damage, so callers need not tell the
    // cases apart.
    EXPECT_EQ(ErrorOf([&] { TCredential::FromBytes(RegistrationJson(c.AttestationObject, ClientData())); }),
              Text(TTextId::WebAuthnInvalidAttestationObject));
  }
  // The smallest sound one, and a 64-byte id with the COSE key from byte 119.
  const std::string sound = NoneAttestation(fixed + std::string("\x00\x01", 2) + "i" + coseEs256);
  // Uses the same building blocks as the cases above, which shows that those failed through their
  // damage and not through the common parts. Its authenticator data is 53 + 2 + 1 + 5 = 61 bytes.
  EXPECT_EQ(TCredential::FromBytes(RegistrationJson(sound, ClientData())).Attestation.AuthData.CredPublicKey.Alg, -7);
  // The id length 00 40 now matches its 64 bytes, so the key starts at 53 + 2 + 64 = 119. In it,
  // 39 01 00 is a negative number holding 256, hence -1 - 256 = -257.
  const auto wide = TCredential::FromBytes(
      RegistrationJson(NoneAttestation(fixed + std::string("\x00\x40", 2) + std::string(64, 'i') + std::string("\xA2\x01\x03\x03\x39\x01\x00", 7)), ClientData()));
  EXPECT_EQ(wide.Attestation.AuthData.CredId, Base64UrlEncode(std::string(64, 'i')));
  EXPECT_EQ(wide.Attestation.AuthData.CredPublicKey.Kty, 3);
  EXPECT_EQ(wide.Attestation.AuthData.CredPublicKey.Alg, -257);

  // Broken outer JSON, broken client data and broken authenticator data each have their own
  // message.
  EXPECT_EQ(ErrorOf([] { TCredential::FromBytes("{not json"); }), Text(TTextId::WebAuthnInvalidCredential));
  // Valid JSON, but an array where an object is needed; the next case is an object that lacks the
  // challenge and the origin.
  EXPECT_EQ(ErrorOf([&] { TCredential::FromBytes(RegistrationJson(sound, "[1]")); }), Text(TTextId::WebAuthnInvalidClientDataJson));
  EXPECT_EQ(ErrorOf([&] { TCredential::FromBytes(RegistrationJson(sound, R"({"type":"x"})")); }), Text(TTextId::WebAuthnInvalidClientDataJson));
  EXPECT_EQ(ErrorOf([] { TAssertion::FromBytes(AssertionJson(std::string(36, 'a'), ClientData("webauthn.get"), "s")); }),
            Text(TTextId::WebAuthnInvalidAttestationObject));
  // "+" and "/" belong to ordinary base64, not to the URL alphabet, and are refused instead of
  // being translated.
  EXPECT_THROW(TAssertion::FromBytes(R"({"response":{"authenticatorData":"a+b/"}})"), std::invalid_argument);
}

TEST(WebAuthn, MalformedSignaturesAndKeysAnswerFalse) {
  const auto* reg = Block(Vectors()["sctn-test-vectors-none-es256"], "registration");
  const auto* auth = Block(Vectors()["sctn-test-vectors-none-es256"], "authentication");
  TCredential credential = TCredential::FromBytes(RegistrationJson(Bytes(*reg, "attestationObject"), Bytes(*reg, "clientDataJSON")));
  credential.PublicKey = SpkiFromCose(Bytes(*reg, "attestationObject"));
  const std::string authData = Bytes(*auth, "authenticatorData"), clientData = Bytes(*auth, "clientDataJSON");
  const std::string signature = Bytes(*auth, "signature");
  // The unchanged inputs must verify first, otherwise the false answers below would prove nothing.
  ASSERT_TRUE(credential.Verify(signature, authData, clientData));
  // Covers an empty signature, one byte too few, one too many, 64 raw bytes without DER framing,
  // and a well-formed DER pair whose two integers are both 0, which ECDSA does not allow.
  for (const std::string& bad : {std::string(), signature.substr(0, signature.size() - 1), signature + '\0',
                                 std::string(64, '\x01'), std::string("\x30\x06\x02\x01\x00\x02\x01\x00", 8)})
    EXPECT_FALSE(credential.Verify(bad, authData, clientData));
  // Working on copies keeps each change apart from the others.
  TCredential noKey = credential;
  noKey.PublicKey = "not a key";
  EXPECT_FALSE(noKey.Verify(signature, authData, clientData));
  TCredential wrongType = credential;
  wrongType.Attestation.AuthData.CredPublicKey = {-257, 3};  // an EC key claimed as RSA
  EXPECT_FALSE(wrongType.Verify(signature, authData, clientData));
  TCredential okp = credential;
  // The braces give the algorithm first, then the key type. Algorithm -8 with type 1 answers
  // false, while the same algorithm with type 2 throws and names the number, so the key type
  // decides which of the two happens.
  okp.Attestation.AuthData.CredPublicKey = {-8, 1};
  EXPECT_FALSE(okp.Verify(signature, authData, clientData));
  okp.Attestation.AuthData.CredPublicKey = {-8, 2};
  EXPECT_NE(ErrorOf([&] { okp.Verify(signature, authData, clientData); }).find("-8"), std::string::npos);
}

TEST(WebAuthn, RecordsAndPem) {
  TWebAuthnRegistration r;
  r.publicKey.challenge = "Y2g";
  r.publicKey.rp = {"example.org", "Shop"};
  r.publicKey.user = {"dQ", "alice", "Alice"};
  r.publicKey.pubKeyCredParams = {{-7, "public-key"}, {-257, "public-key"}};
  r.publicKey.authenticatorSelection = {"required", true};
  r.publicKey.timeout = 60000;
  // Compared as exact text, so member names and their order are part of the contract, not just the
  // values.
  const std::string text = r.ToJSONString();
  EXPECT_EQ(text, R"({"publicKey":{"challenge":"Y2g","rp":{"id":"example.org","name":"Shop"},"user":{"id":"dQ","name":"alice","displayName":"Alice"},)"
                  R"("pubKeyCredParams":[{"alg":-7,"type":"public-key"},{"alg":-257,"type":"public-key"}],)"
                  R"("authenticatorSelection":{"residentKey":"required","requireResidentKey":true},"timeout":60000}})");
  // Writing, reading and writing again must change nothing, which shows that no field is lost on
  // the way in.
  EXPECT_EQ(TWebAuthnRegistration::FromJSON(text).ToJSONString(), text);
  // A JSON null gives a record with default values instead of an error, and its empty list is
  // written as [].
  EXPECT_EQ(TWebAuthnAuthentication::FromJSON("null").ToJSONString(),
            R"({"challenge":"","rpId":"","timeout":0,"allowCredentials":[],"userVerification":""})");
  const std::string a = R"({"challenge":"c","rpId":"r","timeout":5,"allowCredentials":["x","y"],"userVerification":"required"})";
  EXPECT_EQ(TWebAuthnAuthentication::FromJSON(a).ToJSONString(), a);

  TPEM pem;
  EXPECT_EQ(pem.ToString(), "");
  // 100 bytes make 136 base64 characters, enough to need a second line: 76 on the first and 60 on
  // the second.
  pem.SetValue("PUBLIC KEY", std::string(100, '\x7F'));
  const std::string pemText = pem.ToString();
  EXPECT_EQ(pemText.substr(0, 28), "-----BEGIN PUBLIC KEY-----\r\n");
  // The BEGIN line takes 26 characters plus CR LF, 28 in all, so the first break in the body falls
  // at 28 + 76.
  EXPECT_EQ(pemText.substr(28 + 76, 2), "\r\n");
  // CR LF, the 24 characters of the END line and a closing CR LF also add up to 28.
  EXPECT_EQ(pemText.substr(pemText.size() - 28), "\r\n-----END PUBLIC KEY-----\r\n");
  // Reading must drop the line breaks again to give back the same 100 bytes.
  const TPEM back = TPEM::FromString(pemText);
  EXPECT_EQ(back.Label(), "PUBLIC KEY");
  EXPECT_EQ(back.Value(), pem.Value());
}
