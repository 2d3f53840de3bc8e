/*
 * Maps document versions and tax types to the text codes a document carries. Neither switch has a
 * default branch; a value outside the enumeration falls through to the throw, so it never becomes
 * an empty code.
 */
#include "MyInvois.Values.h"

#include <stdexcept>

namespace MyInvois {

std::string TMyInvoisDocVersionHelper::ToString(TDocVersion version) {
  switch (version) {
    case TDocVersion::V1_0: return "1.0";
    case TDocVersion::V1_1: return "1.1";
  }
  throw std::invalid_argument("Unknown MyInvois document version " + std::to_string(int(version)));
}

std::string TTaxTypeHelper::ToString(TTaxType type) {
  switch (type) {
    case TTaxType::SalesTax: return "01";
    case TTaxType::ServiceTax: return "02";
    case TTaxType::TourismTax: return "03";
    case TTaxType::HighValueGoodsTax: return "04";
    case TTaxType::LowValueGoodsSalesTax: return "05";
    case TTaxType::NotApplicable: return "06";
    case TTaxType::Exemption: return "E";
  }
  throw std::invalid_argument("Unknown MyInvois tax type " + std::to_string(int(type)));
}

}  // namespace MyInvois
