// PNG sheets in the window on the headless backend: SAVE writes the kind its name asks for,
// LOAD and drops read a PNG as they read a bitmap, and a refused PNG is retried or left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

typedef std::vector<uint8_t> Bytes;
const char loadFilter[] =
    "ビットマップ(*.bmp)|*.bmp|PNG画像(*.png)|*.png|GIF画像(*.gif)|*.gif|Ｃソース(*.c)|*.c|キャラクタデータ(*.dat)|*.dat";
const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const Bytes& b) { return b.size() > 8 && std::equal(pngSignature, pngSignature + 8, b.begin()); }

// A 4-bit indexed PNG of three colours in vertical bands.
Bytes Bands() {
  return MakePng(3, 4, 256, 256, [](int x, int, int) { return (uint32_t)(x / 100); }, {0x102030, 0x405060, 0x708090});
}

}  // namespace

TEST(WindowPng, SaveWritesTheKindItsNameAsksForAndLoadReadsItBack) {
  StartWindow();
  std::string dir = TempDir();
  std::vector<uint32_t> pixels(ChrSheet, ChrSheet + 65536), pal(Pal, Pal + 16);
  // The PNG holds each level as level x 17, and reads back so.
  for (uint32_t& c : pixels) c = ((c >> 20 & 0xF) * 17) << 16 | ((c >> 12 & 0xF) * 17) << 8 | (c >> 4 & 0xF) * 17;
  for (uint32_t& c : pal) c = ((c >> 20 & 0xF) * 17) << 16 | ((c >> 12 & 0xF) * 17) << 8 | (c >> 4 & 0xF) * 17;
  for (const char* name : {"/sheet.png", "/SHEET.PNG", "/sheet.bmp"}) {
    HeadlessQueueDialogAnswer(dir + name);
    HeadlessClick(idSave);
    Dispatch();
  }
  Bytes png = ReadBytes(dir + "/sheet.png");
  EXPECT_TRUE(IsPng(png));
  EXPECT_EQ(ReadBytes(dir + "/SHEET.PNG"), png);
  EXPECT_EQ(ReadBytes(dir + "/sheet.bmp").size(), 32886u);
  const RecordedDialog& d = HeadlessDialogs().back();
  EXPECT_EQ(d.filter, "ビットマップ(*.bmp)|*.bmp|PNG画像(*.png)|*.png");
  EXPECT_EQ(d.defExt, "bmp");

  for (int i = 0; i < 65536; i++) ChrSheet[i] = Pal[1];
  Pal[0] = 0x123456;
  HeadlessQueueDialogAnswer(dir + "/sheet.png");
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
  EXPECT_TRUE(std::vector<uint32_t>(ChrSheet, ChrSheet + 65536) == pixels);
  EXPECT_EQ(curColour, SheetPixel(0, 0));
  EXPECT_EQ(HeadlessDialogs().back().filter, loadFilter);
}

TEST(WindowPng, LoadRetriesAfterARefusedPngAndTakesTheCornerColour) {
  StartWindow();
  std::string dir = TempDir();
  std::string bad = dir + "/small.png", good = dir + "/bands.png";
  WriteBytes(bad, MakePng(2, 8, 64, 64, [](int, int, int) { return 9u; }));
  WriteBytes(good, Bands());
  HeadlessQueueDialogAnswer(bad);
  HeadlessQueueDialogAnswer(good);
  HeadlessClick(idLoad);
  Dispatch();
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "画像サイズは256*256しか利用できません。");
  EXPECT_EQ(HeadlessDialogs().size(), 2u);
  EXPECT_EQ(SheetPixel(0, 0), 0x102030u);
  EXPECT_EQ(SheetPixel(150, 3), 0x405060u);
  EXPECT_EQ(Pal[2], 0x708090u);
  EXPECT_EQ(Pal[3], 0u);
  EXPECT_EQ(curColour, 0x102030u);
  EXPECT_EQ(HeadlessPixel(10, 20), 0x102030u);  // the magnifier shows the new sheet
}

TEST(WindowPng, ADroppedPngIsLoadedAndADamagedOneLeavesTheSheet) {
  StartWindowIn(MakeStartupDir());
  std::string dir = TempDir();
  WriteBytes(dir + "/bands.png", Bands());
  HeadlessDrop({dir + "/bands.png"});
  ASSERT_TRUE(HeadlessRunUntilIdle());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(SheetPixel(255, 255), 0x708090u);
  EXPECT_EQ(curColour, 0x102030u);

  Bytes damaged = Bands();
  damaged.resize(damaged.size() - 30);
  WriteBytes(dir + "/damaged.png", damaged);
  SheetPixel(0, 0) = Pal[1];
  HeadlessDrop({dir + "/damaged.png"});
  ASSERT_TRUE(HeadlessRunUntilIdle());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ファイルが壊れています。PNGデータが途中で切れています。");
  EXPECT_EQ(SheetPixel(255, 255), 0x708090u);
  EXPECT_EQ(Pal[0], 0x102030u);
  EXPECT_EQ(curColour, Pal[1]);  // the corner colour, as after any drop
}
