#pragma once

#include <string>

// MIME Base64 (RFC 2045): "=" padding, lines of 76 characters separated by CR LF, as the
// e-invoice portal and the back office's attachments take it.
std::string MimeBase64(const std::string& bytes);
