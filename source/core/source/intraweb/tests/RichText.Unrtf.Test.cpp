/*
 * Checks that rich text made from plain text can be read back, both by the external unrtf program
 * and by RichTextToPlainText. Each sample is written to a temporary file, run through unrtf,
 * stripped of its banner and converted to UTF-8 before the comparison. The test is skipped where
 * unrtf is not installed.
 */
#include <RichText.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace {

// unrtf writes its text in Latin-1.
std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += char(c);
    } else {
      // Values from 0x80 up take two bytes: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// What unrtf reads as the text of the file (its banner comment lines left out), as UTF-8.
std::string UnrtfText(const std::string& file) {
  std::string out;
  FILE* pipe = popen(("unrtf --text --nopict '" + file + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  std::string text;
  std::size_t pos = 0;
  while (pos < out.size()) {
    // A last line without a newline ends at the end of the text; pos then passes the size and the
    // loop stops.
    const std::size_t end = std::min(out.find('\n', pos), out.size());
    const std::string line = out.substr(pos, end - pos);
    // Each kept line gets a newline, and the loops below trim the blank lines left at both ends.
    if (line.rfind("###", 0) != 0 && line != "-----------------") text += line + "\n";
    pos = end + 1;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  while (!text.empty() && text.front() == '\n') text.erase(0, 1);
  return Latin1ToUtf8(text);
}

}  // namespace

TEST(RichTextForMemos, UnrtfReadsTheTextWeWrite) {
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf is not installed";
  TTempFolder folder;
  // The samples cover line breaks, the characters RTF itself uses as syntax, and non-ASCII
  // letters.
  for (const std::string text : {"One line", "Two\nlines", "Braces {x} and \\ back", "Caf\xC3\xA9 \xC2\xBD"}) {
    SCOPED_TRACE(text);
    const std::string file = folder.File("memo.rtf");
    std::ofstream(file, std::ios::binary) << PlainTextToRichText(text);
    EXPECT_EQ(UnrtfText(file), text);
    EXPECT_EQ(RichTextToPlainText(PlainTextToRichText(text)), text);
  }
}
