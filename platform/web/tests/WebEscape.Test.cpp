/*
 * Checks the escaping for four places a string can land in: a script literal, HTML text, an
 * attribute value and a URL component. The expected strings show which characters change and which
 * stay.
 */
#include "WebEscape.h"

#include <gtest/gtest.h>

TEST(WebEscape, ScriptStringEscapesWhatCouldEndTheLiteralOrTheScript) {
  struct TCase { const char* Name; std::string In; const char* Want; };
  // Some inputs are split in two because a hex escape takes in all hex digits that follow: \xA8
  // directly before b would be read as one longer number.
  const TCase Cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"closing script tag", "</script><b>", "\"\\u003C/script\\u003E\\u003Cb\\u003E\""},
      {"ampersand and apostrophe", "a&b'c", "\"a\\u0026b\\u0027c\""},
      {"line breaks", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {"other control characters", std::string("a\x01") + "b\x7f", "\"a\\u0001b\\u007F\""},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"other UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ScriptString(c.In), c.Want);
  }
}

TEST(WebEscape, HtmlTextAndAttribute) {
  EXPECT_EQ(HtmlText("<a href=\"x\">&'</a>"), "&lt;a href=\"x\"&gt;&amp;'&lt;/a&gt;");
  EXPECT_EQ(HtmlAttribute("\" onmouseover='x' <&>"), "&quot; onmouseover=&#39;x&#39; &lt;&amp;&gt;");
}

TEST(WebEscape, UrlComponentKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(UrlComponent("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(UrlComponent("a b/c?d=e&f#g%"), "a%20b%2Fc%3Fd%3De%26f%23g%25");
  // UTF-8 bytes are escaped one by one, and a plus must become %2B because form decoding reads a
  // bare plus as a space.
  EXPECT_EQ(UrlComponent("\xC3\xA9+"), "%C3%A9%2B");
}
