/*
 * Packs bytes into gzip and unpacks them with zlib, entirely in memory, and reports failures by
 * exception.
 */
#include "WebCompression.h"

#include <stdexcept>

#include <zlib.h>

TCompressStreamProc IWCompressStreamProc;

std::string GzipCompress(std::string_view bytes, int level) {
  if (level < 0 || level > 9) throw std::runtime_error("Compression level must be 0 to 9");
  z_stream stream{};
  // Window bits 15 + 16 asks zlib for the gzip wrapper instead of its own.
  if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("Cannot start compression");
  std::string out;
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete;
  // the surplus is cut off afterwards.
  out.resize(deflateBound(&stream, uLong(bytes.size())) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = uInt(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const uLong written = stream.total_out;
  deflateEnd(&stream);
  // Checked only after deflateEnd, so zlib's memory is released on failure too.
  if (result != Z_STREAM_END) throw std::runtime_error("Compression failed");
  out.resize(written);
  return out;
}

std::string GzipDecompress(std::string_view bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::runtime_error("Cannot start decompression");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = uInt(bytes.size());
  std::string out;
  char buffer[65536];
  int result = Z_OK;
  // Output arrives in pieces of up to 65,536 bytes until the stream's end mark. Input that is
  // empty or cut short stops making progress, which gives Z_BUF_ERROR, ends the loop and is
  // reported as damaged.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("Damaged compressed data");
  return out;
}
