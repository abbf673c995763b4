// Bitmap reading: which files are taken and how their pixels land in the sheet block, and that
// every refused file (wrong depth, wrong size, truncated, lying header) leaves the store as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

std::vector<uint32_t> Table16() { return std::vector<uint32_t>(someColours, someColours + 16); }
// The table number k / 16 runs from 0 to 15, so the XOR touches just the low four bits of blue.
// Entry 53, for example, is someColours[5] ^ 3. Under the mask 0xF0F0F0 it equals entry 5 again,
// which lets the 8-bit sheet be compared with the 24-bit one.
std::vector<uint32_t> Table256() {
  std::vector<uint32_t> t(256);
  for (int k = 0; k < 256; k++) t[k] = someColours[k % 16] ^ (uint32_t)(k / 16);  // low nibbles only
  return t;
}

Bytes Sheet24(int w = 256, int h = 256, bool topDown = false) {
  return MakeBmp(24, w, h, [](int x, int y) { return someColours[ColourNumber(x, y)]; }, {}, topDown);
}
Bytes Sheet8() {
  // Index 16 * m + n has colour number n with a different low nibble: masks to the same colour.
  return MakeBmp(8, 256, 256, [](int x, int y) { return (uint32_t)(ColourNumber(x, y) + 16 * (x % 16)); },
                 Table256());
}
Bytes Sheet4() {
  return MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)ColourNumber(x, y); }, Table16());
}
// Pixels are a checkerboard of 0 and 1, so two table entries are enough for the indexed depths.
// Deeper files carry no table and store the 0 or 1 as the colour itself.
Bytes Depth(int bits) {
  return MakeBmp(bits, 256, 256, [](int x, int y) { return (uint32_t)(x + y) & 1; },
                 bits <= 8 ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : std::vector<uint32_t>{});
}

// A small tool-strip picture read first, so that a refused read has something to leave alone.
struct StoreSnapshot {
  // Kept as an address, not a copy: a refused read must leave the very same block in place, not an
  // equal new one.
  uint8_t* block;
  // A copy of the contents, because an equal address alone would not show that the pixels had been
  // overwritten in place.
  std::vector<uint32_t> pixels;
  int32_t width, height;
  uint32_t pal[16];
  uint32_t colour;
  int32_t index;
};

// The fifteen pixels all differ and have zero low nibbles (x gives 0 to 0xC00000, y gives 0, 0x50
// or 0xA0), so neither masking nor reduction to sixteen colours has to change them. It is read
// with 0 as the last argument since a 5 x 3 picture would be refused as a sheet. The current
// colour and index get recognisable values after the read, and the message boxes are cleared
// because ExpectRefused counts exactly one.
void LoadSmallPriorPicture() {
  Bytes b = MakeBmp(24, 5, 3, [](int x, int y) { return (uint32_t)(x * 0x300000 + y * 0x50); });
  ASSERT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), 0)));
  curColour = 0x123456;
  curIndex = 7;
  HeadlessClearMessageBoxes();
}

StoreSnapshot Snapshot() {
  StoreSnapshot s;
  s.block = chrSheetBlock;
  // The length comes from the current sheet size, so the snapshot has to be taken before the
  // refused read: some refusals set the size to 256 x 256 while the block still holds the old,
  // smaller picture.
  s.pixels.assign(ChrSheet, ChrSheet + sheetWidth * sheetHeight);
  s.width = sheetWidth;
  s.height = sheetHeight;
  memcpy(s.pal, Pal, sizeof Pal);
  s.colour = curColour;
  s.index = curIndex;
  return s;
}

// Checks a refusal: one message box with this text and the title "エラー", the store unchanged
// except the sheet size, which must be sizeAfter x sizeAfter when that is given.
void ExpectRefused(const StoreSnapshot& before, const std::string& text, int sizeAfter = 0) {
  // This has to be an ASSERT, since the next lines index box 0. It also means a caller making
  // several refused reads must clear the boxes between them.
  ASSERT_EQ(1u, HeadlessMessageBoxes().size());
  EXPECT_EQ(text, HeadlessMessageBoxes()[0].text);
  EXPECT_EQ("エラー", HeadlessMessageBoxes()[0].title);
  EXPECT_EQ(before.block, chrSheetBlock);
  EXPECT_EQ(before.width * before.height, (int)before.pixels.size());
  // The count comes from the snapshot and not from sheetWidth * sheetHeight. After a size refusal
  // those say 65536 pixels while the prior block holds only 15, and the comparison would run off
  // its end.
  EXPECT_TRUE(std::equal(before.pixels.begin(), before.pixels.end(), DibPixels(chrSheetBlock)));
  EXPECT_EQ(0, memcmp(before.pal, Pal, sizeof Pal));
  EXPECT_EQ(before.colour, curColour);
  EXPECT_EQ(before.index, curIndex);
  // Zero stands for "size unchanged". The cases that expect sizeMessage pass 256, as the sheet
  // size is already set when the picture is turned down.
  EXPECT_EQ(sizeAfter ? sizeAfter : before.width, sheetWidth);
  EXPECT_EQ(sizeAfter ? sizeAfter : before.height, sheetHeight);
}

const char* depthMessage = "24bitカラーではありません。";
const char* sizeMessage = "画像サイズは256*256しか利用できません。";
// The headers take 54 bytes, so a 53-byte file and an empty one both end here.
const char* headerCut = "ファイルが壊れています。ヘッダが途中で切れています。";
// The table follows the 54 header bytes: 256 entries of 4 bytes at 8 bits, 16 entries at 4 bits.
// The cases stop one byte short, at 1023 and 63 table bytes.
const char* tableCut = "ファイルが壊れています。カラーテーブルが途中で切れています。";
// Expected when the offset field at byte 10 lies beyond the file, from one byte past the end up to
// 0xFFFFFFF0, where adding the size of the rows in 32 bits would wrap round to a small number.
const char* offsetOutside = "ファイルが壊れています。画素データの位置がファイルの外を指しています。";
// Offset 55 instead of 54 moves the rows so that the last ends one byte past the file. Padding
// counts as part of a row: the tool strip case loses just the 3 bytes that pad its last row from
// 957 to 960, and is still refused.
const char* rowsCut = "ファイルが壊れています。画素データが途中で切れています。";
const char* rleOutside = "ファイルが壊れています。ランレングス圧縮の画素が行または画像の外にはみ出しています。";
// Expected for a tool strip only. A top-down sheet is answered with sizeMessage instead.
const char* topDownMessage = "上下が逆に格納された画像は利用できません。";
const char* badSize = "画像サイズが不正です。";
// 257 x 256 is 65792 pixels, just over the limit. The huge header claims 0x40000000 x 4, which is
// 2^32 and would become 0 in a 32-bit product, so it checks that the limit is not fooled by
// overflow.
const char* tooManyPixels = "画像は65536画素までしか利用できません。";

// The file is taken by value, so the caller's bytes stay as they were. It must hold at least two
// bytes.
Bytes WithFirstBytes(Bytes b, uint8_t b0, uint8_t b1) {
  b[0] = b0;
  b[1] = b1;
  return b;
}

class BitmapReadRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(BitmapReadRefused, LeavesTheStoreAsItWas) {
  ResetEditorState();
  LoadSmallPriorPicture();
  // Taken after the prior picture is loaded and before the refused read; every later comparison
  // rests on this order.
  StoreSnapshot before = Snapshot();
  Bytes b = GetParam().file();
  EXPECT_EQ(0, Shown(LoadBitmapBytes(b.data(), b.size(), GetParam().sheetRead)));
  ExpectRefused(before, GetParam().message, GetParam().sizeAfter);
}

// A run-length compressed 8-bit sheet: a few bytes of codes where 65536 bytes of rows would be.
// Its bytes read as codes are runs far longer than a row.
Bytes Compressed8() {
  Bytes b = Cut(Sheet8(), 54 + 1024 + 600);
  // Byte 30 is the compression field, and 1 means 8-bit run-length coding. Without it the 600
  // bytes left after the table would be refused as cut rows, so the expected rleOutside shows that
  // they were decoded as runs.
  PutLe32(b, 30, 1);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    BitmapRead, BitmapReadRefused,
    testing::Values(
        RefusedCase{"OneBit", [] { return Depth(1); }, 1, depthMessage, 0},
        RefusedCase{"SixteenBit", [] { return Depth(16); }, 1, depthMessage, 0},
        RefusedCase{"ThirtyTwoBit", [] { return Depth(32); }, 1, depthMessage, 0},
        RefusedCase{"TwentyFourBitWithoutB", [] { return WithFirstBytes(Sheet24(), 'b', 'M'); }, 1,
                    depthMessage, 0},
        RefusedCase{"ThirtyTwoBitToolStrip", [] { return Depth(32); }, 0, depthMessage, 0},
        RefusedCase{"Height255", [] { return Sheet24(256, 255); }, 1, sizeMessage, 256},
        RefusedCase{"Width257", [] { return Sheet24(257, 256); }, 1, sizeMessage, 256},
        RefusedCase{"TopDownSheet", [] { return Sheet24(256, 256, true); }, 1, sizeMessage, 256},
        RefusedCase{"HugeSheetHeader", [] { return WithField(WithField(Sheet24(), 18, 0x7FFFFFFF), 22, 0x7FFFFFFF); },
                    1, sizeMessage, 256},
        RefusedCase{"SheetCutInHeader", [] { return Cut(Sheet24(), 53); }, 1, headerCut, 0},
        RefusedCase{"EmptyFile", [] { return Bytes(); }, 1, headerCut, 0},
        RefusedCase{"Sheet8CutInTable", [] { return Cut(Sheet8(), 54 + 1023); }, 1, tableCut, 0},
        RefusedCase{"Sheet4CutInTable", [] { return Cut(Sheet4(), 54 + 63); }, 1, tableCut, 0},
        RefusedCase{"Sheet24CutInLastRow", [] { return Cut(Sheet24(), 54 + 768 * 256 - 1); }, 1, rowsCut, 0},
        RefusedCase{"Sheet4CutInLastRow", [] { return Cut(Sheet4(), 118 + 128 * 256 - 1); }, 1, rowsCut, 0},
        RefusedCase{"CompressedSheet", Compressed8, 1, rleOutside, 0},
        RefusedCase{"OffsetJustPastEnd", [] { Bytes b = Sheet24(); return WithField(b, 10, (uint32_t)b.size() + 1); },
                    1, offsetOutside, 0},
        RefusedCase{"OffsetFarPastEnd", [] { return WithField(Sheet24(), 10, 0xFFFFFFF0u); }, 1, offsetOutside, 0},
        RefusedCase{"OffsetShiftsRowsPastEnd", [] { return WithField(Sheet24(), 10, 55); }, 1, rowsCut, 0},
        RefusedCase{"ToolStripTopDown", [] { return Sheet24(319, 31, true); }, 0, topDownMessage, 0},
        RefusedCase{"ToolStripZeroWidth", [] { return WithField(Sheet24(319, 31), 18, 0); }, 0, badSize, 0},
        RefusedCase{"ToolStripNegativeWidth", [] { return WithField(Sheet24(319, 31), 18, (uint32_t)-319); }, 0,
                    badSize, 0},
        RefusedCase{"ToolStripZeroHeight", [] { return WithField(Sheet24(319, 31), 22, 0); }, 0, badSize, 0},
        RefusedCase{"ToolStripOverPixelLimit", [] { return Sheet24(257, 256); }, 0, tooManyPixels, 0},
        RefusedCase{"ToolStripHugeHeader", [] { return WithField(WithField(Sheet24(319, 31), 18, 0x40000000), 22, 4); },
                    0, tooManyPixels, 0},
        RefusedCase{"ToolStripCutInRows", [] { return Cut(Sheet24(319, 31), 54 + 960 * 31 - 3); }, 0, rowsCut, 0}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---- accepted files ----------------------------------------------------------------------------

struct AcceptedCase {
  const char* name;
  std::function<Bytes()> file;
};
// GoogleTest finds this by argument type and prints the case name; otherwise it would dump the raw
// bytes of the struct.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

class BitmapReadSheet : public testing::TestWithParam<AcceptedCase> {};

// 24- and 8-bit sheets of the same sixteen masked colours: the pixels keep their masked colours
// in the file's row order, and Pal is those colours, largest value first.
TEST_P(BitmapReadSheet, ReducedPictureKeepsMaskedColoursInPlace) {
  ResetEditorState();
  Bytes b = GetParam().file();
  ASSERT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), 1)));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  ASSERT_EQ(256, sheetWidth);
  ASSERT_EQ(256, sheetHeight);
  const BITMAPINFOHEADER& h = DibInfo(chrSheetBlock)->bmiHeader;
  EXPECT_EQ(40u, h.biSize);
  EXPECT_EQ(256, h.biWidth);
  EXPECT_EQ(256, h.biHeight);
  EXPECT_EQ(1, h.biPlanes);
  EXPECT_EQ(32, h.biBitCount);
  EXPECT_EQ(ChrSheet, DibPixels(chrSheetBlock));
  // Mismatches are counted and checked once, so a failure gives one number instead of up to 65536
  // messages.
  int wrong = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      if (SheetPixel(x, y) != (someColours[ColourNumber(x, y)] & 0xF0F0F0)) wrong++;
  EXPECT_EQ(0, wrong);
  std::vector<uint32_t> sorted;
  for (uint32_t c : someColours) sorted.push_back(c & 0xF0F0F0);
  // Sorting through reverse iterators puts the largest value first, the order of Pal. All sixteen
  // entries are compared, so the test colours must still differ from each other after masking.
  std::sort(sorted.rbegin(), sorted.rend());
  EXPECT_EQ(sorted, std::vector<uint32_t>(Pal, Pal + 16));
}

INSTANTIATE_TEST_SUITE_P(BitmapRead, BitmapReadSheet,
                         testing::Values(AcceptedCase{"TwentyFourBit", [] { return Sheet24(); }},
                                         AcceptedCase{"EightBit", Sheet8},
                                         AcceptedCase{"EightBitAnyFirstBytes",
                                                      [] { return WithFirstBytes(Sheet8(), 0, 0x7F); }}),
                         [](const testing::TestParamInfo<AcceptedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(BitmapRead, FourBitTakesItsTableUnchanged) {
  ResetEditorState();
  // Low nibbles set and two equal entries (5 and 9): all kept exactly as stored.
  std::vector<uint32_t> table = Table16();
  table[9] = table[5];
  Bytes b = WithFirstBytes(MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)ColourNumber(x, y); }, table),
                           'Q', 0);
  ASSERT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), 1)));
  // Compared in file order and without the mask: a 4-bit table is neither sorted nor reduced,
  // unlike the palettes of the other depths.
  EXPECT_EQ(table, std::vector<uint32_t>(Pal, Pal + 16));
  int wrong = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      if (SheetPixel(x, y) != table[ColourNumber(x, y)]) wrong++;
  EXPECT_EQ(0, wrong);
}

TEST(BitmapRead, ToolStripAtOddWidthUsesPaddedStride) {
  ResetEditorState();
  MakeSheet(0xABCDEF);
  // 319 pixels of 3 bytes make rows of 957 bytes padded to 960; eleven colours so no remap.
  auto colour = [](int x, int y) { return someColours[(x % 7 + (y > 20 ? 4 : 0)) % 11]; };
  Bytes b = MakeBmp(24, 319, 31, colour);
  ASSERT_EQ(54u + 960 * 31, b.size());
  ASSERT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), 0)));
  EXPECT_EQ(319, sheetWidth);
  EXPECT_EQ(31, sheetHeight);
  EXPECT_EQ(319, DibInfo(chrSheetBlock)->bmiHeader.biWidth);
  EXPECT_EQ(31, DibInfo(chrSheetBlock)->bmiHeader.biHeight);
  int wrong = 0;
  for (int y = 0; y < 31; y++)
    for (int x = 0; x < 319; x++)
      if (SheetPixel(x, y) != (colour(x, y) & 0xF0F0F0)) wrong++;
  EXPECT_EQ(0, wrong);
  // Pixel number 0 is the bottom-left pixel: the file's first row.
  EXPECT_EQ(colour(0, 30) & 0xF0F0F0, ChrSheet[0]);
}

TEST(BitmapRead, ToolStripSizesAcceptedUpToTheLimit) {
  // 1 x 1, 8-bit at a width needing padding, and exactly 65536 pixels in one long row.
  struct {
    // The first three rows need padding to 4 bytes: 3 bytes for one 24-bit pixel, 3 for three
    // 8-bit pixels, and 3 for five 4-bit pixels, the last byte half used. The long row is 196608
    // bytes and needs none.
    int bits, width, height;
  } cases[] = {{24, 1, 1}, {8, 3, 5}, {4, 5, 2}, {24, 65536, 1}};
  for (auto c : cases) {
    ResetEditorState();
    bool indexed = c.bits != 24;
    Bytes b = MakeBmp(c.bits, c.width, c.height,
                      [indexed](int x, int y) { return (uint32_t)((x + y) % 2 ? (indexed ? 1 : 0xF0) : 0); },
                      c.bits == 8 ? Table256() : c.bits == 4 ? Table16() : std::vector<uint32_t>{});
    EXPECT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), 0))) << c.bits << " " << c.width;
    EXPECT_EQ(c.width, sheetWidth);
    EXPECT_EQ(c.height, sheetHeight);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  }
}

TEST(BitmapRead, ReplacesTheOldBlockOnlyWhenAccepted) {
  ResetEditorState();
  MakeSheet(0x102030);
  Bytes b = Sheet4();
  ASSERT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), 1)));
  uint8_t* first = chrSheetBlock;
  // Right width but wrong height, so it is refused for its size. The sheet size stays 256 x 256
  // either way, which keeps the SheetPixel lookup below valid for the old block.
  Bytes refused = Sheet24(256, 100);
  EXPECT_EQ(0, Shown(LoadBitmapBytes(refused.data(), refused.size(), 1)));
  EXPECT_EQ(first, chrSheetBlock);
  EXPECT_EQ(someColours[ColourNumber(0, 0)], SheetPixel(0, 0));
}

// ---- through the file system -------------------------------------------------------------------

TEST(BitmapRead, FileRoles) {
  ResetEditorState();
  std::string dir = TempDir();
  WriteBytes(dir + "/sheet.bmp", Sheet4());
  EXPECT_EQ(1, Shown(LoadBitmapFile((dir + "/sheet.bmp").c_str(), 1)));
  EXPECT_EQ(someColours[ColourNumber(17, 200)], SheetPixel(17, 200));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());

  StoreSnapshot before = Snapshot();
  EXPECT_EQ(0, Shown(LoadBitmapFile((dir + "/missing.bmp").c_str(), 1)));
  ExpectRefused(before, "ファイルを開けません。\n原因：ファイルがありません。");

  // A file larger than any bitmap the editor reads is refused without being taken in.
  HeadlessClearMessageBoxes();
  std::string big = dir + "/big.bmp";
  WriteBytes(big, Sheet24());
  // Growing the file to 1 GiB keeps the valid 24-bit sheet at its start, so the refusal can only
  // come from the file's length and not from its contents.
  ASSERT_EQ(0, truncate(big.c_str(), (off_t)1 << 30));
  EXPECT_EQ(0, Shown(LoadBitmapFile(big.c_str(), 1)));
  ExpectRefused(before, "ファイルが大きすぎます。");
}

}  // namespace
