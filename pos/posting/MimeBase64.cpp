/*
 * Wraps the library's unbroken Base64 text at 76 characters; the last line gets no CR LF after it.
 */
#include "MimeBase64.h"

#include <UBLDocDSig.h>

std::string MimeBase64(const std::string& bytes) {
  const std::string flat = TUBLDocDSig::TBytesHelper::Base64(TUBLDocDSig::TBytes(bytes.begin(), bytes.end()));
  std::string text;
  for (std::size_t at = 0; at < flat.size(); at += 76) {
    if (at) text += "\r\n";
    text += flat.substr(at, 76);
  }
  return text;
}
