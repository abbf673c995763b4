// The real program under Xvfb: started in a folder with a 24-bit data.bmp of hundreds of colours
// and an 8-bit tool.tpt, its window shows the reduced sheet at (276, 20) and the reduced tool
// strip at (10, 320), pixel for pixel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "sheet/sheet.h"
#include "tests/e2e/e2e_util.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

TEST(EndToEndStartup, WindowShowsTheReducedSheetAndToolStrip) {
  std::string dir = MakeStartupDir();
  // What the reduction gives, computed by the editor's own code on the headless backend.
  StartWindowIn(dir);
  std::vector<uint32_t> sheet = SheetFromTop();
  int stripWidth = DibInfo(toolStripBlock)->bmiHeader.biWidth;
  std::vector<uint32_t> strip(319 * 31);
  for (int y = 0; y < 31; y++)
    for (int x = 0; x < 319; x++) strip[y * 319 + x] = DibPixels(toolStripBlock)[x + (30 - y) * stripWidth];
  ResetEditorState();

  RunningEditor e;
  StartEditor(e, dir);
  ASSERT_FALSE(e.window.empty());
  std::string title = RunCommand("xdotool getwindowname " + e.window);
  EXPECT_EQ(title, "ドッタリオ");
  Shot s = Capture(e);
  ASSERT_EQ(s.width, 632);
  ASSERT_EQ(s.height, 453);
  int wrong = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      if (x < 18 && y < 18) continue;  // the green outline of the view rectangle
      if (s.At(276 + x, 20 + y) != sheet[y * 256 + x] && wrong++ < 5)
        ADD_FAILURE() << "sheet pixel " << x << "," << y << ": " << std::hex << s.At(276 + x, 20 + y)
                      << " != " << sheet[y * 256 + x];
    }
  for (int y = 0; y < 31; y++)
    for (int x = 0; x < 319; x++)
      if (s.At(10 + x, 320 + y) != strip[y * 319 + x] && wrong++ < 10)
        ADD_FAILURE() << "tool strip pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
}

// The program's end, by Ctrl+Q with nothing unsaved and by SIGTERM (the end of the session): the
// process exits with status 0 and says nothing on standard error, also with LeakSanitizer on in a
// sanitizer build (it reports on standard error and exits 1).
TEST(EndToEndStartup, EndsWithStatusZeroAndNothingOnStandardError) {
  const struct {
    const char* what;
    bool signal;
  } ways[] = {{"Ctrl+Q", false}, {"SIGTERM", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    std::string dir = TempDir();
    CopyAssets(dir);
    RunningEditor e;
    StartEditorWith(e, dir, {"ASAN_OPTIONS=detect_leaks=1"});
    ASSERT_FALSE(e.window.empty());
    if (way.signal)
      kill(e.pid, SIGTERM);
    else
      KeyPress(e, "ctrl+q");
    int status = -1;
    for (int waited = 0; waited < 20000 && waitpid(e.pid, &status, WNOHANG) == 0; waited += 50) SleepMs(50);
    bool ended = WIFEXITED(status) || WIFSIGNALED(status);
    if (ended) e.pid = -1;  // nothing left to stop
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<uint8_t> log = ReadBytes(dir + "/editor.log");
    EXPECT_EQ(std::string(log.begin(), log.end()), "");
  }
}
