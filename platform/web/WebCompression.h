#pragma once

#include <functional>
#include <string>
#include <string_view>

// Compresses bytes for a reply; `level` 0..9 as zlib counts it (0 stores, 9 compresses most).
// Throws std::runtime_error when the bytes cannot be compressed.
using TCompressStreamProc = std::function<std::string(std::string_view bytes, int level)>;

// The routine compressed replies and pre-compressed resources use. Empty until the host sets it;
// set at start-up before requests are served.
extern TCompressStreamProc IWCompressStreamProc;

// gzip format (RFC 1952), what browsers accept as "Content-Encoding: gzip".
std::string GzipCompress(std::string_view bytes, int level);

// The bytes of a gzip stream (for a client that does not accept compressed replies). Throws
// std::runtime_error for a damaged stream.
std::string GzipDecompress(std::string_view bytes);
