#pragma once

#include <string>
#include <string_view>

// Rich text (RTF) as stored in description and note fields, and its plain text. Both directions
// use UTF-8 and "\n" between lines.

// The text of an RTF document as a rich-text box shows it: paragraphs (\par, \sect, \row) and line
// breaks (\line) become "\n", \tab and table cells "\t"; escapes, \'hh in the document's code page
// (\ansicpgN, or the \fcharset of the font in use), \uN with its \ucN fallback skipped, and the
// typographic symbols (\emdash, \lquote, \~, ...) are decoded. Formatting and every destination
// (font and colour tables, style sheet, document information, pictures, objects, headers and
// footers, field instructions, any \* group) are left out. The last paragraph mark of the document
// ends its last line and adds no empty line. A text that does not start with "{\rtf" is not rich
// text and is returned as it stands. Never throws for malformed input: unbalanced braces end or
// close the document, bytes that are not valid in their code page become U+FFFD.
std::string RichTextToPlainText(std::string_view rtf);

// A small RTF document holding `text` in one plain font: each line a paragraph ("\r\n", "\n" and a
// lone "\r" all end a line), tabs as \tab, "\", "{" and "}" escaped, every character outside ASCII
// as \uN followed by its code-page 1252 byte, or "?", for readers without Unicode. Control
// characters other than tab and line ends cannot be written in RTF and are left out; bytes that are
// not UTF-8 are written as U+FFFD. The result is 7-bit ASCII.
// RichTextToPlainText(PlainTextToRichText(t)) gives t back with its line ends as "\n".
std::string PlainTextToRichText(std::string_view text);
