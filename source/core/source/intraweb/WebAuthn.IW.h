#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Passkeys (Web Authentication): the JSON records exchanged with the browser's
// navigator.credentials calls, the parse of a registration response into a credential and of an
// authentication response into an assertion, and the check of an assertion's signature against a
// stored credential (ES256 and RS256). The ceremony around them (challenges, origin, relying-party
// id hash, flags, sign count, storing credentials) is the host's.
//
// Byte strings are held in std::string. Texts the browser sends and those written here are
// base64url without padding. Failures throw std::runtime_error with a named text of the framework
// (WebAuthnInvalidCredential, WebAuthnInvalidAttestationObject, WebAuthnInvalidClientDataJson,
// WebAuthnUnknownECDSAAlgorithm, WebAuthnUnknownRSAAlgorithm), or std::invalid_argument for text
// that is not base64url; nothing reads past the end of a buffer.

struct TWebAuthnPubKeyCredParam {
  std::int64_t alg = 0;
  std::string type = "public-key";
};

// Options for navigator.credentials.create.
struct TWebAuthnRegistration {
  struct TPublicKey {
    std::string challenge;
    struct { std::string id, name; } rp;
    struct { std::string id, name, displayName; } user;
    std::vector<TWebAuthnPubKeyCredParam> pubKeyCredParams;
    struct { std::string residentKey; bool requireResidentKey = false; } authenticatorSelection;
    std::int64_t timeout = 0;
  } publicKey;

  static TWebAuthnRegistration FromJSON(const std::string& json);
  std::string ToJSONString() const;
};

// Options for navigator.credentials.get.
struct TWebAuthnAuthentication {
  std::string challenge;
  std::string rpId;
  std::int64_t timeout = 0;
  std::vector<std::string> allowCredentials;
  std::string userVerification;

  static TWebAuthnAuthentication FromJSON(const std::string& json);
  std::string ToJSONString() const;
};

// The registration response as the browser script posts it.
struct TWebAuthnCredential {
  std::string id, rawId, type;
  struct { std::string attestationObject, clientDataJSON, publicKey; } response;

  static TWebAuthnCredential FromJSON(const std::string& json);
  std::string ToJSONString() const;
};

// The authentication response as the browser script posts it.
struct TWebAuthnAssertion {
  std::string id, rawId, type;
  struct { std::string authenticatorData, clientDataJSON, signature, userHandle; } response;

  static TWebAuthnAssertion FromJSON(const std::string& json);
  std::string ToJSONString() const;
};

struct TCredPublicKey {
  std::int64_t Alg = 0;  // COSE algorithm: -7 ES256, -257 RS256
  std::int64_t Kty = 0;  // COSE key type: 2 EC2, 3 RSA
};

struct TAuthenticatorData {
  std::string AAGUID;  // base64url of the 16 bytes
  std::string Bytes;   // the raw authenticator data (assertions only)
  std::string CredId;  // base64url
  TCredPublicKey CredPublicKey;
  std::uint8_t Flags = 0;
  std::string RPIDHash;  // base64url of the 32 bytes
};

struct TAttestation {
  TAuthenticatorData AuthData;
  std::string Fmt;
};

struct TClientData {
  std::string Bytes;  // the raw client data JSON (assertions only)
  std::string Challenge;
  std::string Origin;
  std::string Type_;
};

class TCredential {
public:
  TAttestation Attestation;
  TClientData ClientData;
  std::string Id;
  std::string PublicKey;  // DER SubjectPublicKeyInfo as the browser reports it
  std::string Type_;

  // Parses a registration response (UTF-8 JSON). Every attestation format is accepted; its
  // statement is not examined. The attestation object may hold at most MaxCborBytes bytes and
  // nest CBOR at most MaxCborDepth deep.
  static TCredential FromBytes(const std::string& bytes);

  // True when `aSignature` signs aAuthData followed by SHA-256(aClientData) under PublicKey with
  // this credential's algorithm. An EC2 key other than ES256 or an RSA key other than RS256
  // throws naming the algorithm; other key types, malformed signatures and keys answer false.
  bool Verify(const std::string& aSignature, const std::string& aAuthData, const std::string& aClientData) const;

  static constexpr std::size_t MaxCborBytes = 64 * 1024;
  static constexpr int MaxCborDepth = 16;
};

class TAssertion {
public:
  TAuthenticatorData AuthData;
  TClientData ClientData;
  std::string Id;
  std::string Signature;
  std::string Type_;
  std::string UserHandle;

  // Parses an authentication response (UTF-8 JSON); the authenticator data must hold at least
  // its 37 fixed bytes.
  static TAssertion FromBytes(const std::string& bytes);
};

// A PEM block: "-----BEGIN <label>-----" CR LF, Base64 in lines of 76 characters with CR LF,
// CR LF "-----END <label>-----" CR LF.
class TPEM {
public:
  void SetValue(const std::string& aLabel, const std::string& aValue);
  const std::string& Label() const { return FLabel; }
  const std::string& Value() const { return FValue; }
  std::string BeginMarker() const { return "-----BEGIN " + FLabel + "-----"; }
  std::string EndMarker() const { return "-----END " + FLabel + "-----"; }
  // Empty for an empty value.
  std::string ToString() const;
  // Throws std::invalid_argument for text without markers or with a body that is not Base64.
  static TPEM FromString(const std::string& text);

private:
  std::string FLabel;
  std::string FValue;
};
