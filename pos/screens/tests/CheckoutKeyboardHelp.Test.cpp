/*
 * Follows the keyboard help from its data to paper: the shipped key list and its grouping lines,
 * the parser and column widths on small made-up input, then the window's export, whose PDF is read
 * back with pdftotext and pdfinfo. The tests share no state. The export test calls TestApp()
 * before it builds a window, because Qt widgets need a running application.
 */
#include <CheckoutKeyboardHelp.fm.h>

#include <MessageRecorder.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(CheckoutKeyboardHelp, ShippedEntries) {
  const std::vector<TPosHelpKey> keys = LoadHelpKeys();
  ASSERT_EQ(keys.size(), 13u);
  EXPECT_EQ(keys[5].Content, "*0.500");
  EXPECT_EQ(keys[5].Example, "Change Quantity to: 0.500");
  EXPECT_EQ(keys[11].FunctionName, "Payment");
  EXPECT_EQ(keys[11].Content, "");
  EXPECT_EQ(keys[11].Example, "");
  // Groups 1-3, 4, 5-8, 9, 10, 11, 12, 13: a line above rows 4, 5, 9, 10, 11, 12 and 13.
  std::vector<int> lines;
  // Rows count from 1 here while the key list is indexed from 0, so the loop runs to 13 inclusive.
  // Row 1 starts a group but gets no line above it.
  for (int row = 1; row <= 13; ++row)
    if (IsNewShortcutGroup(keys, row)) lines.push_back(row);
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 9, 10, 11, 12, 13}));
}

TEST(CheckoutKeyboardHelp, ParsingAndWidths) {
  // An example without a colon serves whole as the content, and a missing or null field reads as
  // empty instead of throwing.
  const std::vector<TPosHelpKey> keys = ParseHelpKeys(R"([{"Function": "F", "Example": "no colon"}, {"Example": null}])");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].Content, "no colon");
  EXPECT_EQ(keys[0].Example, "no colon");
  EXPECT_EQ(keys[1].FunctionName, "");
  EXPECT_THROW(ParseHelpKeys("{"), std::runtime_error);
  // The four widths add up to 1000 for 1000, but to 960 for 959, so they need not fill the given
  // width exactly.
  EXPECT_EQ(HelpColumnWidths(1000), (std::vector<int>{250, 150, 420, 180}));
  EXPECT_EQ(HelpColumnWidths(959), (std::vector<int>{240, 150, 400, 170}));
}

TEST(CheckoutKeyboardHelp, ExportMakesAnA4PdfAndACancelWritesNothing) {
  TestApp();
  TTempFolder folder("kassora-help");
  TMessageRecorder messages;
  TfrmHelpPosKey window(nullptr, LoadHelpKeys());
  EXPECT_EQ(window.Grid()->rowCount(), 13);
  const std::string path = folder.File("keys.pdf");
  window.SaveDialog = [](const std::string& proposed) {
    EXPECT_EQ(proposed, "shortcutkey.pdf");
    return std::string();
  };
  window.ExportClick();
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

  window.SaveDialog = [&](const std::string&) { return path; };
  window.ExportClick();
  // The streamed message is evaluated only when the assertion fails, so index 0 is not read from
  // an empty list.
  ASSERT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string text = ShellOutput("pdftotext -layout " + ShellQuote(path) + " -");
  for (const char* title : {"Function", "Example", "UseCase", "ShortcutKey"}) EXPECT_NE(text.find(title), std::string::npos) << title;
  EXPECT_NE(text.find("*0.500"), std::string::npos);
  EXPECT_NE(ShellOutput("pdfinfo " + ShellQuote(path)).find("(A4)"), std::string::npos);
}

}  // namespace
