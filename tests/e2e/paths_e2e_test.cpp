// The real program under Xvfb takes a dropped file whose name is not UTF-8: a bitmap named in
// Shift_JIS, as from an old archive, dragged from another program, fills the sheet view.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/session_util.h"
#include "tests/fixtures.h"

TEST(EndToEndPaths, DroppedShiftJisNameOpens) {
  RunningEditor e;
  AssetRun run = StartWithAssets(e);
  ASSERT_FALSE(e.window.empty());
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
