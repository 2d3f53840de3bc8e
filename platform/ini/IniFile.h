#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised for a file that cannot be read or written, and for a section, key or value that the
// INI format cannot hold (line breaks, "=" in a key, ...). The message names the file or the text.
class EIniError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A settings file in the Windows INI format, held in memory.
//
// Format as Windows reads it: "[Section]" headers, "Key=Value" lines split at the first "=",
// key and value trimmed of blanks and tabs, lines starting with ";" or "#" are comments. Section
// and key names compare without regard to ASCII letter case; the first of duplicate keys wins.
// Values are kept as they stand (no quote stripping, no escapes); a key written with an empty
// value is present and reads as the empty text. Text is UTF-8; a leading byte-order mark and CR
// line ends are accepted on reading, and "\n" line ends are written.
//
// Lines that are not entries (comments, blank lines, unknown lines) survive a load-change-save
// cycle unchanged, as do the names' original spelling and the order of sections and keys.
class TIniFile {
public:
  TIniFile() = default;

  static TIniFile Parse(std::string_view text);
  // A missing file gives an empty store. Throws EIniError when the file exists but cannot be read.
  static TIniFile Load(const std::filesystem::path& file);

  std::string ToText() const;
  // Writes the whole file atomically (a temporary file in the same folder, then renamed over the
  // old one), creating missing parent folders. Throws EIniError on failure; the old file is then
  // left as it was.
  void Save(const std::filesystem::path& file) const;

  // The stored value, or nothing when the key is absent.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  bool SectionExists(std::string_view section) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // Sets the value, adding section and key at the end when they are absent. Throws EIniError for a
  // name or value the format cannot hold; the store is then unchanged.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Removes the section with all its keys and lines; nothing when it is absent.
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

private:
  struct TLine {
    bool IsEntry = false;
    std::string Key;
    std::string Value;
    std::string Raw;  // the line as read, for lines that are not entries
  };
  struct TSection {
    std::string Name;
    bool HasHeader = true;  // false for the lines before the first header
    std::vector<TLine> Lines;
  };

  const TSection* FindSection(std::string_view name) const;
  TSection* FindSection(std::string_view name);

  std::vector<TSection> FSections;
};

