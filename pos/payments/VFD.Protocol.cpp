/*
 * Checks display settings and turns lines of text into the exact bytes of one page. The lines are
 * split into pages of Rows entries, and each entry is fitted to the column width so that every row
 * is fully overwritten. The functions keep no state, so any thread may call them on its own data.
 */
#include "VFD.Protocol.h"

#include <AsciiText.h>
#include <FieldValue.h>

#include <stdexcept>

namespace {

// "COM" and a number from 1 to 256, without sign or blanks.
bool IsComPortName(std::string_view port) {
  // At most three digits can follow "COM", so the number below cannot overflow. "COM256" passes,
  // while "COM0" and "COM257" fail the range test.
  if (port.size() < 4 || port.size() > 6 || !SameTextAscii(port.substr(0, 3), "COM")) return false;
  int number = 0;
  for (const char c : port.substr(3)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 256;
}

bool IsDevicePath(std::string_view port) { return port.starts_with("/dev/") && port.size() > 5; }

}  // namespace

void TVFDSettings::Validate() const {
  if (!IsComPortName(Port) && !IsDevicePath(Port))
    throw std::invalid_argument("Select a COM port between COM1 and COM256.");
  if (Columns < 16 || Columns > 20 || Rows < 1 || Rows > 2)
    throw std::invalid_argument("Use 16 to 20 columns and one or two rows.");
}

int VFDPageCount(const TVFDSettings& settings, const TVFDLines& lines) {
  const int rows = settings.Rows > 0 ? settings.Rows : 1;
  // Three lines on two rows give (3 + 1) / 2 = 2 pages. No lines give 0, raised to 1 so that an
  // empty text still yields a blank page.
  const int count = static_cast<int>((lines.size() + rows - 1) / rows);
  return count > 0 ? count : 1;
}

std::string BuildVFDPage(const TVFDSettings& settings, const TVFDLines& lines, int page) {
  // Has to come before the row arithmetic: it guarantees one or two rows and a width of 16 to 20.
  settings.Validate();
  if (page < 0 || page >= VFDPageCount(settings, lines)) throw std::out_of_range("Invalid VFD page.");
  std::string bytes = "\x0C";
  for (int row = 0; row < settings.Rows; ++row) {
    const std::size_t index = static_cast<std::size_t>(page) * settings.Rows + row;
    bytes += "\x1BQ";
    bytes += static_cast<char>('A' + row);
    bytes += FitVFDText(index < lines.size() ? std::string_view(lines[index]) : std::string_view(), settings.Columns);
    bytes += '\r';
  }
  return bytes;
}

std::string FitVFDText(std::string_view text, int width) {
  std::string fitted;
  for (const char c : text) {
    if (static_cast<int>(fitted.size()) >= width) break;
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a character already shown as "?"
    fitted += byte >= 32 && byte <= 126 ? c : '?';
  }
  if (static_cast<int>(fitted.size()) < width) fitted.append(static_cast<std::size_t>(width) - fitted.size(), ' ');
  return fitted;
}

std::string FormatVFDPriceLine(std::string_view label, std::string_view currency, Currency amount, int width) {
  std::string line = std::string(label) + " " + std::string(currency) + " " + amount.ToString(2);
  // A cut amount would read as a different price, so the whole amount is replaced. "Change RM
  // 123456789.00" needs 22 places and becomes "Change OVERFLOW" on 20 columns.
  if (CharacterCount(line) > static_cast<std::size_t>(width < 0 ? 0 : width)) return std::string(label) + " OVERFLOW";
  return line;
}
