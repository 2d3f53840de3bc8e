#pragma once

#include <string>

#include "UBL_xmldsig_core_schema_2_1.h"

// Certificate serial numbers as text: the issuer-serial binding reads X509SerialNumber as a
// 32-bit integer, while real serial numbers run to 40 digits and more.
struct TXMLX509IssuerSerialTypeHelper {
  // The child's text without leading and trailing white space; empty when the child is absent.
  // Never creates the child.
  static std::string Get_X509SerialNumberStr(UBL_xmldsig_core_schema_2_1::TXMLX509IssuerSerialType& aSerial);
  // Finds or creates the child (as Set_X509SerialNumber does, so it fails the same way without
  // dboAutoCreateNodes) and writes the text unchanged.
  static void Set_X509SerialNumberStr(UBL_xmldsig_core_schema_2_1::TXMLX509IssuerSerialType& aSerial,
                                      const std::string& aValue);
};
