/*
 * Exercises the INI reader and writer and the settings folders, with expected values written out
 * in full so a change of format shows at once. The first two tests stay in memory; the Python and
 * save tests go through the disk and also look at permission bits and leftover files. Tests that
 * need files work in separately named folders under one temporary root. The last test changes
 * environment variables of the whole process, so no other thread may read them meanwhile.
 */
#include "IniFile.h"
#include "SettingsFolders.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The root is made on the first call and shared by later ones, so two tests must not use the same
// name at once: each call deletes what an earlier call with that name left.
fs::path TempFolder(const char* name) {
  static const TTempFolder folder("kassora-ini");
  const fs::path dir = folder.Path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The script is put between single quotes for the shell, so it must not hold a single quote
// itself. Error output is merged in, so a Python traceback shows up in the failed comparison.
std::string RunPython(const std::string& script) {
  const std::string command = "python3 -c '" + script + "' 2>&1";
  // The deleter waits for the child to end. When popen fails the pointer is null, the loop is
  // skipped and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buf[256];
  while (pipe && std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  return out;
}

TEST(IniFile, SectionsAndKeysIgnoreLetterCaseAndEmptyDiffersFromMissing) {
  // The text mixes a UTF-8 byte order mark, CRLF and plain LF endings, blanks round a value and a
  // repeated key, where the first entry wins.
  TIniFile ini = TIniFile::Parse(
      "\xEF\xBB\xBF; comment\r\n"
      "[Database]\r\n"
      "  DBPath = /data/Kassora-0001.FDB \r\n"
      "DBTable_Timestamp=\r\n"
      "Url=http://x/?a=b\r\n"
      "dbpath=second is ignored\r\n"
      "[hardware]\n"
      "USBPath=\"quoted\"\n");
  struct TCase { const char* Name; const char* Section; const char* Key; const char* Want; };
  const TCase cases[] = {
      {"trimmed value, other case of section", "DATABASE", "dbpath", "/data/Kassora-0001.FDB"},
      {"empty value is not the default", "Database", "DBTable_Timestamp", ""},
      {"split at the first equals sign", "Database", "URL", "http://x/?a=b"},
      {"quotes kept as they stand", "Hardware", "usbpath", "\"quoted\""},
      {"missing key gives the default", "Database", "LastSync_Timestamp", "<default>"},
      {"missing section gives the default", "Image", "LoginImage", "<default>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), c.Want);
  }
  // An empty value and a missing key can both read as "" through ReadString, so ValueExists has to
  // tell them apart.
  EXPECT_TRUE(ini.ValueExists("database", "DBTABLE_TIMESTAMP"));
  EXPECT_FALSE(ini.ValueExists("Database", "LastSync_Timestamp"));
  // The repeated dbpath is listed once, in its first spelling, and the order is that of the file.
  EXPECT_EQ(ini.Keys("Database"), (std::vector<std::string>{"DBPath", "DBTable_Timestamp", "Url"}));
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Database", "hardware"}));
}

TEST(IniFile, WritingKeepsCommentsOrderAndSpellingAndRejectsWhatTheFormatCannotHold) {
  TIniFile ini = TIniFile::Parse("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
  ini.WriteString("a", "X", "10");      // existing key, other case: updated in place
  ini.WriteString("A", "z", "");        // new key goes after the last entry of its section
  ini.WriteString("C", "k", "v w");     // new section at the end
  // The key keeps its spelling "x" although "X" was written, and z lands before the blank line,
  // which is not an entry.
  EXPECT_EQ(ini.ToText(), "; keep me\n[A]\nx=10\nz=\n\n[B]\ny=2\n[C]\nk=v w\n");

  // Each row breaks one rule: a line break in the value, an equals sign in the key, a bracket in
  // the section, an empty key, an empty section, and a key that would read back as a comment.
  for (const auto& [section, key, value] : {std::tuple{"A", "k", "two\nlines"}, std::tuple{"A", "a=b", "v"},
                                           std::tuple{"A]", "k", "v"}, std::tuple{"A", "", "v"},
                                           std::tuple{"", "k", "v"}, std::tuple{"A", ";k", "v"}}) {
    SCOPED_TRACE(std::string(section) + "/" + key);
    EXPECT_THROW(ini.WriteString(section, key, value), EIniError);
  }
  // A refused write must leave no trace of the key.
  EXPECT_EQ(ini.ReadString("A", "k", "absent"), "absent");

  ini.EraseSection("b");
  ini.DeleteKey("A", "Z");
  // The blank line stays because it stood before [B] and so belongs to the text of section A.
  EXPECT_EQ(ini.ToText(), "; keep me\n[A]\nx=10\n\n[C]\nk=v w\n");
}

TEST(IniFile, SavedFileIsReadByPythonConfigparser) {
  // TempFolder makes only "python", so Save must create "sub" itself.
  const fs::path file = TempFolder("python") / "sub" / "POS.Config.ini";
  TIniFile ini;
  ini.WriteString("Database", "DBPath", "/var/lib/kassora/Kassora-0001.FDB");
  ini.WriteString("Database", "DBTable_Timestamp", "");
  ini.WriteString("PosScreenSetting", "POSScreenLayout", "4");
  ini.WriteString("Template", "SalesTemplate", "Receipt 100% \xE2\x82\xAC");
  ini.Save(file);
  EXPECT_EQ(TIniFile::Load(file).ToText(), ini.ToText());

  // Python's configparser lowers the case of keys but not of section names, hence the lookups
  // below. Interpolation is off because the bare percent sign in the template name would otherwise
  // raise an error.
  const std::string got = RunPython(
      "import configparser\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.read(\"" + file.string() + "\", encoding=\"utf-8\")\n"
      "print(repr(c[\"Database\"][\"dbpath\"]), repr(c[\"Database\"][\"dbtable_timestamp\"]),"
      " c[\"PosScreenSetting\"][\"posscreenlayout\"], c[\"Template\"][\"salestemplate\"])\n");
  EXPECT_EQ(got, "'/var/lib/kassora/Kassora-0001.FDB' '' 4 Receipt 100% \xE2\x82\xAC\n");
}

TEST(IniFile, LoadOfMissingFileIsEmptyAndSaveReplacesAtomicallyKeepingPermissions) {
  const fs::path dir = TempFolder("save");
  EXPECT_TRUE(TIniFile::Load(dir / "none.ini").Sections().empty());

  const fs::path file = dir / "a.ini";
  TIniFile ini;
  ini.WriteString("S", "k", "1");
  ini.Save(file);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod(file.c_str(), 0640);
  // This save replaces an existing file, so it must carry over the 0640 just set instead of the
  // 0600 of a new file.
  ini.WriteString("S", "k", "2");
  ini.Save(file);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(TIniFile::Load(file).ReadString("s", "K", ""), "2");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);  // no temporary left

  // a.ini is a regular file and cannot serve as a folder; the failure must arrive as EIniError.
  EXPECT_THROW(ini.Save(dir / "a.ini" / "not-a-folder.ini"), EIniError);
}

TEST(SettingsFolders, FollowTheEnvironmentAndFallBackToXdg) {
  const fs::path dir = TempFolder("folders");
  // A null pointer cannot make a std::string, so each variable is tested first. Copies are needed
  // because setenv may invalidate what getenv returned.
  const std::string savedLocal = std::getenv("LOCALAPPDATA") ? std::getenv("LOCALAPPDATA") : "";
  const std::string savedShared = std::getenv("ALLUSERSPROFILE") ? std::getenv("ALLUSERSPROFILE") : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

  ::setenv("LOCALAPPDATA", (dir / "local").c_str(), 1);
  ::setenv("ALLUSERSPROFILE", (dir / "shared").c_str(), 1);
  EXPECT_EQ(UserSettingsRoot(), dir / "local");
  // This call also creates the machine folder, so it must come before the check that the folder
  // exists.
  EXPECT_EQ(MachineSettingsFile(), dir / "shared" / "Quorvane" / "Kassora" / "Machine.ini");
  EXPECT_TRUE(fs::is_directory(dir / "shared" / "Quorvane" / "Kassora"));

  ::unsetenv("LOCALAPPDATA");
  ::setenv("ALLUSERSPROFILE", "", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", (dir / "home").c_str(), 1);
  // LOCALAPPDATA is unset and ALLUSERSPROFILE is empty; both must count as not given, and with the
  // XDG variables gone only HOME is left to build on.
  EXPECT_EQ(UserSettingsRoot(), dir / "home" / ".config");
  EXPECT_EQ(SharedDataRoot(), dir / "home" / ".local/share");

  ::setenv("LOCALAPPDATA", savedLocal.c_str(), 1);
  ::setenv("ALLUSERSPROFILE", savedShared.c_str(), 1);
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
