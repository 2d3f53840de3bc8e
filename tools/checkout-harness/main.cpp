// checkout-harness [--layout 0..4] [--size WIDTHxHEIGHT] [--fill] [--screenshot FILE]
//                  [--exit-after-lines N]
//
// Opens one checkout layout on a fixture database with a small catalogue, all rights granted and
// fake dialogs and payment screens. --fill scans a few items first; --screenshot saves a picture of
// the window and quits; --exit-after-lines prints the cart's item codes and quits once the cart
// holds N lines (for driving the window with xdotool).

#include <CheckoutLayouts.fm.h>

#include <CheckoutScreenFakes.h>
#include <ScreensTestCatalogue.h>

#include <DataGrid.h>
#include <MemDataSet.h>
#include <TestSupport.h>
#include <TickSource.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct TOptions {
  int Layout = 0;
  int Width = 1366;
  int Height = 768;
  bool Fill = false;
  std::string Screenshot;
  int ExitAfterLines = 0;
};

TOptions ReadOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--layout") {
      options.Layout = std::atoi(next), ++i;
    } else if (arg == "--size") {
      std::sscanf(next, "%dx%d", &options.Width, &options.Height), ++i;
    } else if (arg == "--fill") {
      options.Fill = true;
    } else if (arg == "--screenshot") {
      options.Screenshot = next, ++i;
    } else if (arg == "--exit-after-lines") {
      options.ExitAfterLines = std::atoi(next), ++i;
    }
  }
  return options;
}

std::vector<TPosButton> SeededButtons() {
  return {{1, "Clear Bill", "CLEAR BILL", true, "Ctrl+C", {}, "TC"},
          {2, "Hold Bill", "HOLD BILL", true, "Ctrl+H", {}, "TC"},
          {3, "Hold Bill List", "HOLD BILL LIST", true, "Ctrl+B", {}, "TC"},
          {1, "+1", "PLUS QUANTITY", true, "Ctrl+=", Currency(1), "AB"},
          {3, "Quantity", "CHANGE QUANTITY", true, "F1", {}, "AB"}};
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = ReadOptions(argc, argv);
  if (options.Layout < 0 || options.Layout > 4) {
    std::fprintf(stderr, "--layout takes 0 (classic) to 4 (touch)\n");
    return 2;
  }
  QApplication app(argc, argv);
  TIsolatedFolders folders("kassora-checkout-harness");
  TScreensTestCatalogue catalogue;
  TScreensTestCatalogue::ResetSession();
  TScreensTestCatalogue::ResetBill();
  TScriptedRights rights;
  TFakeCheckoutServices fakes;
  TCheckoutServices services = fakes.Services();
  services.Ticks = SteadyTicks;

  auto window = MakeCheckoutLayout(TScreenLayout(options.Layout), nullptr, services, SeededButtons);
  window->setWindowTitle("Kassora checkout harness");
  window->resize(options.Width, options.Height);
  window->show();
  window->activateWindow();
  if (options.Fill)
    for (const char* code : {"9551000000011", "9552000000010", "9553000000019", "A100", "2*B200", "N1"})
      window->Controller().ResolveSearchText(code);

  TMemDataSet& cart = window->Controller().Cart();
  if (options.ExitAfterLines > 0) {
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, [&] {
      if (cart.RecordCount() < options.ExitAfterLines) return;
      for (int row = 0; row < cart.RecordCount(); ++row) std::printf("%s\n", cart.Row(row).AsString("CODE").c_str());
      std::fflush(stdout);
      app.quit();
    });
    poll->start(50);
  }
  if (!options.Screenshot.empty()) {
    QTimer::singleShot(300, &app, [&] {
      const bool saved = window->grab().save(QString::fromStdString(options.Screenshot));
      app.exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
