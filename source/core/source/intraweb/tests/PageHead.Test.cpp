/*
 * Checks two pieces of page head data as exact text: the Open Graph meta tags and the web app
 * manifest. Both are filled member by member and written in a fixed order. The manifest is also
 * parsed back, so its writer and reader have to agree.
 */
#include "OpenGraph.IW.h"
#include "Webmanifest.IW.h"

#include <gtest/gtest.h>

TEST(OpenGraph, DefaultsAndEscapedValues) {
  EXPECT_EQ(TOpenGraph().ToString(),
            "<meta property=\"og:title\" content=\"\"/><meta property=\"og:type\" content=\"website\"/>"
            "<meta property=\"og:url\" content=\"\"/><meta property=\"og:image\" content=\"\"/>"
            "<meta property=\"og:description\" content=\"\"/>");
  TOpenGraph og;
  // The setters can be chained, and the type keeps its default, website. Values are escaped for an
  // attribute, & becoming &amp; and " becoming &quot;.
  og.SetTitle("Kassora \"Demo\" & Co").SetDescription("<b>Shop</b>").SetURL("https://x/?a=1&b=2").SetImage("/i.png");
  EXPECT_EQ(std::string(og),
            "<meta property=\"og:title\" content=\"Kassora &quot;Demo&quot; &amp; Co\"/>"
            "<meta property=\"og:type\" content=\"website\"/>"
            "<meta property=\"og:url\" content=\"https://x/?a=1&amp;b=2\"/>"
            "<meta property=\"og:image\" content=\"/i.png\"/>"
            "<meta property=\"og:description\" content=\"&lt;b&gt;Shop&lt;/b&gt;\"/>");
}

TEST(Webmanifest, WritesMembersInOrderAndReadsThemBack) {
  TWebmanifest manifest;
  manifest.name = "Kassora \"Back office\"";
  manifest.icons = {{"/app/$/cache/a", "image/png", "192x192"}, {"/app/$/cache/b", "image/png", "512x512"}};
  manifest.id = "/app/";
  manifest.start_url = "/app/";
  manifest.display = "standalone";
  manifest.description = "Shop";
  const std::string text = manifest.ToJSONString();
  EXPECT_EQ(text,
            "{\"name\":\"Kassora \\\"Back office\\\"\",\"icons\":[{\"src\":\"/app/$/cache/a\",\"type\":\"image/png\","
            "\"sizes\":\"192x192\"},{\"src\":\"/app/$/cache/b\",\"type\":\"image/png\",\"sizes\":\"512x512\"}],"
            "\"id\":\"/app/\",\"start_url\":\"/app/\",\"display\":\"standalone\",\"description\":\"Shop\"}");
  // Comparing the text after a round trip shows a lost or changed member without comparing the
  // fields one by one.
  EXPECT_EQ(TWebmanifest::FromJSON(text).ToJSONString(), text);
}

TEST(Webmanifest, ReadsWhatIsThereAndRefusesWrongTypes) {
  // A null member and a missing one both leave the field empty.
  const TWebmanifest partial = TWebmanifest::FromJSON(std::string(R"({"display":"standalone","name":null})"));
  EXPECT_EQ(partial.display, "standalone");
  EXPECT_TRUE(partial.name.empty() && partial.icons.empty());
  // A wrong root, member or icon type and a text that breaks off all give the same exception type.
  for (const char* bad : {"[]", "{\"name\":1}", "{\"icons\":{}}", "{\"icons\":[1]}", "{"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TWebmanifest::FromJSON(std::string(bad)), std::invalid_argument);
  }
}
