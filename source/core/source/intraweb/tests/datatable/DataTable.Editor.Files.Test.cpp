/*
 * Checks that the Editor script is served and referenced only when a setting names its folder.
 * Each test starts a real host with a page that asks for the library, then fetches files and the
 * page through curl. Decoy files in the web root and in the licensed folder carry different
 * contents, so the text that comes back shows which copy was served.
 */
#include "DataTable.Editor.Files.h"

#include "Form.Factory.IW.h"
#include "Lib.IW.h"

#include <TestSupport.h>
#include <WebTestHost.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class TEditorPage : public TIWAppForm, public ILibAttributed {
public:
  explicit TEditorPage(TWebComponent* owner) : TIWAppForm(owner) { TIWAppLib lib(*this); }
  TLibAttributes LibAttributes() const override { return {&Lib<Lib_jQuery>(), &Lib<Lib_DataTablesEditor>()}; }
};

// Creates the missing folders first, since ofstream would otherwise fail without a word.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The licensed files are served from the folder the setting names and nowhere else: not from the
// host's web root, not under other names.
class DataTableEditorFiles : public ::testing::Test {
protected:
  void SetUp() override {
    TIWFormFactory::Register({"EditorPage.IW"}, {IWAppFormClassOf<TEditorPage>()});
    // A decoy with the right name in the wrong place: if it were ever served, the body would say
    // fromWebRoot.
    WriteFile(WebRoot.Path() / "js/dataTables.editor.min.js", "window.fromWebRoot = 1;");
    WriteFile(Licensed.Path() / "js/dataTables.editor.min.js", "window.licensed = 1;");
    // Lies in the licensed folder but is no file of the library, so it must not be reachable.
    WriteFile(Licensed.Path() / "js/other.js", "window.other = 1;");
  }
  // The registry outlives the test, so the name is freed for the next SetUp.
  void TearDown() override { TIWFormFactory::UnRegister({"EditorPage.IW"}); }

  static std::string Curl(const std::string& args) { return ShellOutput("curl -s " + args + " 2>/dev/null"); }
  TWebTestHost::TSettings Settings() const {
    TWebTestHost::TSettings settings;
    settings.MainFormId = "EditorPage.IW";
    settings.WebRoot = WebRoot.Path();
    return settings;
  }
  // Drops the body and returns only the status code, as text such as "404".
  static std::string Status(const TWebTestHost& host, const std::string& name) {
    return Curl("-o /dev/null -w '%{http_code}' " + host.Origin() + "/1.0.0/" + name);
  }

  TTempFolder WebRoot{"editor-webroot"};
  TTempFolder Licensed{"editor-licensed"};
};

}  // namespace

TEST_F(DataTableEditorFiles, WithoutTheSettingNothingIsServedOrReferenced) {
  TWebTestHost host(Settings());
  host.Start();
  EXPECT_TRUE(Lib<Lib_DataTablesEditor>().Value().empty());
  EXPECT_EQ(Status(host, "js/dataTables.editor.min.js"), "404");
  const std::string page = Curl(host.Origin() + "/");
  // Proves that the page was really rendered, without which the next check would pass on an empty
  // answer.
  EXPECT_NE(page.find("js/jquery.min.js"), std::string::npos) << page;
  // The search is case-sensitive, so the form's own id, EditorPage.IW, would not count as a match.
  EXPECT_EQ(page.find("editor"), std::string::npos) << page;
}

TEST_F(DataTableEditorFiles, TheSettingServesAndReferencesTheFilesItsFolderHolds) {
  TWebTestHost::TSettings settings = Settings();
  settings.DataTablesEditorFolder = Licensed.Path();
  TWebTestHost host(settings);
  host.Start();
  // The folder has the script but no style sheet, so the library lists only the file that exists.
  EXPECT_EQ(Lib<Lib_DataTablesEditor>().Value(), std::vector<std::string>{"js/dataTables.editor.min.js"});
  EXPECT_EQ(Curl(host.Origin() + "/1.0.0/js/dataTables.editor.min.js"), "window.licensed = 1;");
  // One name belongs to the library but is missing from the folder; the other is in the folder but
  // not in the library. Both must give 404.
  for (const char* name : {"css/editor.dataTables.min.css", "js/other.js"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Status(host, name), "404");
  }
  const std::string page = Curl(host.Origin() + "/");
  EXPECT_NE(page.find("/1.0.0/js/dataTables.editor.min.js"), std::string::npos) << page;
  EXPECT_EQ(page.find("editor.dataTables.min"), std::string::npos) << "a file the folder lacks is not referenced";
}
