#pragma once

#include <string>
#include <string_view>

// A keyboard shortcut as stored in settings and the shortcut table: text such as "Ctrl+Shift+A",
// "F5", "Alt+Enter", "Del". Key is a Qt key code (Qt::Key_A, Qt::Key_F5, ...); letters are kept
// upper-case.
struct TShortCut {
  int Key = 0;
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;

  bool IsEmpty() const { return Key == 0; }
  friend bool operator==(const TShortCut&, const TShortCut&) = default;
};

// Reads a shortcut text. Modifiers "Shift+", "Ctrl+", "Alt+" in any order and letter case, then one
// key: a letter, a digit, F1..F24, a punctuation character, or a key name (Enter, Esc, Space, Tab,
// BkSp, Ins, Del, Home, End, PgUp, PgDn, Left, Up, Right, Down; also Return, Escape, Backspace,
// Insert, Delete, PageUp, PageDown). Anything else, or an empty text, gives an empty shortcut.
TShortCut TextToShortCut(std::string_view text);
// The canonical text: modifiers in the order Shift, Ctrl, Alt, then the key's short name; "" for an
// empty shortcut.
std::string ShortCutToText(const TShortCut& shortcut);
