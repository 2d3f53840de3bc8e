/*
 * Turns a page's attribute list into versioned content file paths, finding the list through a
 * run-time cast when none is passed.
 */
#include "Lib.IW.h"

#include "Common.IW.h"

namespace {
TLibAttributes AttributesOf(const TIWAppForm& page) {
  const auto* attributed = dynamic_cast<const ILibAttributed*>(&page);
  return attributed ? attributed->LibAttributes() : TLibAttributes{};
}
}  // namespace

TIWAppLib::TIWAppLib(TIWAppForm& page) : TIWAppLib(page, AttributesOf(page)) {}

TIWAppLib::TIWAppLib(TIWAppForm& page, const TLibAttributes& attributes) {
  // With version "1.2", "js/navbar.js" is added as "1.2/js/navbar.js".
  const std::string version = ProductVersion();
  for (const LibAttribute* attribute : attributes)
    for (const std::string& file : attribute->Value()) page.ContentFiles.push_back(version + "/" + file);
}
