// The recovery copies of the real program under Xvfb: two editors running side by side each keep
// their own copy of unsaved work; killed at once (kill -9), the next start offers one and
// restores it, and a second window started beside it offers and restores the other. Escape on
// the question at the start, and SIGTERM while it is shown, keep the copy for the next start.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/session_util.h"
#include "tests/fixtures.h"

namespace {

std::string Title(const RunningEditor& e) { return RunCommand("xdotool getwindowname " + e.window); }

// The copies of unsaved sheets in a recovery folder (editor-ID.bmp).
int SheetCopies(const std::string& folder) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      n += name.rfind("editor-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
    }
    closedir(d);
  }
  return n;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A dot drawn with the real pointer at sheet pixel (x, y) (magnifier zoom 16, view at the top
// left), in the first palette row whose colour that pixel does not have; that colour.
uint32_t DrawDot(const RunningEditor& e, const AssetRun& st, int x, int y) {
  int row = 0;
  while (row < 15 && st.pal[row] == st.sheet.At(x, y)) row++;
  ClickAt(e, 560, 20 + 16 * row + 8);
  ClickAt(e, 10 + 16 * x + 8, 20 + 16 * y + 8);
  Shot s = WaitForShot(e, [&](const Shot& s) { return s.Get(sheetViewX + x, sheetViewY + y) == st.pal[row]; });
  EXPECT_EQ(s.Get(sheetViewX + x, sheetViewY + y), st.pal[row]) << "the dot is not drawn";
  return st.pal[row];
}

// Waits for the question at the start and gives it a key.
bool AnswerQuestion(const std::string& key) {
  std::string box = RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '^確認$' 2>/dev/null | head -1");
  if (box.empty()) return false;
  RunCommand("xdotool windowfocus --sync " + box + " 2>/dev/null; xdotool key " + key);
  return true;
}

bool QuestionShown() {
  return !RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '^確認$' 2>/dev/null | head -1").empty();
}

}  // namespace

TEST(EndToEndRecovery, TwoEditorsKilledAtOnceAreBothRecovered) {
  RunningEditor first, second;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(first, &st));
  StartEditorWith(second, st.dir, {});
  ASSERT_FALSE(second.window.empty());
  RunCommand("xdotool windowmove --sync " + second.window + " 800 0");
  std::string folder = st.dir + "/state/dottario";
  ASSERT_NE(first.window, second.window);

  // Each draws its own dot, in its own colour; both copies come within the thirty seconds.
  uint32_t firstColour = DrawDot(first, st, 3, 3);
  uint32_t secondColour = DrawDot(second, st, 9, 5);
  for (int waited = 0; SheetCopies(folder) < 2 && waited < 45000; waited += 500) SleepMs(500);
  ASSERT_EQ(SheetCopies(folder), 2) << "each running editor keeps its own copy";
  kill(first.pid, SIGKILL);
  kill(second.pid, SIGKILL);
  StopEditor(first);
  StopEditor(second);

  // The next start offers one of them: Return restores it.
  RunningEditor third, fourth;
  StartEditorWith(third, st.dir, {});
  ASSERT_FALSE(third.window.empty());
  ASSERT_TRUE(AnswerQuestion("Return")) << "no question at the start";
  auto shows = [&](const Shot& s, bool ofFirst) {
    return ofFirst ? s.Get(sheetViewX + 3, sheetViewY + 3) == firstColour
                   : s.Get(sheetViewX + 9, sheetViewY + 5) == secondColour;
  };
  Shot s = WaitForShot(third, [&](const Shot& s) { return shows(s, true) || shows(s, false); });
  bool thirdHasFirst = shows(s, true);
  ASSERT_TRUE(thirdHasFirst || shows(s, false)) << "neither dot is back";
  EXPECT_FALSE(thirdHasFirst && shows(s, false)) << "one set is restored in a start";
  for (int waited = 0; Title(third) != "*ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
  EXPECT_EQ(Title(third), "*ドッタリオ");

  // A second window beside it offers the other, and Return restores that one.
  StartEditorWith(fourth, st.dir, {});
  ASSERT_FALSE(fourth.window.empty());
  RunCommand("xdotool windowmove --sync " + fourth.window + " 800 0");
  ASSERT_TRUE(AnswerQuestion("Return")) << "the other copy is not offered";
  s = WaitForShot(fourth, [&](const Shot& s) { return shows(s, !thirdHasFirst); });
  EXPECT_TRUE(shows(s, !thirdHasFirst)) << "the other dot is not back";
  EXPECT_FALSE(shows(s, thirdHasFirst));
  // The two old sets are gone: only the copies of the two running editors remain.
  for (int waited = 0; SheetCopies(folder) != 2 && waited < 3000; waited += 100) SleepMs(100);
  EXPECT_EQ(SheetCopies(folder), 2);
  EXPECT_EQ(Names(folder).size(), 6u) << "a lock, a copy and a .info for each running editor";
}

TEST(EndToEndRecovery, EscapeAndSigtermOnTheQuestionKeepTheCopy) {
  RunningEditor first;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(first, &st));
  std::string folder = st.dir + "/state/dottario";
  uint32_t colour = DrawDot(first, st, 4, 6);
  for (int waited = 0; Title(first) != "*ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
  StopEditor(first);  // SIGTERM: the unsaved dot is written as the copy at the end
  ASSERT_EQ(SheetCopies(folder), 1) << "no copy at SIGTERM";
  std::vector<std::string> kept = Names(folder);

  // Escape: the question goes, the start-up sheet stays, the copy is kept.
  {
    RunningEditor e;
    StartEditorWith(e, st.dir, {});
    ASSERT_FALSE(e.window.empty());
    ASSERT_TRUE(AnswerQuestion("Escape"));
    for (int waited = 0; !RunCommand("xdotool search --onlyvisible --name '^確認$' 2>/dev/null").empty() && waited < 3000;
         waited += 100)
      SleepMs(100);
    SleepMs(300);
    Shot s = Capture(e);
    EXPECT_EQ(s.Get(sheetViewX + 4, sheetViewY + 6), st.sheet.At(4, 6)) << "not restored";
    EXPECT_EQ(Names(folder).size(), kept.size() + 1) << "the kept copy and the new editor's lock";
  }
  EXPECT_EQ(Names(folder), kept) << "Escape kept the copy; the editor left nothing of its own";

  // SIGTERM while the question is shown: the program ends, the copy is kept.
  {
    RunningEditor e;
    StartEditorWith(e, st.dir, {});
    ASSERT_FALSE(e.window.empty());
    ASSERT_TRUE(QuestionShown());
    kill(e.pid, SIGTERM);
    int status = -2;
    ASSERT_TRUE(session::WaitForExit(e.pid, 10000, &status)) << "SIGTERM did not end the program";
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(Names(folder), kept) << "SIGTERM on the question kept the copy";

  // And the next start still restores it.
  RunningEditor last;
  StartEditorWith(last, st.dir, {});
  ASSERT_FALSE(last.window.empty());
  ASSERT_TRUE(AnswerQuestion("Return"));
  Shot s = WaitForShot(last, [&](const Shot& s) { return s.Get(sheetViewX + 4, sheetViewY + 6) == colour; });
  EXPECT_EQ(s.Get(sheetViewX + 4, sheetViewY + 6), colour) << "the dot is back";
}

// A session that ends while the editor is busy on a long step (busy_editor's F12 holds its loop
// for a minute and would then end with status 3): SIGTERM and SIGHUP still end the program with
// status 0, and the unsaved dot is in the copy the next start offers.
TEST(EndToEndRecovery, EndWhileBusyKeepsTheCopyAndEnds) {
  const char* busy = getenv("DOTTARIO_BUSY_BIN");
  ASSERT_NE(busy, nullptr) << "run through scripts/test";
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    AssetRun st;
    st.dir = TempDir();
    CopyAssets(st.dir);
    st.pal = ColourTable(st.dir + "/data.bmp");
    st.sheet = DecodeImage(st.dir + "/data.bmp");
    std::string mark = st.dir + "/busy";
    RunningEditor e;
    StartEditorWith(e, st.dir, {"DOTTARIO_BUSY_MARK=" + mark}, 1, {}, busy);
    ASSERT_FALSE(e.window.empty());
    uint32_t colour = DrawDot(e, st, 4, 6);
    for (int waited = 0; Title(e) != "*ドッタリオ" && waited < 3000; waited += 100) SleepMs(100);
    KeyPress(e, "F12");
    ASSERT_TRUE(WaitForFile(mark, 0)) << "the busy step did not begin";
    SleepMs(100);
    kill(e.pid, signal);
    int status = -2;
    ASSERT_TRUE(session::WaitForExit(e.pid, 10000, &status)) << "the busy program did not end";
    EXPECT_EQ(status, 0) << "3: the busy step ran to its end";
    std::string folder = st.dir + "/state/dottario";
    ASSERT_EQ(SheetCopies(folder), 1) << "no copy was written";
    std::string copy;
    for (const std::string& name : Names(folder))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0) copy = folder + "/" + name;
    Shot kept = DecodeImage(copy);
    ASSERT_EQ(kept.width, 256);
    EXPECT_EQ(kept.At(4, 6), colour) << "the copy holds the unsaved dot";
  }
}
