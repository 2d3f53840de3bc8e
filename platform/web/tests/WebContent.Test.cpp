/*
 * Checks that request headers are found in any letter case while parameter names must match
 * exactly, and that gzip output unpacks to its input. Unpacking uses zlib directly, independent of
 * the program's own routine.
 */
#include "WebCompression.h"
#include "WebContent.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

std::string Gunzip(const std::string& bytes) {
  z_stream stream{};
  // 15 is the largest window, 32 KB, and adding 16 makes zlib expect a gzip header and trailer
  // instead of its own format.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  // Unpacking is done in one call, so text over 1 MiB would not reach Z_STREAM_END.
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = uInt(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

}  // namespace

TEST(WebRequest, HeadersIgnoreLetterCaseAndMissingOnesAreEmpty) {
  TWebRequest request;
  request.Headers["Content-Type"] = "application/json";
  request.Params.emplace("id", "1");
  request.Params.emplace("id", "2");
  EXPECT_EQ(request.Header("content-type"), "application/json");
  EXPECT_EQ(request.Header("Host"), "");
  EXPECT_EQ(request.Param("id"), "1");
  EXPECT_FALSE(request.HasParam("ID"));
}

TEST(WebCompression, GzipRoundTripsAtEveryLevel) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "body { color: #" + std::to_string(i % 97) + "; }\n";
  for (int level : {0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    const std::string packed = GzipCompress(text, level);
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8B);
    EXPECT_EQ(Gunzip(packed), text);
    // Level 0 stores without compressing, so its result is slightly larger than the text.
    if (level > 0) {
      EXPECT_LT(packed.size(), text.size() / 4);
    }
  }
  EXPECT_EQ(Gunzip(GzipCompress("", 6)), "");
  EXPECT_THROW(GzipCompress("x", 10), std::runtime_error);
}
