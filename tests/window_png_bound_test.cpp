// The window before a PNG whose zlib stream goes on for gigabytes behind its rows (the attack of a
// valid picture and 15 GiB of zeros in 15.8 MB): LOAD and a drop refuse it with its reason before
// any of it is inflated, and the sheet stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/png_bomb.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

#ifdef DOTTARIO_TEST_SEAMS
extern long long pngBoundInflated;  // bytes the PNG reader's own check of the image data inflated
#endif

TEST(WindowPngBound, LoadAndDropRefuseZerosBehindTheRowsBeforeInflatingThem) {
  StartWindowIn(MakeStartupDir());
  std::string bomb = TempDir() + "/bomb.png";
  WriteBytes(bomb, pngbomb::WithZerosBehindTheRows(15 << 10, 0));
  std::vector<uint32_t> sheet(ChrSheet, ChrSheet + 65536), pal(Pal, Pal + 16);
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "LOAD");
    HeadlessClearMessageBoxes();
#ifdef DOTTARIO_TEST_SEAMS
    pngBoundInflated = 0;
#endif
    if (drop) {
      HeadlessDrop({bomb});
    } else {
      HeadlessQueueDialogAnswer(bomb);  // the dialog shown again is cancelled
      HeadlessClick(idLoad);
    }
    ASSERT_TRUE(HeadlessRunUntilIdle());
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ファイルが壊れています。PNGの画像データが画素に必要な量を大きく超えています。");
    EXPECT_TRUE(std::vector<uint32_t>(ChrSheet, ChrSheet + 65536) == sheet);
    EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
#ifdef DOTTARIO_TEST_SEAMS
    EXPECT_EQ(pngBoundInflated, 0);
#endif
  }
}
