#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <DateTime.h>

#include "Certificate.h"

// The values an enveloped signature of a UBL document ties together: four identifiers, the
// document digest, the signing time, the signature value and the signer's certificate. A plain
// value: copied with its holder. Default-constructed values carry the standard identifiers; values
// from Create carry four distinct random one-letter identifiers.
struct TUBLDocDSig {
  using TBytes = std::vector<std::uint8_t>;

  std::string FDocSignature_ID = "urn:oasis:names:specification:ubl:signature:Invoice";
  std::string FSignature_ID = "signature";
  std::string FSignatureInformation_ID = "urn:oasis:names:specification:ubl:signature:1";
  std::string FSignedProperties_ID = "id-xades-signed-props";
  TBytes FDocHash;
  TDateTime FSigningTime{};
  TBytes FSignature;
  TCertificate FCertificate;

  static TUBLDocDSig Create(const TBytes& aDocHash, TDateTime aSigningTime, const TBytes& aSignature,
                            const TCertificate& aCertificate);

  // Replaces the four identifiers by four distinct letters of A-Z and a-z, drawn from a generator
  // of its own seeded from the system's random source.
  void ShuffleIDs();

  // Operations on byte arrays.
  struct TBytesHelper {
    // Standard Base64 with padding, on one line; empty for no bytes.
    static std::string Base64(const TBytes& aBytes);
    // The 32-byte SHA-256 digest.
    static TBytes SHA256(const TBytes& aBytes);
  };
};
