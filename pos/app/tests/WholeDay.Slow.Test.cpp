// A shop's day on the real program: kassora under a virtual X display, driven by xdotool as a
// cashier drives it, with device-sim's terminals and services, from empty folders. Each step
// leaves a screenshot in whole-day/ of the test's build folder. The database is read with isql-fb
// once the program has ended, since the embedded engine keeps it to one process.

#include <ChildProcess.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A virtual X display of its own (Xvfb picks a free number).
class TVirtualDisplay {
public:
  explicit TVirtualDisplay(const fs::path& folder) {
    const fs::path number = folder / "display.txt";
    std::ofstream(number).close();
    FServer = std::make_unique<TChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1366x768x24 3>" + ShellQuote(number.string())},
        TChildProcess::TEnvironment{}, folder / "xvfb.txt", true);
    WaitUntil([&] { return FileText(number).find('\n') != std::string::npos; }, 30s);
    const std::string text = FileText(number);
    if (!text.empty()) FName = ":" + text.substr(0, text.find('\n'));
  }
  ~TVirtualDisplay() { FServer->Stop(); }  // so that it removes its lock file and socket
  const std::string& Name() const { return FName; }

private:
  std::unique_ptr<TChildProcess> FServer;
  std::string FName;
};

class WholeDay : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ShellOutput("for c in Xvfb xdotool import isql-fb pdftotext; do command -v $c >/dev/null || echo $c; done"), "")
        << "Xvfb, xdotool, ImageMagick, isql-fb and pdftotext come with scripts/setup-deps";
    fs::remove_all(Shots);
    fs::create_directories(Shots);
    for (const char* folder : {"home", "shared", "user", "tmp", "data"}) fs::create_directories(Root.Path() / folder);
    Display = std::make_unique<TVirtualDisplay>(Root.Path());
    ASSERT_FALSE(Display->Name().empty()) << FileText(Root.Path() / "xvfb.txt");
    Environment = {{"HOME", Path("home")},     {"ALLUSERSPROFILE", Path("shared")}, {"LOCALAPPDATA", Path("user")},
                   {"TMPDIR", Path("tmp")},    {"DISPLAY", Display->Name()},        {"QT_QPA_PLATFORM", "xcb"},
                   {"XDG_RUNTIME_DIR", ""}};
  }

  std::string Path(const std::string& folder) const { return (Root.Path() / folder).string(); }
  std::string Database() const { return Path("data") + "/Kassora-0001.FDB"; }
  fs::path UserFolder() const { return Root.Path() / "user/Kassora"; }
  std::string DeveloperLog() const { return FileText(UserFolder() / "Logs/Kassora.log"); }

  // A shell command in the test's environment (display, folders, engine lock folder).
  std::string Sh(const std::string& command) const {
    std::string prefix;
    for (const auto& [name, value] : Environment) prefix += name + "=" + ShellQuote(value) + " ";
    return ShellOutput("env " + prefix + "sh -c " + ShellQuote(command) + " 2>&1");
  }
  void Xdo(const std::string& arguments) const { Sh("xdotool " + arguments); }
  void Type(const std::string& text) const { Xdo("type --delay 30 " + ShellQuote(text)); }
  void Key(const std::string& keys) const { Xdo("key --delay 100 " + keys); }
  void Shot(const std::string& name) const { Sh("import -window root " + ShellQuote((Shots / (name + ".png")).string())); }

  // The newest visible window titled exactly `title`; "" when none shows within `limit`.
  std::string Window(const std::string& title, int limit = 30) const {
    std::string id;
    WaitUntil(
        [&] {
          id = Sh("xdotool search --onlyvisible --name " + ShellQuote("^" + title + "$") + " | tail -1");
          return !id.empty() && std::isdigit(static_cast<unsigned char>(id[0]));
        },
        std::chrono::seconds(limit));
    if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) return "";
    return id.substr(0, id.find('\n'));
  }
  // A click at (x, y) inside the window titled `title`.
  bool ClickIn(const std::string& title, int x, int y) const {
    const std::string id = Window(title);
    if (id.empty()) return false;
    const std::string geometry = Sh("xdotool getwindowgeometry --shell " + id);
    std::smatch m;
    if (!std::regex_search(geometry, m, std::regex(R"(X=(-?\d+)\nY=(-?\d+))"))) return false;
    Xdo("mousemove --sync " + std::to_string(std::stoi(m[1]) + x) + " " + std::to_string(std::stoi(m[2]) + y) +
        " click 1");
    std::this_thread::sleep_for(300ms);
    return true;
  }
  // Waits for device-sim's output to match `pattern`; the whole match and its groups, or nothing.
  std::vector<std::string> SimShows(const std::string& pattern, int limit = 30) const {
    const std::regex wanted(pattern);
    std::vector<std::string> groups;
    WaitUntil(
        [&] {
          const std::string output = FileText(Root.Path() / "device-sim.txt");
          std::smatch match;
          if (!std::regex_search(output, match, wanted)) return false;
          groups.assign(match.begin(), match.end());
          return true;
        },
        std::chrono::seconds(limit));
    return groups;
  }
  bool LogShows(const std::string& text, int limit = 30) const {
    return WaitUntil([&] { return DeveloperLog().find(text) != std::string::npos; }, std::chrono::seconds(limit));
  }
  // The PDF files the PDF printer wrote whose name starts with `document`.
  // The finished PDFs of a document: while one is written it goes by a temporary name after ".pdf".
  std::vector<fs::path> Printed(const std::string& document) const {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(UserFolder() / "PDF", error))
      if (entry.path().filename().string().starts_with(document) && entry.path().extension() == ".pdf")
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string Isql(const std::string& sql) const {
    const fs::path script = Root.Path() / "query.sql";
    std::ofstream(script) << "SET LIST ON;\n" << sql << "\n";
    // The engine's lock folder the program and device-sim use, so that each sees the others' locks.
    const std::string engine = Path("home") + "/.cache/kassora/firebird";
    return Sh("FIREBIRD_LOCK=" + ShellQuote(engine + "/lock") + " FIREBIRD_TMP=" + ShellQuote(engine + "/tmp") +
              " isql-fb -q -user SYSDBA -i " + ShellQuote(script.string()) + " " + ShellQuote(Database()));
  }
  // The rows of a query, each value as isql-fb shows it ("<null>" for null); a failed statement
  // comes back as one row holding isql-fb's message.
  std::vector<std::vector<std::string>> Rows(const std::string& select) const {
    const std::string output = Isql(select + ";");
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(output);
    bool newRow = true;
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) {
        newRow = true;
        continue;
      }
      const std::size_t gap = line.find(' ');
      if (gap == std::string::npos || line.starts_with("Statement failed")) return {{output}};
      if (newRow) rows.emplace_back();
      newRow = false;
      std::string value = line.substr(line.find_first_not_of(' ', gap));
      value.erase(value.find_last_not_of(' ') + 1);
      rows.back().push_back(value);
    }
    return rows;
  }

  const fs::path Shots = fs::absolute("whole-day");
  TTempFolder Root{"kassora-whole-day"};
  std::unique_ptr<TVirtualDisplay> Display;
  std::map<std::string, std::string> Environment;
  TChildProcess::TEnvironment ChildEnvironment() const { return {Environment.begin(), Environment.end()}; }
};

// The weight label: prefix 21 (device-sim's default, the sample shop's), item 0010 (bananas' label code 210010), 2.000 kg.
constexpr const char* BananaLabel = "2100100020002";

TEST_F(WholeDay, APairedTillSellsHoldsVoidsClosesAndPostsItsDayAndTheDayIsInTheDatabase) {
  TChildProcess sim({KASSORA_DEVICE_SIM, "--data", Path("data"), "--first-com", "81", "--package",
                     KASSORA_SAMPLE_PACKAGE},
                    ChildEnvironment(), Root.Path() / "device-sim.txt", true);
  ASSERT_TRUE(WaitUntil(
      [&] { return !sim.Running() || FileText(Root.Path() / "device-sim.txt").find("Ready;") != std::string::npos; }, 120s));
  ASSERT_TRUE(sim.Running())
      << FileText(Root.Path() / "device-sim.txt");
  // The checkout layout with the bill search among its buttons, as the layout settings choose it;
  // the clock's time servers on a closed loopback port, so that the day never leaves this machine.
  fs::create_directories(UserFolder());
  std::ofstream(UserFolder() / "POS.Config.ini")
      << "[CheckoutLayout]\nCheckoutMode=1\n[Internet]\nTimeServer1=https://127.0.0.1:9/\nTimeServer2=https://127.0.0.1:9/\n";

  TChildProcess program({KASSORA_PROGRAM}, ChildEnvironment(), Root.Path() / "kassora.txt", true);
  ASSERT_NE(Window("Kassora System", 60), "") << FileText(Root.Path() / "kassora.txt");
  ASSERT_TRUE(program.Running()) << FileText(Root.Path() / "kassora.txt");
  std::this_thread::sleep_for(1s);

  // 1. The first synchronisation: paired with device-sim's PIN, its metadata service hands over the
  // sample package and its token; then the cashier signs in.
  ASSERT_TRUE(ClickIn("Kassora System", 966, 26));  // Sync
  ASSERT_NE(Window("Sync Metadata"), "");
  Type("123456");
  Key("Return");
  ASSERT_NE(Window("Import Status", 120), "") << DeveloperLog();
  Shot("01-imported");
  Key("Return");
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(ClickIn("Kassora System", 509, 389));  // Staff ID
  Key("ctrl+a");
  Type("CASHIER");
  Key("Tab");
  Type("5678");
  Key("Return");
  std::this_thread::sleep_for(3s);
  Shot("02-main-menu");

  // 2. The checkout tile's letter opens the counter with its float.
  Key("c");
  const std::string floatDialog = Window("Open Counter");
  ASSERT_NE(floatDialog, "") << "no main menu after signing in";
  // A dialog just shown may not take keys yet: on a busy machine the float typed at once can be lost.
  std::this_thread::sleep_for(1s);
  Type("100.00");
  Key("Return Return");
  // The confirmation, a window of the same title, shows once the counter is open: on a busy
  // machine that took more than the two seconds this step once waited, and its OK went nowhere.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string shown = Window("Open Counter", 1);
        return !shown.empty() && shown != floatDialog;
      },
      60s))
      << DeveloperLog();
  std::this_thread::sleep_for(1s);
  Shot("03-counter-opened");
  Key("Return");
  ASSERT_TRUE(LogShows("[Serial] VFD")) << DeveloperLog();

  // 3. Water, the weighed bananas, rice, then three of the rice; bananas by the kilo are 10% off.
  for (const char* scan : {"9550000100107", BananaLabel, "9550000101005", "*3"}) {
    Type(scan);
    Key("Return");
    std::this_thread::sleep_for(1s);
  }
  EXPECT_TRUE(LogShows("Rice 5kg"));
  EXPECT_TRUE(LogShows("Selected rule=BANANA10"));
  Shot("04-cart");

  // 4. 50.00 by card on the Fiuu terminal, the rest in cash with change; the receipt is printed.
  ASSERT_TRUE(ClickIn("Kassora System", 926, 692));  // More Payment
  ASSERT_TRUE(ClickIn("Payment", 82, 98));           // Credit / debit card
  Type("50");
  Key("Return");
  ASSERT_TRUE(LogShows("Fiuu response 00 APPROVED")) << DeveloperLog();
  std::this_thread::sleep_for(2s);
  Shot("05-card-paid");
  ASSERT_TRUE(ClickIn("Payment", 82, 44));  // Cash
  Type("50");
  Key("Return");
  std::this_thread::sleep_for(2s);
  Shot("06-cash-tendered");
  ASSERT_TRUE(ClickIn("Payment", 409, 237));  // Complete Payment
  ASSERT_TRUE(WaitUntil([&] { return !Printed("POS Receipt").empty(); }, 30s)) << DeveloperLog();
  std::this_thread::sleep_for(1s);
  Shot("07-paid");
  const std::string receipt = Sh("pdftotext -layout " + ShellQuote(Printed("POS Receipt").front().string()) + " -");
  for (const char* pattern :
       {R"(No: T01-1\n)", R"(Date: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)", R"(Mineral water 500ml\n +1 x 1\.20 +1\.20)", R"(Bananas\n +2 x 5\.90 +less 1\.18 +10\.62)",
        R"(Rice 5kg\n +3 x 27\.90 +83\.70)", R"(TOTAL RM +95\.52)", R"(Cash +45\.52)",
        R"(Credit / debit card +50\.00)", R"(Change 4\.48)"})
    EXPECT_TRUE(std::regex_search(receipt, std::regex(pattern))) << pattern << "\n" << receipt;
  // The e-invoice request, accepted by the portal with the paired token, carries the receipt's PDF.
  const std::vector<std::string> request =
      SimShows(R"(sandbox request ([0-9a-f-]+) with a receipt PDF of \d+ bytes, kept as (\S+\.pdf))");
  ASSERT_EQ(request.size(), 3u) << FileText(Root.Path() / "device-sim.txt");
  const std::string firstRequest = request[1];
  const std::string requestPdf = Sh("pdftotext -layout " + ShellQuote(request[2]) + " -");
  EXPECT_TRUE(std::regex_search(requestPdf, std::regex(R"(No: T01-1\n[\s\S]*TOTAL RM +95\.52)"))) << requestPdf;

  // 5. A line rung up by mistake, the bill cleared from the scan box with its shortcut; then a
  // second bill held with a remark and recalled from the list, paid in cash.
  Type("9550000100107");
  Key("Return");
  std::this_thread::sleep_for(1s);
  Key("ctrl+c");
  ASSERT_NE(Window("Confirm"), "") << "Ctrl+C did not reach Clear Bill";
  Key("Return");
  std::this_thread::sleep_for(1s);
  Type("9550000100206");
  Key("Return");
  std::this_thread::sleep_for(1s);
  Key("ctrl+h");
  ASSERT_NE(Window("Hold Bill"), "");
  Type("table 4");
  ASSERT_TRUE(ClickIn("Hold Bill", 334, 299));  // Save
  std::this_thread::sleep_for(2s);
  Shot("08-held");
  Key("ctrl+b");
  ASSERT_NE(Window("Hold Bill"), "");
  std::this_thread::sleep_for(1s);
  Shot("09-hold-list");
  ASSERT_TRUE(ClickIn("Hold Bill", 249, 128));  // the held bill
  std::this_thread::sleep_for(2s);
  Shot("10-recalled");
  ASSERT_TRUE(ClickIn("Kassora System", 745, 625));  // Cash
  ASSERT_NE(Window("Payment"), "");
  Type("10");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return Printed("POS Receipt").size() == 2; }, 30s)) << DeveloperLog();
  const std::string second = Sh("pdftotext -layout " + ShellQuote(Printed("POS Receipt").back().string()) + " -");
  EXPECT_TRUE(std::regex_search(second, std::regex(R"(No: T01-2\n[\s\S]*Orange juice 1l[\s\S]*Change 4\.10)"))) << second;
  Shot("11-second-paid");

  // 6. The first sale voided from the bill search: the portal confirms its request is still
  // pending, the card payment's void reaches the Fiuu terminal, the request is withdrawn.
  ASSERT_TRUE(ClickIn("Kassora System", 137, 650));  // Search Bill
  ASSERT_NE(Window("Search Bill"), "");
  Type("T01-1");
  Key("Return");
  std::this_thread::sleep_for(2s);
  Shot("12-bill-search");
  ASSERT_TRUE(ClickIn("Search Bill", 750, 71));  // Void
  ASSERT_NE(Window("Void Bill"), "");
  Type("customer returned");
  ASSERT_TRUE(ClickIn("Void Bill", 304, 265));  // Void
  ASSERT_NE(Window("Information"), "") << DeveloperLog();
  Shot("13-voided");
  EXPECT_TRUE(LogShows("Fiuu request 40 ")) << DeveloperLog();
  EXPECT_FALSE(SimShows("sandbox request " + firstRequest + " deleted").empty()) << FileText(Root.Path() / "device-sim.txt");
  Key("Return");
  std::this_thread::sleep_for(1s);
  Key("Escape");
  std::this_thread::sleep_for(1s);

  // 7. The counter closed from Counter Management with a cash count of 105.90 (the float and the
  // second bill), the closing report printed and the day posted to the back office.
  ASSERT_TRUE(ClickIn("Kassora System", 29, 25));  // Home
  std::this_thread::sleep_for(2s);
  Key("m");
  std::this_thread::sleep_for(3s);
  Shot("14-counter-management");
  ASSERT_TRUE(ClickIn("Kassora System", 920, 89));  // Close Counter
  ASSERT_NE(Window("Close Counter"), "");
  ASSERT_TRUE(ClickIn("Close Counter", 63, 494));  // Cash Count
  ASSERT_NE(Window("Cash Count"), "");
  for (const int row : {45, 165, 225, 255, 255}) {  // "+" of 100.00, 5.00, 0.50 and twice 0.20
    ASSERT_TRUE(ClickIn("Cash Count", 256, row));
    std::this_thread::sleep_for(500ms);
  }
  Shot("15-cash-count");
  ASSERT_TRUE(ClickIn("Cash Count", 355, 534));    // Complete
  ASSERT_TRUE(ClickIn("Close Counter", 18, 461));  // Print Closing Summary Report
  Shot("16-closing-summary");
  ASSERT_TRUE(ClickIn("Close Counter", 719, 494));  // Proceed Close Counter
  std::this_thread::sleep_for(3s);
  Shot("17-counter-closed");
  ASSERT_TRUE(ClickIn("Close Counter", 18, 211));   // Auto Post to Vendra Account
  ASSERT_TRUE(ClickIn("Close Counter", 115, 279));  // OK
  ASSERT_NE(Window("Posting Result", 60), "") << DeveloperLog();
  Shot("18-posted");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return !Printed("POS Close Counter").empty(); }, 30s)) << DeveloperLog();
  const std::string closing = Sh("pdftotext -layout " + ShellQuote(Printed("POS Close Counter").front().string()) + " -");
  for (const char* pattern : {R"(CLOSE COUNTER)", R"(Bills / voided / credit notes +1/1/0)", R"(Voided amount +95\.52)",
                              R"(Cash -+ +1 +5\.90 +105\.90 +105\.90)", R"(Expected in drawer +105\.90)"})
    EXPECT_TRUE(std::regex_search(closing, std::regex(pattern))) << pattern << "\n" << closing;
  // The fake back office stored each document only after its signature checked out.
  for (const char* posted : {R"(salesinvoice T01-\d{8}-1 stored, signature checked)",
                             R"(customerpayment T01-\d{8}/CASH stored, signature checked)"})
    EXPECT_FALSE(SimShows(posted).empty()) << posted << "\n" << FileText(Root.Path() / "device-sim.txt");
  Shot("19-day-done");

  // The day in the database, read once the program has ended cleanly.
  EXPECT_EQ(program.Stop(), 0) << FileText(Root.Path() / "kassora.txt");
  EXPECT_EQ(sim.Stop(SIGINT), 0);
  using TRows = std::vector<std::vector<std::string>>;
  // Two sales numbered without gaps, the first voided.
  EXPECT_EQ(Rows("SELECT DOCNO, \"TYPE\", AMOUNT, TENDER, VOIDDESC, IIF(VOIDAT IS NULL, 'kept', 'voided') FROM SALES "
                 "ORDER BY AUTOKEY"),
            (TRows{{"T01-1", "SL", "95.52", "100.00", "customer returned", "voided"},
                   {"T01-2", "SL", "5.90", "10.00", "<null>", "kept"}}));
  EXPECT_EQ(Rows("SELECT S.DOCNO, I.ITEMCODE, I.QTY FROM SALES_ITEMS I JOIN SALES S ON S.AUTOKEY = I.SALESID "
                 "ORDER BY S.AUTOKEY, I.SEQ"),
            (TRows{{"T01-1", "1001", "1.0000"}, {"T01-1", "2001", "2.0000"}, {"T01-1", "1010", "3.0000"},
                   {"T01-2", "1002", "1.0000"}}));
  // A card payment keeps the terminal's invoice number as its own document number.
  EXPECT_EQ(Rows("SELECT S.DOCNO, P.DOCNO, P.PMCODE, P.PROVIDER, P.AMOUNT, P.RECEIVEDAMOUNT FROM SALES_PAYMENT P "
                 "JOIN SALES S ON S.AUTOKEY = P.SALESID ORDER BY P.AUTOKEY"),
            (TRows{{"T01-1", "100000", "CARD", "FIUU", "50.00", "50.00"},
                   {"T01-1", "T01-1", "CASH", "<null>", "45.52", "50.00"},
                   {"T01-2", "T01-2", "CASH", "<null>", "5.90", "10.00"}}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOLD_BILL"), (TRows{{"0"}}));
  // The counter closed with its count and posted.
  const TRows counter =
      Rows("SELECT COUNTERNO, OPENBAL, CASHBAL, COUNTBILL, COUNTVOID, VOIDAMT, IIF(CLOSEAT IS NULL, 'open', 'closed'), "
           "POSTSTATUS, IIF(POSTEDAT IS NULL, 'not posted', 'posted') FROM CTR_LOG");
  ASSERT_EQ(counter.size(), 1u);
  EXPECT_TRUE(std::regex_match(counter[0][0], std::regex(R"(T01-\d{8})"))) << counter[0][0];
  EXPECT_EQ(std::vector<std::string>(counter[0].begin() + 1, counter[0].end()),
            (std::vector<std::string>{"100.00", "105.90", "1", "1", "95.52", "closed", "1", "posted"}));
  EXPECT_EQ(Rows("SELECT PMMETHODCODE, EXPECTEDAMT, ACTUALAMT FROM CTR_LOG_PAYMENT ORDER BY AUTOKEY"),
            (TRows{{"CASH", "105.90", "105.90"}, {"CARD", "0.00", "0.00"}}));
}

}  // namespace
