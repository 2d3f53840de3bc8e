/*
 * Tests both directions of the RTF conversion. A table of small documents fixes what the reader
 * makes of each construct, including broken ones. A second table of plain texts is written as RTF
 * and read back, then also given to the external program unrtf, so that a mistake shared by our
 * writer and reader can still show. The unrtf comparison is skipped where the program is not
 * installed.
 */
#include "RichText.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string_view>

namespace {

// A document as a rich-text box saves it, around the body given.
std::string Doc(const std::string& body, const std::string& fonts = "{\\f0\\fnil\\fcharset0 Calibri;}") {
  // The space after \lang9 ends that word, so the body starts exactly at its own first character.
  // The \par added at the end is the one the reader drops.
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl" + fonts +
         "}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 " +
         body + "\\par\r\n}\r\n";
}

TEST(RichText, ReadsTheTextOfADocument) {
  struct TCase { const char* Name; std::string In; const char* Want; };
  const TCase cases[] = {
      {"one line", Doc("Blue chair"), "Blue chair"},
      {"paragraphs and line breaks", Doc("one\\par\r\ntwo\\line three\\par\r\n\\par four"), "one\ntwo\nthree\n\nfour"},
      {"tab, cell and row", Doc("a\\tab b\\cell c\\row"), "a\tb\tc\n"},
      {"escapes", Doc("a\\\\b \\{x\\} 100\\% end"), "a\\b {x} 100 end"},
      {"control word ends at its space, digits or any other character", Doc("\\b bold\\b0  two\\i1,x"), "bold two,x"},
      {"hex in the document's code page", Doc("caf\\'e9 \\'80 \\'93q\\'94"), "caf\u00e9 \u20ac \u201cq\u201d"},
      {"ansicpg other than 1252",
       "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0 \\'cf\\'f0\\'e8\\par}", "\u041f\u0440\u0438"},
      {"font charset wins over the document's code page",
       Doc("\\f1 \\'cf\\'f0\\f0  \\'e9", "{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fnil\\fcharset204 Arial;}"),
       "\u041f\u0440 \u00e9"},
      {"double-byte code page", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", "\u4e2d\u6587"},
      {"unicode with the default fallback", Doc("caf\\u233?s \\u8364\\'80"), "caf\u00e9s \u20ac"},
      {"negative unicode and surrogate pairs", Doc("\\u-10179?\\u-8694? \\u-3?"), "\U0001F60A \ufffd"},
      {"uc changes the fallback length, per group", Doc("{\\uc2\\u20013\\'d6\\'d0}\\u233?x"), "\u4e2d\u00e9x"},
      {"uc0: nothing to skip", Doc("\\uc0\\u233 x"), "\u00e9x"},
      {"fallback stops at a group's end", Doc("{\\uc3\\u233 a}bc"), "\u00e9bc"},
      {"nested groups keep their text", Doc("a{\\b b{\\i c}d}e"), "abcde"},
      {"destinations are skipped",
       Doc("{\\*\\unknown x{y}}{\\info{\\title T}}{\\header H}{\\footer F}{\\stylesheet{\\s0 Normal;}}{\\colortbl;\\red0;}Body"),
       "Body"},
      {"a picture is skipped, also with binary data",
       Doc("a{\\pict\\pngblip\\picw10 89504e470d0a1a0a}b{\\*\\shppict{\\pict\\bin4 {}\\}}}c"), "abc"},
      {"field shows its result, not its instruction",
       Doc("{\\field{\\*\\fldinst{HYPERLINK \"https://x\"}}{\\fldrslt{site}}}"), "site"},
      {"symbols", Doc("\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote a\\~b\\-c\\_d"),
       "\u2014\u2013\u2022\u2018\u2019\u201c\u201da\u00a0bc\u2011d"},
      {"backslash before a line end is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
      {"raw line ends are not text", "{\\rtf1 a\r\nb\nc}", "abc"},
      {"only the last paragraph mark is dropped", Doc("a\\par "), "a\n"},
      {"empty document", "{\\rtf1\\ansi }", ""},
      {"not rich text: as it stands", "plain\ntext {}", "plain\ntext {}"},
      {"leading blanks before the header", "\r\n {\\rtf1 x}", "x"},
      {"unbalanced: a missing end", "{\\rtf1 a{\\b b", "ab"},
      {"unbalanced: an early end", "{\\rtf1 a}}b", "a"},
      {"cut off in a control sequence", "{\\rtf1 a\\'e", "a"},
      {"huge parameter", "{\\rtf1 a\\u99999999999 b\\bin99999999999}", "a\ufffd"},
  };
  for (const TCase& c : cases) {
    // Names the row in a failure message, since all rows share one assertion.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RichTextToPlainText(c.In), c.Want);
  }
}

// Texts that each direction must carry; line ends come back as "\n".
struct TRoundTrip { const char* Name; const char* Text; const char* Back; };
// A null Back means the text must return unchanged. Literals such as "a\xff" "b" are split because
// "b" is a hex digit and would be taken into the escape.
const TRoundTrip RoundTrips[] = {
    {"plain", "Blue chair, 4 legs", nullptr},
    {"empty", "", nullptr},
    {"lines and blank lines", "one\ntwo\n\nfour\n", nullptr},
    {"CR LF and lone CR", "a\r\nb\rc", "a\nb\nc"},
    {"escapes", "C:\\temp\\{new} } {", nullptr},
    {"spaces kept", "  two  spaces  ", nullptr},
    {"Latin-1 letters", "Caf\u00e9 cr\u00e8me \u00fc\u00df \u00a3", nullptr},
    {"outside Latin-1", "\u20b9 5 \u2264 \u4e2d\u6587 \u041f\u0440\u0438", nullptr},
    {"code page 1252 beyond Latin-1", "\u20ac 5 \u2014 \u201cq\u201d \u0153", nullptr},
    {"outside the BMP", "ok \U0001F600!", nullptr},
    {"tabs", "a\tb\t", nullptr},
    {"control characters left out", "a\x01" "b\x7f", "ab"},
    {"invalid UTF-8", "a\xff" "b", "a\ufffd" "b"},
    {"text after a control word", "1\n2\t3", nullptr},
};

TEST(RichText, PlainTextGoesThereAndBack) {
  for (const TRoundTrip& c : RoundTrips) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = PlainTextToRichText(c.Text);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi")) << rtf;
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // the test.
    for (const char b : rtf) EXPECT_LT(static_cast<unsigned char>(b), 0x80u) << rtf;  // 7-bit
    EXPECT_EQ(RichTextToPlainText(rtf), c.Back ? c.Back : c.Text) << rtf;
  }
}

// What unrtf --text shows for a text we wrote, or nothing where it cannot be told. unrtf does not
// decode \uN in text output but shows the fallback that follows it: characters of Latin-1 as
// their byte, others as "?" per UTF-16 unit. It shows the code-page 1252 bytes 0x80-0x9F (the euro
// sign, typographic quotes and dashes) under marks of its own, turns a tab into blanks and a line
// end, and writes runs of blanks as one, so those are not compared.
constexpr std::u32string_view Cp1252Specials =
    U"\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d\u2018\u2019\u201c\u201d"
    U"\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178";

std::optional<std::string> AsUnrtfShowsIt(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Trusts the lead byte and checks nothing, so the text must be valid UTF-8. The row with an
    // invalid byte meets this by passing its Back text.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    i += std::size_t(length);
    // A single blank can be compared; the second of a run cannot.
    if (cp == '\t' || (cp == ' ' && out.ends_with(' '))) return std::nullopt;
    // Latin-1 characters are expected as one raw byte, not as UTF-8.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) out += char(cp);
    else if (Cp1252Specials.find(cp) != std::u32string_view::npos) return std::nullopt;
    else out += cp > 0xFFFF ? "??" : "?";
  }
  // The \par that closes each document we write shows as a final line end.
  return out + "\n";
}

TEST(RichText, WhatWeWriteIsReadByUnrtf) {
  if (ShellOutput("command -v unrtf").empty()) GTEST_SKIP() << "unrtf is not installed (scripts/setup-deps)";
  TTempFolder temp;
  int compared = 0;
  for (const TRoundTrip& c : RoundTrips) {
    // Built from the text as it should come back, so CR LF is already "\n" and dropped control
    // characters are gone.
    const std::optional<std::string> want = AsUnrtfShowsIt(c.Back ? c.Back : c.Text);
    if (!want) continue;
    SCOPED_TRACE(c.Name);
    const std::string file = temp.File("text.rtf");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // unrtf opens it. Each row overwrites the same file.
    std::ofstream(file, std::ios::binary) << PlainTextToRichText(c.Text);
    // Error output is merged in, so that a failure of unrtf shows up in the assertion message.
    const std::string output = ShellOutput("unrtf --text " + ShellQuote(file) + " 2>&1");
    const std::string rule = "-----------------\n";
    // The document's text starts after this dashed line; what unrtf prints above it is not
    // compared.
    const std::size_t body = output.find(rule);
    ASSERT_NE(body, std::string::npos) << output;
    EXPECT_EQ(output.substr(body + rule.size()), *want) << output;
    ++compared;
  }
  // Ten of the fourteen rows can be compared at present. The lower bound keeps the test from
  // passing with hardly anything checked if AsUnrtfShowsIt starts to give up on more texts.
  EXPECT_GE(compared, 8);
}

}  // namespace
