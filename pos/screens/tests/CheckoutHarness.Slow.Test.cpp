#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A barcode typed by the X server's keyboard into the real window, under a virtual display.
TEST(CheckoutHarness, TypedBarcodeAddsTheLine) {
  ASSERT_EQ(ShellOutput("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && echo yes"), "yes\n")
      << "xvfb-run and xdotool come with scripts/setup-deps";
  const std::string harness = KASSORA_CHECKOUT_HARNESS;
  // The window goes to the virtual display whatever platform the tests chose. The harness builds
  // its database first; xdotool waits for the window, gives it the focus and
  // types. A watchdog ends a harness that never sees the line.
  const std::string script =
      "QT_QPA_PLATFORM=xcb '" + harness + "' --layout 0 --exit-after-lines 1 2>/dev/null & pid=$!\n"
      "( sleep 90; kill -9 $pid ) >/dev/null 2>&1 & watchdog=$!\n"
      "w=$(timeout 80 xdotool search --sync --name 'Kassora checkout harness' | head -1)\n"
      "timeout 10 xdotool windowfocus --sync \"$w\"; sleep 0.5\n"
      "xdotool type --delay 20 9551000000011; xdotool key Return\n"
      "wait $pid; kill -9 $watchdog 2>/dev/null\n";
  TTempFolder folder("kassora-harness");
  const std::string file = folder.File("drive.sh");
  std::ofstream(file) << script << "\n";
  const std::string out = ShellOutput("xvfb-run -a -s '-screen 0 1366x768x24' sh '" + file + "' 2>/dev/null");
  EXPECT_EQ(out, "A100\n");
}

}  // namespace
