/*
 * Converts between shortcut text and TShortCut, using KeyNames in both directions. TextToShortCut
 * strips the modifiers and hands the rest to KeyFromName, where 0 means an unreadable key and
 * discards the modifiers too. Reading and writing back gives the canonical form: "alt+ctrl+escape"
 * becomes "Ctrl+Alt+Esc".
 */
#include "ShortCut.h"

#include <AsciiText.h>

#include <Qt>

#include <algorithm>
#include <cctype>

namespace {

struct TKeyName { const char* Name; int Key; };
// The first name of a key is its canonical one.
constexpr TKeyName KeyNames[] = {
    {"BkSp", Qt::Key_Backspace}, {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},
    {"Enter", Qt::Key_Return},   {"Return", Qt::Key_Return},       {"Esc", Qt::Key_Escape},
    {"Escape", Qt::Key_Escape},  {"Space", Qt::Key_Space},         {"PgUp", Qt::Key_PageUp},
    {"PageUp", Qt::Key_PageUp},  {"PgDn", Qt::Key_PageDown},       {"PageDown", Qt::Key_PageDown},
    {"End", Qt::Key_End},        {"Home", Qt::Key_Home},           {"Left", Qt::Key_Left},
    {"Up", Qt::Key_Up},          {"Right", Qt::Key_Right},         {"Down", Qt::Key_Down},
    {"Ins", Qt::Key_Insert},     {"Insert", Qt::Key_Insert},       {"Del", Qt::Key_Delete},
    {"Delete", Qt::Key_Delete},
};

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  // Something must remain after the prefix: "Ctrl++" is Ctrl with the plus key, while a bare
  // "Ctrl+" is left whole and then fails as a key name.
  if (text.size() <= prefix.size() || !SameTextAscii(text.substr(0, prefix.size()), prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

int KeyFromName(std::string_view name) {
  // Single characters come first, so "F" is the letter and not an unfinished function key.
  if (name.size() == 1) {
    const char c = name[0];
    // Qt's codes of printable ASCII are the characters themselves, letters in upper case.
    if (c > 0x20 && c < 0x7F) return UpperAscii(c);
    return 0;
  }
  for (const TKeyName& k : KeyNames)
    if (SameTextAscii(name, k.Name)) return k.Key;
  // The name must not be empty here, which TextToShortCut ensures. Three characters at most keep n
  // to two digits: "F12" gives 12, and "F25" falls through to 0.
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 24) return Qt::Key_F1 + n - 1;
  }
  return 0;
}

}  // namespace

TShortCut TextToShortCut(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  TShortCut result;
  // Repeats until no prefix matches, which allows any order of modifiers.
  for (bool more = true; more;) {
    more = false;
    if (TakePrefix(text, "Shift+")) result.Shift = more = true;
    else if (TakePrefix(text, "Ctrl+")) result.Ctrl = more = true;
    else if (TakePrefix(text, "Alt+")) result.Alt = more = true;
  }
  result.Key = text.empty() ? 0 : KeyFromName(text);
  return result.Key ? result : TShortCut{};
}

std::string ShortCutToText(const TShortCut& shortcut) {
  if (shortcut.IsEmpty()) return {};
  std::string text;
  if (shortcut.Shift) text += "Shift+";
  if (shortcut.Ctrl) text += "Ctrl+";
  if (shortcut.Alt) text += "Alt+";
  const int key = shortcut.Key;
  // Relies on Qt numbering the function keys consecutively.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return text + "F" + std::to_string(key - Qt::Key_F1 + 1);
  for (const TKeyName& k : KeyNames)
    if (k.Key == key) return text + k.Name;
  // Space, 0x20, is outside this range because the table has already named it.
  if (key > 0x20 && key < 0x7F) return text + UpperAscii(char(key));
  // A key that cannot be named gives no text at all, not even its modifiers.
  return {};
}
