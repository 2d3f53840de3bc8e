/*
 * Reads and writes the X509SerialNumber child as text through a member description of its own, so
 * the digits pass through no integer conversion and long numbers stay whole.
 */
#include "UBL.Helper.h"

namespace {
constexpr char DSig[] = "http://www.w3.org/2000/09/xmldsig#";
const DataBinding::TMemberInfo SerialNumber = {"X509SerialNumber", DataBinding::TMemberKind::ValueChild,
                                               DataBinding::TValueType::String, DSig, "X509SerialNumber", nullptr};
}  // namespace

std::string TXMLX509IssuerSerialTypeHelper::Get_X509SerialNumberStr(
    UBL_xmldsig_core_schema_2_1::TXMLX509IssuerSerialType& aSerial) {
  // GetValueChildText answers an absent child with a default value, so absence is tested first.
  if (!aSerial.ChildExists(SerialNumber)) return {};
  std::string text = aSerial.GetValueChildText(SerialNumber);
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

void TXMLX509IssuerSerialTypeHelper::Set_X509SerialNumberStr(
    UBL_xmldsig_core_schema_2_1::TXMLX509IssuerSerialType& aSerial, const std::string& aValue) {
  aSerial.SetValueChildText(SerialNumber, aValue);
}
