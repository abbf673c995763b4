// The real program under Xvfb as a desktop program: at a device pixel ratio of 2 every picture
// pixel is an exact 2 x 2 block, texts are drawn at full resolution and a pen stroke whose
// points lie on the last device column and row of their pixels draws exactly those pixels; each
// save dialog answered with a bare name writes its own kind's extension; and work that was never
// saved survives kill -9 through the recovery copy, offered at the next start and removed by the
// save, which Ctrl+S writes to the sheet's own file; a close with unsaved changes asks first and
// 保存 saves; leaving map mode leaves no tail of its status line.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/e2e/e2e_util.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/e2e/session_util.h"

namespace {

std::string Title(const RunningEditor& e) { return RunCommand("xdotool getwindowname " + e.window); }

// Whether a recovery folder holds an editor's copy of its sheet (editor-ID.bmp).
bool HasSheetCopy(const std::string& folder) {
  bool found = false;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      found |= name.rfind("editor-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
    }
    closedir(d);
  }
  return found;
}

struct Area {
  const char* name;
  int x0, y0, x1, y1;  // logical, half-open
};
// The pictures the editor draws itself (texts and controls left out).
const Area pictures[] = {
    {"magnifier", 10, 20, 265, 275},   {"sheet view", 276, 20, 532, 276}, {"tool strip", 10, 320, 329, 366},
    {"palette", 545, 20, 587, 294},    {"level bars", 336, 300, 592, 376}, {"frame preview", 330, 378, 394, 442},
    {"view frame", 9, 19, 266, 276},
};

}  // namespace

TEST(EndToEndDesktop, AtRatioTwoPixelsAreBlocksTextsAreSharpAndTheLastDeviceColumnDraws) {
  std::string dir = TempDir();
  CopyAssets(dir);
  // What the window shows at ratio 1, from the editor's own code on the headless backend.
  StartWindowIn(dir);
  std::vector<uint32_t> want((size_t)632 * 453);
  for (int y = 0; y < 453; y++)
    for (int x = 0; x < 632; x++) want[(size_t)y * 632 + x] = HeadlessPixel(x, y);
  std::vector<uint32_t> pal(Pal, Pal + 16);
  std::vector<uint32_t> sheet = SheetFromTop();
  ResetEditorState();

  RunningEditor e;
  StartEditorWith(e, dir, {"QT_SCALE_FACTOR=2"}, 2);
  ASSERT_FALSE(e.window.empty());
  Shot s = Capture(e);
  ASSERT_EQ(s.width, 2 * 632);
  ASSERT_EQ(s.height, 2 * 453);

  for (const Area& a : pictures) {
    SCOPED_TRACE(a.name);
    int notBlocks = 0, wrong = 0;
    for (int y = a.y0; y < a.y1; y++)
      for (int x = a.x0; x < a.x1; x++) {
        uint32_t v = s.At(2 * x, 2 * y);
        notBlocks += s.At(2 * x + 1, 2 * y) != v || s.At(2 * x, 2 * y + 1) != v || s.At(2 * x + 1, 2 * y + 1) != v;
        wrong += v != want[(size_t)y * 632 + x];
      }
    EXPECT_EQ(notBlocks, 0) << "pixels that are not an exact 2 x 2 block";
    EXPECT_EQ(wrong, 0) << "pixels that differ from ratio 1";
  }
  // The mode line's text is drawn at the device resolution: some of its device pixels differ
  // from their block's first one, which no scaled picture does.
  int sharp = 0;
  for (int y = 0; y < 15; y++)
    for (int x = 10; x < 200; x++) {
      uint32_t v = s.At(2 * x, 2 * y);
      sharp += s.At(2 * x + 1, 2 * y) != v || s.At(2 * x, 2 * y + 1) != v;
    }
  EXPECT_GT(sharp, 50) << "the status text is a scaled copy";

  // A colour the cells of row 2 do not hold, chosen in the palette.
  int row = -1;
  for (int k = 0; k < 16 && row < 0; k++) {
    bool used = false;
    for (int x = 0; x < 8; x++) used |= sheet[2 * 256 + x] == pal[k] || sheet[3 * 256 + x] == pal[k];
    if (!used) row = k;
  }
  ASSERT_GE(row, 0);
  RunCommand("xdotool mousemove --window " + e.window + " " + std::to_string(2 * 560) + " " +
             std::to_string(2 * (20 + 16 * row + 8) + e.clientTop) + " click 1");
  WaitForShot(e, [&](const Shot& s) { return s.Get(2 * 560, 2 * 285) == pal[row]; });

  // At zoom 16 sheet pixel (c, 2) covers logical 10 + 16c .. 25 + 16c across, 52 .. 67 down;
  // each point is the last device column and row of its cell's last logical pixel (rounding
  // instead of flooring puts it in the next cell).
  auto device = [](int logicalLast, int top = 0) { return std::to_string(2 * logicalLast + 1 + top); };
  std::string moves;
  for (int c = 1; c <= 5; c++) {
    std::string at = device(10 + 16 * c + 15) + " " + device(20 + 16 * 2 + 15, e.clientTop);
    RunCommand("xdotool mousemove --window " + e.window + " " + at);
    if (c == 1) MouseDown();
  }
  MouseUp();
  std::vector<uint32_t> drawn = sheet;
  for (int c = 1; c <= 5; c++) drawn[2 * 256 + c] = pal[row];
  auto sheetShows = [&](const Shot& s, std::string* report) {
    int wrong = 0;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        if (s.Get(2 * (276 + x), 2 * (20 + y)) != drawn[(size_t)y * 256 + x]) {
          wrong++;
          if (report) *report += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return wrong == 0;
  };
  s = WaitForShot(e, [&](const Shot& s) { return sheetShows(s, nullptr); });
  std::string report;
  EXPECT_TRUE(sheetShows(s, &report)) << "sheet pixels that differ (only (1..5, 2) change; rounding would "
                                         "draw (2..6, 3)):" << report;
}

TEST(EndToEndDesktop, XftDpi192AloneGivesRatioTwo) {
  ASSERT_TRUE(session::SetScreenResources("Xft.dpi:\t192\n"));
  {
    RunningEditor e;
    AssetRun st;
    ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st, 2));
    Shot s = Capture(e);
    EXPECT_EQ(s.width, 2 * 632);
    EXPECT_EQ(s.height, 2 * 453);
    int wrong = 0;
    for (int y = 0; y < 256 && s.width == 2 * 632; y++)
      for (int x = 18; x < 256; x++)
        for (int d = 0; d < 4; d++) wrong += s.At(2 * (276 + x) + d % 2, 2 * (20 + y) + d / 2) != st.sheet.At(x, y);
    EXPECT_EQ(wrong, 0) << "device pixels of the sheet view that are not their sheet pixel's 2 x 2 block";
  }
  session::SetScreenResources("");
}

TEST(EndToEndDesktop, EachSaveDialogGivesABareNameItsOwnExtension) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));
  struct Step {
    const char* name;
    int x, y;          // the button's middle
    bool mapMode;
    const char* file;  // what a bare "tiles" becomes
    size_t size;       // 0: any
  } steps[] = {
      {"bitmap", 144, 433, false, "tiles.bmp", 32886},
      {"C source", 600, 440, false, "tiles.c", 0},
      {"character data", 700, 440, false, "tiles.dat", 16384},
      {"map", 144, 433, true, "tiles.map", 16384},
  };
  ResizeWindow(e, 760, 453);  // the data button lies right of the first width
  bool inMap = false;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.mapMode != inMap) {
      ClickAt(e, 299, 298);  // MAP
      inMap = step.mapMode;
      SleepMs(200);
    }
    ClickAt(e, step.x, step.y);
    ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, st.dir + "/tiles"));
    EXPECT_TRUE(WaitForFile(st.dir + "/" + step.file, step.size)) << step.file;
  }
  std::vector<uint8_t> c = ReadBytes(st.dir + "/tiles.c");
  EXPECT_NE(std::string(c.begin(), c.end()).find("cChrBg"), std::string::npos);
  EXPECT_EQ(ReadBytes(st.dir + "/tiles.bmp")[0], 'B') << "the bitmap file holds the bitmap, not C text";
  EXPECT_FALSE(FileExists(st.dir + "/tiles")) << "no file without its extension";
}

TEST(EndToEndDesktop, UnsavedWorkSurvivesKillNineAndItsCopyGoesWithTheSave) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));
  std::string folder = st.dir + "/state/dottario";
  EXPECT_EQ(Title(e), "ドッタリオ");

  // Saved as hero.bmp, then one more dot that is never saved.
  ClickAt(e, 144, 433);
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, st.dir + "/hero"));
  ASSERT_TRUE(WaitForFile(st.dir + "/hero.bmp", 32886));
  std::vector<uint8_t> hero = ReadBytes(st.dir + "/hero.bmp");
  int row = 0;
  while (row < 15 && st.pal[row] == st.sheet.At(3, 3)) row++;
  ClickAt(e, 560, 20 + 16 * row + 8);
  ClickAt(e, 10 + 16 * 3 + 8, 20 + 16 * 3 + 8);
  Shot s = WaitForShot(e, [&](const Shot& s) { return s.Get(276 + 3, 20 + 3) == st.pal[row]; });
  ASSERT_EQ(s.Get(276 + 3, 20 + 3), st.pal[row]);
  for (int waited = 0; Title(e) != "*hero.bmp - ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
  EXPECT_EQ(Title(e), "*hero.bmp - ドッタリオ");

  // The copy comes within the thirty seconds; the user's file stays as saved.
  for (int waited = 0; !HasSheetCopy(folder) && waited < 40000; waited += 500) SleepMs(500);
  ASSERT_TRUE(HasSheetCopy(folder)) << "no recovery copy within 40 s";
  EXPECT_EQ(ReadBytes(st.dir + "/hero.bmp"), hero);
  kill(e.pid, SIGKILL);
  StopEditor(e);

  // The next start asks; Return restores, still unsaved under the sheet's name.
  RunningEditor again;
  StartEditorWith(again, st.dir, {});
  ASSERT_FALSE(again.window.empty());
  std::string question = RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '確認' 2>/dev/null | head -1");
  ASSERT_FALSE(question.empty()) << "no question at the start";
  RunCommand("xdotool windowfocus --sync " + question + " 2>/dev/null; xdotool key Return");
  s = WaitForShot(again, [&](const Shot& s) { return s.Get(276 + 3, 20 + 3) == st.pal[row]; });
  EXPECT_EQ(s.Get(276 + 3, 20 + 3), st.pal[row]) << "the dot is back";
  for (int waited = 0; Title(again) != "*hero.bmp - ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
  EXPECT_EQ(Title(again), "*hero.bmp - ドッタリオ");
  EXPECT_EQ(ReadBytes(st.dir + "/hero.bmp"), hero) << "the restore wrote nothing over the user's file";

  // Ctrl+S writes the restored sheet to its own file at once, without a dialog; the copy is gone.
  // Typed with the real keyboard (XTEST) into the focused main window.
  RunCommand("xdotool windowfocus --sync " + again.window + " 2>/dev/null; xdotool key ctrl+s");
  std::string heroPath = st.dir + "/hero.bmp";
  for (int waited = 0; ReadBytes(heroPath) == hero && waited < 5000; waited += 100) SleepMs(100);
  std::vector<uint8_t> saved = ReadBytes(heroPath);
  EXPECT_NE(saved, hero) << "the dot is saved";
  EXPECT_EQ(saved.size(), 32886u);
  EXPECT_TRUE(RunCommand(std::string("xdotool search --onlyvisible --name '") + saveDialogTitle + "' 2>/dev/null").empty())
      << "no dialog";
  for (int waited = 0; HasSheetCopy(folder) && waited < 3000; waited += 100) SleepMs(100);
  EXPECT_FALSE(HasSheetCopy(folder));
  for (int waited = 0; Title(again) != "hero.bmp - ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
  EXPECT_EQ(Title(again), "hero.bmp - ドッタリオ");

  // A change, then the window's close: asked; Escape (キャンセル) keeps the window, Return (保存,
  // the default) saves the change to hero.bmp and ends the program.
  ClickAt(again, 10 + 16 * 6 + 8, 20 + 16 * 6 + 8);
  for (int waited = 0; Title(again) != "*hero.bmp - ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
  ASSERT_TRUE(session::SendCloseRequest(again.window));
  question = RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '確認' 2>/dev/null | head -1");
  ASSERT_FALSE(question.empty()) << "no question at the close";
  RunCommand("xdotool windowfocus --sync " + question + " 2>/dev/null; xdotool key Escape");
  SleepMs(500);
  int status = -2;
  EXPECT_FALSE(session::WaitForExit(again.pid, 500, &status)) << "Escape is キャンセル: the program goes on";
  EXPECT_EQ(ReadBytes(heroPath), saved);
  ASSERT_TRUE(session::SendCloseRequest(again.window));
  question = RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '確認' 2>/dev/null | head -1");
  ASSERT_FALSE(question.empty());
  RunCommand("xdotool windowfocus --sync " + question + " 2>/dev/null; xdotool key Return");
  ASSERT_TRUE(session::WaitForExit(again.pid, 10000, &status)) << "保存 saves and ends the program";
  EXPECT_EQ(status, 0);
  std::vector<uint8_t> last = ReadBytes(heroPath);
  EXPECT_EQ(last.size(), 32886u);
  EXPECT_NE(last, saved) << "the change is saved";
}

TEST(EndToEndDesktop, LeavingMapModeLeavesNoTailOfTheLongerStatusLine) {
  RunningEditor e;
  AssetRun run;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &run));
  // The map form of the mode line is 36 half-width characters (to x 262), the magnifier's 27
  // (to x 199): what lies between is the tail that must go.
  auto tailInk = [](const Shot& s) {
    int ink = 0;
    for (int y = 0; y < 15; y++)
      for (int x = 10 + 27 * 7; x < 10 + 36 * 7; x++) ink += s.Get(x, y) != 0xFFFFFF;
    return ink;
  };
  KeyPress(e, "m");
  MoveTo(e, 10 + 16 * 13 + 4, 20 + 16 * 10 + 4);  // map cell (13, 10)
  Shot s = WaitForShot(e, [&](const Shot& s) { return tailInk(s) > 0; });
  ASSERT_GT(tailInk(s), 0) << "the map line shows there";
  MoveTo(e, 400, 300);
  KeyPress(e, "m");
  s = WaitForShot(e, [&](const Shot& s) { return s.Get(9, 100) == 0xFF0000 && tailInk(s) == 0; });
  EXPECT_EQ(tailInk(s), 0) << "pixels of the old map line left on the mode line";
}
