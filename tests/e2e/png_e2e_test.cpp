// The real program under Xvfb with PNG sheets: SAVE through the real dialog writes the 4-bit
// indexed PNG that the sheet layer writes for the same sheet, ImageMagick reads it as the sheet
// on screen, LOAD takes a truecolour PNG and a real drag and drop an indexed one, each shown as
// the sheet layer reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/sheet.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/session_util.h"
#include "tests/fixtures.h"

namespace {

void Save(const RunningEditor& e) { ClickButton(e, 104, 420, 80, 26); }
void Load(const RunningEditor& e) { ClickButton(e, 184, 420, 80, 26); }

// The sheet, rows from the top, as the sheet layer reads this file in this process; empty when
// it refuses it.
std::vector<uint32_t> SheetOf(const std::string& path, bool png) {
  ResetSheetState();
  MakeBlankSheet(256, 256);
  Report r = png ? LoadPngFile(path.c_str()) : LoadBitmapFile(path.c_str(), 1);
  if (r.result != 1) return {};
  return SheetFromTop();
}

// Each colour's three 4-bit levels (the high nibbles) as the bytes level x 17, as a PNG the
// editor writes holds them.
std::vector<uint32_t> Times17(std::vector<uint32_t> px) {
  for (uint32_t& c : px) c = ((c >> 20 & 0xF) * 17) << 16 | ((c >> 12 & 0xF) * 17) << 8 | (c >> 4 & 0xF) * 17;
  return px;
}

// Waits until the sheet view shows want (the view rectangle at the top-left tile).
bool Shows(const RunningEditor& e, const std::vector<uint32_t>& want, std::string* report) {
  Shot s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, want, 0, 16, 0, 16) == 0; });
  return SheetViewDiffers(s, want, 0, 16, 0, 16, report) == 0;
}

}  // namespace

TEST(EndToEndPng, SaveLoadAndDropOfPngSheets) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));

  // SAVE under a name ending in .png: the bytes the sheet layer writes for the start-up sheet,
  // which ImageMagick sees as a 256 x 256 palette image of 4 bits and reads as the sheet on
  // screen, each level as level x 17. (A bare name with the PNG filter chosen is the Qt dialog test's case.)
  Save(e);
  std::string saved = st.dir + "/saved.png";
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, saved));
  ASSERT_TRUE(WaitForFile(saved, 0));
  std::vector<uint8_t> bytes = ReadBytes(saved);
  ASSERT_FALSE(SheetOf(st.dir + "/data.bmp", false).empty());
  ASSERT_EQ(1, SavePng16((st.dir + "/expected.png").c_str(), chrSheetBlock).result);
  EXPECT_EQ(bytes, ReadBytes(st.dir + "/expected.png"));
  EXPECT_EQ(RunCommand("identify -format '%wx%h %[type] %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' " +
                       Quoted(saved)),
            "256x256 Palette 4 3");
  Shot file = DecodeImage(saved);
  ASSERT_EQ(file.width, 256);
  std::string report;
  EXPECT_TRUE(Shows(e, st.sheet.px, &report)) << report;
  EXPECT_EQ(file.px, Times17(st.sheet.px)) << "the saved PNG is not the start-up sheet";

  // LOAD of a truecolour PNG of 16 bits per channel, interlaced, with alpha: reduced as the sheet
  // layer reduces it.
  std::string rgb = st.dir + "/rgb.png";
  WriteBytes(rgb, MakePng(6, 16, 256, 256, [](int x, int y, int c) {
    uint32_t v = c == 0 ? x : c == 1 ? y : c == 2 ? (x ^ y) : 0x8000;
    return v << 8 | 0x5A;
  }, {}, true));
  std::vector<uint32_t> rgbSheet = SheetOf(rgb, true);
  ASSERT_EQ(rgbSheet.size(), 65536u);
  Load(e);
  ASSERT_TRUE(AnswerFileDialog(openDialogTitle, rgb));
  report.clear();
  EXPECT_TRUE(Shows(e, rgbSheet, &report)) << "after LOAD\n" << report;

  // A dropped indexed PNG of 2 bits keeps its palette.
  std::string bands = st.dir + "/bands.png";
  WriteBytes(bands, MakePng(3, 2, 256, 256, [](int x, int y, int) { return (uint32_t)((x / 64 + y / 128) % 4); },
                            {0x102030, 0xC0FFEE, 0x600D15, 0xF2E1D0}));
  std::vector<uint32_t> bandSheet = SheetOf(bands, true);
  ASSERT_EQ(bandSheet[0], 0x102030u);
  std::string why;
  ASSERT_TRUE(session::DropFile(e, sheetViewX + 128, sheetViewY + 128, bands, &why)) << why;
  report.clear();
  EXPECT_TRUE(Shows(e, bandSheet, &report)) << "after the drop\n" << report;

  // And SAVE of what was dropped gives the same levels back, each as level x 17.
  Save(e);
  std::string again = st.dir + "/again.png";
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, again));
  ASSERT_TRUE(WaitForFile(again, 0));
  EXPECT_EQ(SheetOf(again, true), Times17(bandSheet));
}
