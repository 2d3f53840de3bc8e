#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A barcode typed by the X server's keyboard into the real window, under a virtual display.
TEST(CheckoutHarness, TypedBarcodeAddsTheLine) {
  if (ShellOutput("command -v xvfb-run xdotool | wc -l") != "2\n") GTEST_SKIP() << "xvfb-run and xdotool are needed";
  const std::string harness = KASSORA_CHECKOUT_HARNESS;
  const std::string script =
      "'" + harness + "' --layout 0 --exit-after-lines 1 & pid=$!; sleep 3; "
      "xdotool type --delay 20 9551000000011; xdotool key Return; "
      "( sleep 20; kill $pid 2>/dev/null ) & watchdog=$!; wait $pid; kill $watchdog 2>/dev/null";
  TTempFolder folder("kassora-harness");
  const std::string file = folder.File("drive.sh");
  std::ofstream(file) << script << "\n";
  const std::string out = ShellOutput("xvfb-run -a -s '-screen 0 1366x768x24' sh '" + file + "' 2>/dev/null");
  EXPECT_EQ(out, "A100\n");
}

}  // namespace
