#pragma once

#include <string>
#include <vector>

// The reference table of the typed checkout commands, read from the program's SHORTCUTS_JSON
// resource, and its PDF export through the report engine. Plain C++.

struct TPosHelpKey {
  std::string FunctionName;
  std::string Content;  // what the cashier types
  std::string Example;  // what it does
  std::string ShortcutKey;
};

// The entries of a JSON array of {"Function", "Example", "ShortcutKey"}; a missing or null member
// reads as empty. Throws std::runtime_error for text that is no such array.
std::vector<TPosHelpKey> ParseHelpKeys(const std::string& AJson);
// The resource's entries. Throws "Shortcuts resource not found" for an empty resource.
std::vector<TPosHelpKey> LoadHelpKeys();
// "typed: explanation" split at the first colon, both trimmed; without a colon both are the text.
void SplitExample(const std::string& AText, std::string& AContent, std::string& AExample);

// Column widths of the table for a client width: fixed (and scrolled) below 960 pixels, else shares.
std::vector<int> HelpColumnWidths(int AClientWidth);
// Whether table row ARow (1 is the first entry) starts a new group of commands: the group of an
// entry is the nearest non-empty shortcut key at or above it.
bool IsNewShortcutGroup(const std::vector<TPosHelpKey>& AKeys, int ARow);

// The table as an A4 PDF with the columns "Function", "Example", "UseCase" and "ShortcutKey".
// Throws EReportError when the file cannot be written.
void ExportHelpPdf(const std::vector<TPosHelpKey>& AKeys, const std::string& APath);
