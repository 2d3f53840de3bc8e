#pragma once

#include <cstdint>
#include <vector>

// The signer's certificate as the signature parameters carry it: held, copied and released as a
// value; its content is read by the signing process outside this library.
struct TCertificate {
  std::vector<std::uint8_t> Der;  // DER encoding, empty when unset
  friend bool operator==(const TCertificate&, const TCertificate&) = default;
};
