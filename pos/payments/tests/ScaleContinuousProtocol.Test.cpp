/*
 * Feeds pieces of a scale's character stream to the parser and compares the weights it reports,
 * written with four decimals. A frame is = followed by eight characters that hold the number back
 * to front: =052.1000 turns into 0001.250 and gives 1.2500. A frame that does not make a plain
 * number is dropped without a reading, and the parser goes on to the next =.
 */
#include "ScaleContinuousProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The readings of feeding the chunks in turn, as "weight" texts.
std::vector<std::string> Readings(std::initializer_list<std::string> chunks) {
  std::vector<std::string> got;
  TContinuousScaleParser parser;
  parser.OnReading = [&got](Currency weight) { got.push_back(weight.ToString(4)); };
  for (const std::string& chunk : chunks) parser.Feed(chunk);
  return got;
}

using TWeights = std::vector<std::string>;

TEST(ScaleContinuousProtocol, CutsFramesOutOfTheStream) {
  struct TCase { const char* Name; std::initializer_list<std::string> Chunks; TWeights Want; };
  // A new = inside an unfinished frame starts over: in =05=052.1000 the leading =05 is lost and
  // 1.2500 is read. Rejected frames are followed by a good one, which shows that the parser
  // recovers.
  const TCase cases[] = {
      {"one frame", {"=052.1000"}, {"1.2500"}},
      {"two frames at once, in order", {"=052.1000=000.2000"}, {"1.2500", "2.0000"}},
      {"split frame", {"=052.", "1000"}, {"1.2500"}},
      {"garbage before a frame", {"\x02xx9=052.1000"}, {"1.2500"}},
      {"text without =", {"ST,GS,+ 1.25kg\r\n", "=052.1000"}, {"1.2500"}},
      {"not a number: only its = is skipped", {"=ABCDEFGH=052.1000"}, {"1.2500"}},
      {"a frame inside a broken one", {"=05=052.1000"}, {"1.2500"}},
      {"negative", {"=05.0000-"}, {"-0.5000"}},
      {"blanks around", {"=  05.1  "}, {"1.5000"}},
      {"no point", {"=00000001"}, {"10000000.0000"}},
      {"exponent", {"=2e1     ", "=052.1000"}, {"1.2500"}},
      {"INF", {"=    FNI ", "=052.1000"}, {"1.2500"}},
      {"NAN", {"=NAN     ", "=052.1000"}, {"1.2500"}},
      {"plus sign", {"=52.1+   ", "=052.1000"}, {"1.2500"}},
      {"two points", {"=5.2.1000", "=052.1000"}, {"1.2500"}},
      {"blank inside", {"=05 .1000", "=052.1000"}, {"1.2500"}},
      {"minus inside", {"=05-.1000", "=052.1000"}, {"1.2500"}},
      {"only blanks", {"=        ", "=052.1000"}, {"1.2500"}},
      {"only a point", {"=   .    ", "=052.1000"}, {"1.2500"}},
      {"an unfinished frame waits", {"=052.10"}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Readings(c.Chunks), c.Want);
  }
}

TEST(ScaleContinuousProtocol, ResetDropsAnUnfinishedFrame) {
  std::vector<std::string> got;
  TContinuousScaleParser parser;
  parser.OnReading = [&got](Currency weight) { got.push_back(weight.ToString(4)); };
  parser.Feed("=052.");
  // Without the reset, the next piece would complete =052.1000 and report 1.2500 first. After it,
  // 1000 is stray text before the next =.
  parser.Reset();
  parser.Feed("1000=000.2000");
  EXPECT_EQ(got, TWeights{"2.0000"});
}

}  // namespace
