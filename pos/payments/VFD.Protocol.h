#pragma once

#include <Currency.h>

#include <string>
#include <string_view>
#include <vector>

// The customer pole display: a vacuum-fluorescent display of one or two rows of 16 to 20
// characters on a serial port, driven with the CD5220 command set.

// The display's settings as the pole-display settings keep them.
struct TVFDSettings {
  bool Enabled = false;
  std::string Port;  // "COM3", or a device path such as /dev/ttyUSB0
  int Columns = 20;
  int Rows = 2;
  std::string WelcomeLine1 = "WELCOME TO OUR STORE";
  std::string WelcomeLine2 = "HAVE A NICE DAY";

  static TVFDSettings Defaults() { return {}; }

  // Throws std::invalid_argument "Select a COM port between COM1 and COM256." unless Port is "COM"
  // (any case) and a number from 1 to 256 or a path under /dev; then "Use 16 to 20 columns and
  // one or two rows." unless the size fits.
  void Validate() const;
};

// Text for the display, one entry per row; there may be more lines than the display has rows, and
// then the lines are shown a page at a time.
using TVFDLines = std::vector<std::string>;

// ceiling(lines / Rows), at least 1.
int VFDPageCount(const TVFDSettings& settings, const TVFDLines& lines);

// The bytes of page `page` (from 0): clear display, then for every row ESC "Q", "A" + row, the
// row's text fitted to the width and CR. Validates the settings first; a page outside the page
// count throws std::out_of_range "Invalid VFD page.".
std::string BuildVFDPage(const TVFDSettings& settings, const TVFDLines& lines, int page);

// Exactly `width` single-byte characters: `text` (UTF-8) cut or padded with blanks, every
// character outside printable ASCII shown as "?" (so "é" takes one place).
std::string FitVFDText(std::string_view text, int width);

// "label currency amount" with two decimals, "." and no grouping; "label OVERFLOW" when that does
// not fit in `width`.
std::string FormatVFDPriceLine(std::string_view label, std::string_view currency, Currency amount, int width);
