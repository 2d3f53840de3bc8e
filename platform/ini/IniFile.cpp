/*
 * Holds INI text as an ordered list of sections, each an ordered list of lines, so that text can
 * be parsed, changed and written back with its layout kept. Load reads a file and hands it to
 * Parse; Save hands the result of ToText to an atomic write. Parse puts the lines before the first
 * header into a section without a header, and lookups and edits skip that one by testing
 * HasHeader. Reading, writing and deleting all treat several sections of the same name as one.
 */
#include "IniFile.h"

#include <AsciiText.h>
#include <AtomicFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that Parse would read back differently: "a]b" would return as "a", and outer
// blanks would be trimmed off.
void CheckSectionName(std::string_view name) {
  if (name.empty() || HasLineBreak(name) || name.find(']') != std::string_view::npos ||
      Trim(name).size() != name.size())
    throw EIniError("Invalid INI section name \"" + std::string(name) + "\"");
}

// Refuses keys that would change their meaning on reading. Key "a=b" with value "c" would come
// back as key "a" with value "b=c", and a leading "[", ";" or "#" would make the line a header or
// a comment.
void CheckKey(std::string_view key) {
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';' || key.front() == '#' || Trim(key).size() != key.size())
    throw EIniError("Invalid INI key \"" + std::string(key) + "\"");
}

void CheckValue(std::string_view key, std::string_view value) {
  if (HasLineBreak(value))
    throw EIniError("The value of INI key \"" + std::string(key) + "\" holds a line break");
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

TIniFile TIniFile::Parse(std::string_view text) {
  // Left in place, the mark would stand before a "[" on the first line and keep it from being seen
  // as a header.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  TIniFile ini;
  // This section must exist before the loop, because lines are added to FSections.back().
  ini.FSections.push_back(TSection{"", false, {}});
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The loop ends when nothing follows the last line break, so "a\nb\n" gives two lines and no
    // empty third one.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    const std::string_view body = Trim(line);
    if (body.starts_with('[')) {
      const size_t close = body.find(']');
      // For "[Abc]" the bracket is at 4, so three characters are taken from position 1. Without a
      // closing bracket the rest of the line is the name.
      const std::string_view name = body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      ini.FSections.push_back(TSection{std::string(Trim(name)), true, {}});
      continue;
    }
    TLine entry;
    const size_t eq = body.find('=');
    // A line with nothing before the "=", such as "=x", is not an entry and is kept as raw text.
    if (!body.empty() && body.front() != ';' && body.front() != '#' && eq != std::string_view::npos &&
        !Trim(body.substr(0, eq)).empty()) {
      entry.IsEntry = true;
      entry.Key = Trim(body.substr(0, eq));
      entry.Value = Trim(body.substr(eq + 1));
    } else {
      // Takes the untrimmed line, so the indentation of comments survives saving.
      entry.Raw = line;
    }
    ini.FSections.back().Lines.push_back(std::move(entry));
  }
  return ini;
}

TIniFile TIniFile::Load(const std::filesystem::path& file) {
  // Binary mode leaves line ends alone; Parse deals with CR itself.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return TIniFile{};
    throw EIniError("Cannot read the settings file " + file.string() + ": " + ErrnoText());
  }
  std::ostringstream text;
  // For an empty file this sets the fail bit of `text`, not of `in`, and Parse simply gets an
  // empty text.
  text << in.rdbuf();
  if (in.bad()) throw EIniError("Cannot read the settings file " + file.string());
  return Parse(text.str());
}

// Entries are rebuilt from key and value, so " a = b " is written as "a=b". Each line gets a line
// break, even if the last one had none when read.
std::string TIniFile::ToText() const {
  std::string out;
  for (const TSection& section : FSections) {
    if (section.HasHeader) out += "[" + section.Name + "]\n";
    for (const TLine& line : section.Lines)
      out += line.IsEntry ? line.Key + "=" + line.Value + "\n" : line.Raw + "\n";
  }
  return out;
}

void TIniFile::Save(const std::filesystem::path& file) const {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // A folder that already exists sets no error, and a bare file name skips the step above, leaving
  // ec clear.
  if (ec) throw EIniError("Cannot create the folder of " + file.string() + ": " + ec.message());

  // The result is empty on success and otherwise holds the reason.
  const std::string why = WriteFileAtomically(file, ToText());
  if (!why.empty()) throw EIniError("Cannot write the settings file " + file.string() + ": " + why);
}

// Without the HasHeader test, an empty name would match the lines before the first header.
const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  for (const TSection& s : FSections)
    if (s.HasHeader && SameTextAscii(s.Name, name)) return &s;
  return nullptr;
}

// std::as_const picks the const overload; without it this method would call itself without end.
// The cast only takes back the const added here.
TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  // Windows reads the first section of a name that holds the key.
  for (const TSection& s : FSections) {
    // The search goes on past a section that lacks the key: with [A] x=1, then [B], then [A] y=2,
    // looking for y in A gives 2.
    if (!s.HasHeader || !SameTextAscii(s.Name, section)) continue;
    for (const TLine& line : s.Lines)
      if (line.IsEntry && SameTextAscii(line.Key, key)) return line.Value;
  }
  return std::nullopt;
}

// The default stands in for an absent key only; a key with an empty value gives the empty text.
std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  std::optional<std::string> value = Find(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

// A repeated name is listed once, in its first spelling: [Net] and [NET] give "Net".
std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> names;
  for (const TSection& s : FSections)
    if (s.HasHeader && std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameTextAscii(n, s.Name); }))
      names.push_back(s.Name);
  return names;
}

// Collects from all sections of that name, as Find does, so each key listed here can also be
// found.
std::vector<std::string> TIniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  for (const TSection& s : FSections) {
    if (!s.HasHeader || !SameTextAscii(s.Name, section)) continue;
    for (const TLine& line : s.Lines)
      if (line.IsEntry && std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return SameTextAscii(k, line.Key); }))
        keys.push_back(line.Key);
  }
  return keys;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // All three checks come before the first change, so a refused call leaves nothing half done.
  CheckSectionName(section);
  CheckKey(key);
  CheckValue(key, value);
  // Walks in the same order as Find and so changes the very line that Find would return; later
  // duplicates stay as they are.
  for (TSection& s : FSections) {
    if (!s.HasHeader || !SameTextAscii(s.Name, section)) continue;
    for (TLine& line : s.Lines)
      if (line.IsEntry && SameTextAscii(line.Key, key)) {
        line.Value = value;
        return;
      }
  }
  TSection* target = FindSection(section);
  if (!target) {
    FSections.push_back(TSection{std::string(section), true, {}});
    // Taken after push_back, which may move the sections in memory.
    target = &FSections.back();
  }
  // New keys go after the section's last entry, before trailing blank lines and comments.
  auto at = target->Lines.end();
  while (at != target->Lines.begin() && !std::prev(at)->IsEntry) --at;
  // Reaching the start means that the section has no entry, perhaps only comments; the new key
  // then goes below them.
  if (at == target->Lines.begin()) at = target->Lines.end();
  target->Lines.insert(at, TLine{true, std::string(key), std::string(value), {}});
}

// Removes every section of that name; if one were left, its keys would show up in the next Find.
void TIniFile::EraseSection(std::string_view section) {
  std::erase_if(FSections, [&](const TSection& s) { return s.HasHeader && SameTextAscii(s.Name, section); });
}

// Removes all duplicates of the key; deleting just the first would let Find return the next one.
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  for (TSection& s : FSections)
    if (s.HasHeader && SameTextAscii(s.Name, section))
      std::erase_if(s.Lines, [&](const TLine& line) { return line.IsEntry && SameTextAscii(line.Key, key); });
}
