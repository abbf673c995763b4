// The real program under Xvfb takes a file whose name is not UTF-8: a bitmap named in Shift_JIS,
// as from an old archive, fills the sheet view when dragged from another program and when LOAD's
// dialog is given the name it shows for it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/session_util.h"
#include "tests/fixtures.h"

TEST(EndToEndPaths, DroppedShiftJisNameOpens) {
  RunningEditor e;
  AssetRun run;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &run));
  // "ドット絵.bmp" in Shift_JIS: not valid UTF-8.
  std::string path = run.dir + "/\x83\x68\x83\x62\x83\x67\x8A\x47.bmp";
  const uint32_t colour = 0xA05030;
  WriteBytes(path, MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0x000000, colour}));
  std::string why;
  ASSERT_TRUE(session::DropFile(e, sheetViewX + 128, sheetViewY + 128, path, &why)) << why;
  Shot s = WaitForShot(e, [&](const Shot& shot) { return shot.Get(sheetViewX + 200, sheetViewY + 200) == colour; });
  EXPECT_EQ(s.Get(sheetViewX + 200, sheetViewY + 200), colour) << "the dropped sheet is not shown";
  EXPECT_EQ(s.Get(sheetViewX + 5, sheetViewY + 250), colour);
}

TEST(EndToEndPaths, LoadOpensAShiftJisNameTypedAsTheDialogShowsIt) {
  RunningEditor e;
  AssetRun run;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &run));
  const uint32_t colour = 0x3050A0;
  WriteBytes(run.dir + "/\x83\x68\x83\x62\x83\x67\x8A\x47.bmp",
             MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0x000000, colour}));
  ClickAt(e, 184 + 40, 420 + 13);  // LOAD; the dialog opens in the working folder
  ASSERT_TRUE(AnswerFileDialog(openDialogTitle, "ドット絵.bmp"));
  Shot s = WaitForShot(e, [&](const Shot& shot) { return shot.Get(sheetViewX + 200, sheetViewY + 200) == colour; });
  EXPECT_EQ(s.Get(sheetViewX + 200, sheetViewY + 200), colour) << "the loaded sheet is not shown";
}

// A dropped URL with an encoded NUL names no file; cut at the NUL it would name another one
// (sheet.bmp here). The drop is refused with a message and the sheet stays as it was.
TEST(EndToEndPaths, DroppedNameWithAnEncodedNulIsRefusedWithAMessage) {
  RunningEditor e;
  AssetRun run;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &run));
  const uint32_t colour = 0x30A050;
  WriteBytes(run.dir + "/sheet.bmp", MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0x000000, colour}));
  Shot before = Capture(e);
  // Whether the drag source hears of the refusal is the XDND exchange's affair; the editor's
  // answer is its message and the sheet as it was.
  std::string why;
  session::DropFile(e, sheetViewX + 128, sheetViewY + 128, "file://" + run.dir + "/sheet.bmp%00.txt", &why);
  std::string box = RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '^エラー$' 2>/dev/null | head -1");
  ASSERT_FALSE(box.empty()) << "no message box";
  RunCommand("xdotool windowfocus --sync " + box + " 2>/dev/null; xdotool key Return");
  for (int waited = 0; waited < 5000 && !RunCommand("xdotool search --onlyvisible --name '^エラー$' 2>/dev/null").empty();
       waited += 100)
    SleepMs(100);
  Shot after = Capture(e);
  for (int y = 0; y < 256; y += 15)
    for (int x = 0; x < 256; x += 15) {
      if (x >= 112 && x < 144 && y >= 112 && y < 144) continue;  // the outline of the view rectangle
      ASSERT_EQ(after.Get(sheetViewX + x, sheetViewY + y), before.Get(sheetViewX + x, sheetViewY + y)) << x << ", " << y;
    }
}
