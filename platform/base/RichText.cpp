/*
 * Converts RTF to UTF-8 plain text and back. Reading is one pass: braces save and restore group
 * state, control words change that state or add text, and plain bytes wait in a buffer until their
 * code page changes or other text must follow them, then are decoded together. Unicode escapes and
 * symbols bypass that buffer, so they flush it first to keep the document's order. Writing goes
 * character by character and emits only ASCII, in a form the reader turns back into the same text.
 */
#include "RichText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// For example U+20AC takes the three-byte form: 0x20AC >> 12 is 2, giving E2, then 82 and AC.
void AppendUtf8(std::string& out, char32_t cp) {
  // UTF-8 has no form for surrogates or for values above U+10FFFF, so a lone surrogate passed in
  // comes out as U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = Replacement;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// One character of UTF-8 text at `pos`, moving `pos` past it; a byte that does not start a valid,
// shortest-form sequence is U+FFFD and only that byte is taken.
char32_t NextUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Read without a bounds check: the caller must keep `pos` inside the text.
  const unsigned char lead = byte(pos);
  int length = 0;
  char32_t cp = 0, minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 are not accepted as lead bytes, since they could only start overlong forms of
    // ASCII.
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  }
  // Length 0 means a stray continuation byte or an impossible lead; the other case is a sequence
  // cut off by the end of the text.
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return Replacement;
  }
  for (int i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return Replacement;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The minimum catches overlong forms: E0 80 AF has the right shape but decodes to 0x2F, below
  // 0x800.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return Replacement;
  }
  pos += length;
  return cp;
}

// Windows code page 1252; the five bytes it leaves undefined map to the C1 controls, as Windows does.
char32_t Cp1252(unsigned char b) {
  static constexpr char16_t High[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Outside 0x80-0x9F the byte value is itself the code point.
  return b >= 0x80 && b < 0xA0 ? High[b - 0x80] : b;
}

// The code-page 1252 byte of a character as an RTF fallback ("\\'e9"), or "?" where it has none.
std::string Cp1252Fallback(char32_t cp) {
  int byte = -1;
  if (cp >= 0xA0 && cp <= 0xFF) byte = int(cp);
  // U+20AC is found at 0x80 and written as \'80. The test against 0xFF keeps out the C1 controls
  // that the table maps to themselves, so those become "?".
  for (int b = 0x80; b < 0xA0 && byte < 0; ++b)
    if (Cp1252(static_cast<unsigned char>(b)) == cp && cp > 0xFF) byte = b;
  if (byte < 0) return "?";
  static constexpr char Hex[] = "0123456789abcdef";
  return std::string("\\'") + Hex[byte >> 4] + Hex[byte & 15];
}

// Bytes of a Windows code page as UTF-8: 1252 here, UTF-8 as it stands, the others through iconv.
void AppendCodePageText(std::string& out, std::string_view bytes, int codePage) {
  // Code page 0 can arrive from an \ansicpg0 in the document and is read as 1252.
  if (codePage == 1252 || codePage == 0) {
    for (const char c : bytes) AppendUtf8(out, Cp1252(static_cast<unsigned char>(c)));
    return;
  }
  if (codePage == 65001) {
    for (std::size_t pos = 0; pos < bytes.size();) AppendUtf8(out, NextUtf8(bytes, pos));
    return;
  }
  const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
  const iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  if (cd == iconv_t(-1)) {  // a code page this system does not know: keep the ASCII
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c) < 0x80 ? char32_t(c) : Replacement);
    return;
  }
  // iconv takes a non-const input pointer, hence the copy.
  std::string in(bytes);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  while (inLeft > 0) {
    char buffer[256];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, std::size_t(outPtr - buffer));
    // E2BIG only means the 256-byte buffer is full, and the loop carries on from where iconv
    // stopped. After other errors one input byte is given up for a U+FFFD, so the loop always
    // advances.
    if (done == std::size_t(-1) && errno != E2BIG) {  // invalid or cut-off sequence
      AppendUtf8(out, Replacement);
      ++inPtr;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
}

// The code page of a font's \fcharset; 0 for "the document's".
int CharsetCodePage(int charset) {
  static const std::map<int, int> CodePages{
      {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253},
      {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
      {255, 437}};
  // An unlisted charset gives 0 too, so its font follows the document's code page instead of
  // failing.
  const auto found = CodePages.find(charset);
  return found == CodePages.end() ? 0 : found->second;
}

// Groups whose content is never shown.
bool IsSkippedDestination(std::string_view word) {
  // Compared whole and case-sensitively. "fldinst" is listed but "fldrslt" is not, which is why a
  // field shows its result and not its instruction.
  static constexpr std::string_view Words[] = {
      "colortbl",   "stylesheet", "info",     "pict",       "object",     "objdata",   "header",  "headerl",
      "headerr",    "headerf",    "footer",   "footerl",    "footerr",    "footerf",   "footnote", "fldinst",
      "listtable",  "listoverridetable",      "revtbl",     "rsidtbl",    "filetbl",   "xmlnstbl", "pntext",
      "pntxta",     "pntxtb",     "listtext", "nonshppict", "themedata",  "colorschememapping",    "latentstyles",
      "datastore",  "generator",  "userprops", "docvar",    "template",   "annotation", "atnid",   "atnauthor",
      "bkmkstart",  "bkmkend",    "private",  "txe",        "xe",         "tc",         "pgdsctbl", "mmathPr"};
  for (const std::string_view w : Words)
    if (word == w) return true;
  return false;
}

// Control words that stand for one character or a break.
const char* SymbolText(std::string_view word) {
  // The texts are UTF-8 already and go straight to the output, past the code-page buffer.
  static const std::map<std::string_view, const char*> Symbols{
      {"par", "\n"},          {"sect", "\n"},         {"row", "\n"},           {"page", "\n"},
      {"line", "\n"},         {"tab", "\t"},          {"cell", "\t"},          {"nestcell", "\t"},
      {"emdash", "\u2014"},   {"endash", "\u2013"},   {"bullet", "\u2022"},    {"lquote", "\u2018"},
      {"rquote", "\u2019"},   {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"emspace", "\u2003"},
      {"enspace", "\u2002"},  {"qmspace", "\u2005"},  {"zwj", "\u200D"},       {"zwnj", "\u200C"}};
  const auto found = Symbols.find(word);
  return found == Symbols.end() ? nullptr : found->second;
}

// Good for one Read, which moves the output away. It holds a view, so the RTF text must outlive
// the reader. At most one of FBytes and FHighSurrogate is pending at a time: TextByte settles the
// surrogate before it adds a byte, and Unicode flushes the bytes before it keeps a surrogate.
class TRtfReader {
public:
  explicit TRtfReader(std::string_view rtf) : FIn(rtf) {}

  std::string Read() {
    while (FPos < FIn.size() && !FDone) {
      const char c = FIn[FPos++];
      if (c == '{') OpenGroup();
      else if (c == '}') CloseGroup();
      else if (c == '\\') ControlSequence();
      else if (c != '\r' && c != '\n') TextByte(c);
    }
    // Input may end with text still pending, also when braces are missing, so both leftovers are
    // settled before the last line end is looked at.
    FlushBytes();
    if (FHighSurrogate) AppendUtf8(FOut, Replacement);
    if (FOut.ends_with('\n')) FOut.pop_back();  // the document's last paragraph mark
    return std::move(FOut);
  }

private:
  enum class TDestination { Text, FontTable, Skip };
  // The state that a closing brace puts back.
  struct TGroup {
    TDestination Destination = TDestination::Text;
    int UnicodeSkip = 1;  // \ucN: fallback characters after each \uN
    int Font = -1;        // -1: the default font
  };

  void OpenGroup() {
    // The new group goes on with a copy of the outer state, so a group nested in a skipped one is
    // skipped as well.
    FStack.push_back(FGroup);
    FSkipFallback = 0;
  }

  void CloseGroup() {
    FSkipFallback = 0;
    if (FStack.empty()) {  // the document's own group, or a stray brace: either ends the document
      FDone = true;
      return;
    }
    FGroup = FStack.back();
    FStack.pop_back();
    // The outermost group has closed; whatever follows it is not read.
    if (FStack.empty()) FDone = true;
  }

  void ControlSequence() {
    // A backslash as the very last character is dropped.
    if (FPos >= FIn.size()) return;
    const char c = FIn[FPos];
    if (IsLetter(c)) {
      const std::size_t start = FPos;
      while (FPos < FIn.size() && IsLetter(FIn[FPos])) ++FPos;
      const std::string_view word = FIn.substr(start, FPos - start);
      std::optional<int> parameter;
      const std::size_t numberStart = FPos;
      if (FPos < FIn.size() && FIn[FPos] == '-') ++FPos;
      if (FPos < FIn.size() && IsDigit(FIn[FPos])) {
        // Capping at 2^31 after each digit keeps the next multiplication by ten within a 64-bit
        // long, however many digits follow. A positive value is then cut to INT32_MAX, while -2^31
        // still fits an int.
        long value = 0;
        while (FPos < FIn.size() && IsDigit(FIn[FPos])) value = std::min(value * 10 + (FIn[FPos++] - '0'), 1L << 31);
        parameter = int(FIn[numberStart] == '-' ? -value : std::min(value, long(INT32_MAX)));
      } else {
        // A "-" without digits is no parameter, so it is handed back and read as text.
        FPos = numberStart;
      }
      // One space belongs to the control word and a second is text: "\b0  two" gives " two".
      if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
      ControlWord(word, parameter);
      return;
    }
    ++FPos;
    if (c == '\'') {
      int value = 0, digits = 0;
      for (; digits < 2 && FPos < FIn.size() && HexValue(FIn[FPos]) >= 0; ++digits)
        value = value * 16 + HexValue(FIn[FPos++]);
      // Goes through TextByte like a plain character, so two escapes in a row can form one
      // double-byte character. With fewer than two hex digits nothing is added.
      if (digits == 2) TextByte(char(value));
      return;
    }
    if (c == '*') {
      FIgnorable = true;
      return;
    }
    // A control symbol counts as one fallback character. Past this line the count is 0, so the
    // TextByte call below cannot take a second one.
    if (Fallback() || FGroup.Destination != TDestination::Text) return;
    switch (c) {
      case '\\': case '{': case '}': TextByte(c); break;
      // For a backslash before CR LF, the CR gives the break and Read ignores the LF.
      case '\r': case '\n': Append("\n"); break;
      case '~': Append("\u00A0"); break;
      case '_': Append("\u2011"); break;
      default: break;  // \- optional hyphen, \| and \: index marks
    }
  }

  void ControlWord(std::string_view word, std::optional<int> parameter) {
    // Cleared before any return, so "\*" affects just the one control word after it.
    const bool ignorable = std::exchange(FIgnorable, false);
    if (word == "bin") {  // raw bytes follow, whatever the destination
      // Done before the Skip test because the binary data of a skipped picture may hold braces,
      // which would upset the group nesting. The count is kept between 0 and the bytes left.
      FPos += std::min<std::size_t>(std::size_t(std::max(parameter.value_or(0), 0)), FIn.size() - FPos);
      return;
    }
    if (FGroup.Destination == TDestination::Skip) return;
    // Tested before `ignorable`, so a font table marked with "\*" is still read for its charsets.
    if (word == "fonttbl") {
      FGroup.Destination = TDestination::FontTable;
      return;
    }
    if (ignorable || IsSkippedDestination(word)) {
      // Lasts until the closing brace restores the outer group's destination.
      FGroup.Destination = TDestination::Skip;
      return;
    }
    if (FGroup.Destination == TDestination::FontTable) {
      // \fN names the entry that a following \fcharset or \cpg belongs to; if both are given, the
      // later one stands.
      if (word == "f") FFontInTable = parameter.value_or(0);
      else if (word == "fcharset" && parameter) FFontCodePage[FFontInTable] = CharsetCodePage(*parameter);
      else if (word == "cpg" && parameter) FFontCodePage[FFontInTable] = *parameter;
      return;
    }
    if (word == "u" && parameter) {
      if (Fallback()) return;
      const int n = *parameter;
      // RTF writes UTF-16 units as signed 16-bit numbers: -10179 + 65536 is 55357, or 0xD83D.
      // Numbers outside both the signed and unsigned ranges become U+FFFD.
      Unicode(n >= -32768 && n <= 65535 ? char16_t(n < 0 ? n + 65536 : n) : char16_t(Replacement));
      FSkipFallback = FGroup.UnicodeSkip;
      return;
    }
    // A control word inside a fallback counts as one character and has no effect.
    if (Fallback()) return;
    if (word == "uc") FGroup.UnicodeSkip = std::max(parameter.value_or(1), 0);
    else if (word == "ansicpg" && parameter) FDocumentCodePage = *parameter;
    else if (word == "ansi") FDocumentCodePage = 1252;
    else if (word == "mac") FDocumentCodePage = 10000;
    else if (word == "pc") FDocumentCodePage = 437;
    else if (word == "pca") FDocumentCodePage = 850;
    else if (word == "deff") FDefaultFont = parameter.value_or(0);
    else if (word == "f") FGroup.Font = parameter.value_or(0);
    else if (word == "plain") FGroup.Font = -1;
    else if (const char* text = SymbolText(word)) Append(text);
  }

  // True (and one fewer to go) while the fallback characters of a \uN are being passed over.
  bool Fallback() {
    if (FSkipFallback == 0) return false;
    --FSkipFallback;
    return true;
  }

  void TextByte(char c) {
    // The fallback test comes first, so that a skipped byte is counted off.
    if (Fallback() || FGroup.Destination != TDestination::Text) return;
    const int codePage = CurrentCodePage();
    // Bytes held back must share one code page. Formatting words in between do not flush them, so
    // the halves of a double-byte character stay together.
    if (codePage != FBytesCodePage) FlushBytes();
    if (FHighSurrogate) FlushSurrogate();
    FBytesCodePage = codePage;
    FBytes += c;
  }

  void Unicode(char16_t unit) {
    if (FGroup.Destination != TDestination::Text) return;
    FlushBytes();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      FlushSurrogate();
      FHighSurrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF && FHighSurrogate) {
      // 0xD83D and 0xDE0A give 0x10000 + 0xF400 + 0x20A = U+1F60A.
      AppendUtf8(FOut, 0x10000 + ((char32_t(FHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
      FHighSurrogate = 0;
    } else {
      // A low surrogate without its high half also lands here, and AppendUtf8 writes it as U+FFFD.
      FlushSurrogate();
      AppendUtf8(FOut, unit);
    }
  }

  void Append(const char* text) {
    FlushBytes();
    FlushSurrogate();
    FOut += text;
  }

  void FlushBytes() {
    if (FBytes.empty()) return;
    AppendCodePageText(FOut, FBytes, FBytesCodePage);
    FBytes.clear();
  }

  // A high surrogate not followed by its low half.
  void FlushSurrogate() {
    if (!FHighSurrogate) return;
    AppendUtf8(FOut, Replacement);
    FHighSurrogate = 0;
  }

  int CurrentCodePage() const {
    // A font with no entry, or with entry 0, uses the document's code page.
    const auto found = FFontCodePage.find(FGroup.Font >= 0 ? FGroup.Font : FDefaultFont);
    return found != FFontCodePage.end() && found->second != 0 ? found->second : FDocumentCodePage;
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view FIn;
  std::size_t FPos = 0;
  bool FDone = false;
  std::vector<TGroup> FStack;
  // State of the group being read; FStack holds the states of the groups around it.
  TGroup FGroup;
  bool FIgnorable = false;  // "\*" seen: the next control word starts a group to skip
  int FSkipFallback = 0;
  int FDocumentCodePage = 1252;
  int FDefaultFont = 0;
  int FFontInTable = 0;
  // Font number to code page, where 0 stands for the document's.
  std::map<int, int> FFontCodePage;
  std::string FBytes;  // text bytes not yet decoded, all in FBytesCodePage
  int FBytesCodePage = 1252;
  char16_t FHighSurrogate = 0;
  std::string FOut;
};

}  // namespace

std::string RichTextToPlainText(std::string_view rtf) {
  std::size_t start = 0;
  while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
    ++start;
  // The blanks are skipped only for this test; a text that is not RTF keeps them.
  if (!rtf.substr(start).starts_with("{\\rtf")) return std::string(rtf);
  return TRtfReader(rtf.substr(start)).Read();
}

std::string PlainTextToRichText(std::string_view text) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n\\pard\\f0\\fs20 ";
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextUtf8(text, pos);
    // The CR is dropped and the LF that follows writes the \par.
    if (cp == '\r' && pos < text.size() && text[pos] == '\n') continue;  // CR LF is one line end
    if (cp == '\r' || cp == '\n') out += "\\par\r\n";
    else if (cp == '\t') out += "\\tab ";
    else if (cp == '\\' || cp == '{' || cp == '}') (out += '\\') += char(cp);
    else if (cp < 0x20 || cp == 0x7F) continue;
    else if (cp < 0x80) out += char(cp);
    else if (cp < 0x10000)
      out += "\\u" + std::to_string(int(cp) > 32767 ? int(cp) - 65536 : int(cp)) + Cp1252Fallback(cp);
    else {
      const char32_t v = cp - 0x10000;
      out += "\\u" + std::to_string(int(0xD800 + (v >> 10)) - 65536) + "?";
      out += "\\u" + std::to_string(int(0xDC00 + (v & 0x3FF)) - 65536) + "?";
    }
  }
  // The reader drops this last \par, so a line end that closes the text itself is kept.
  return out + "\\par\r\n}";
}
