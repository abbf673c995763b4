// Palette editing: row selection, level edits with the sheet's pixels following the entry (and
// the refusals), exchanging entries, and picking a pixel's colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

int CountOf(uint32_t colour) {
  int n = 0;
  for (int i = 0; i < 65536; i++) n += ChrSheet[i] == colour;
  return n;
}

// A sheet of four colours in bands of different widths, with Pal[0..3] holding them and the
// other entries purple shades none of the tests uses.
void MakeBandSheet(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  MakeSheet(d);
  for (int k = 4; k < 16; k++) Pal[k] = 0x100010 * (uint32_t)(k - 3);
  Pal[0] = a;
  Pal[1] = b;
  Pal[2] = c;
  Pal[3] = d;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = x < 10 ? a : x < 30 ? b : y < 5 ? c : d;
}

TEST(Palette, SelectPalRowTakesEntryAndIndex) {
  ResetEditorState();
  SelectPalRow(11);
  EXPECT_EQ(11, curIndex);
  EXPECT_EQ(0xF0B0F0u, curColour);
}

TEST(Palette, LevelChainRecoloursThePixels) {
  ResetEditorState();
  MakeBandSheet(0x0030F0, 0x112233, 0x445566, 0x778899);
  SelectPalRow(0);
  struct {
    int channel, level;
    uint32_t want;
  } steps[] = {{chanRed, 15, 0xF030F0}, {chanGreen, 0, 0xF000F0}, {chanBlue, 2, 0xF00020}};
  for (auto s : steps) {
    EditLevel(s.channel, s.level);
    EXPECT_EQ(s.want, Pal[0]);
    EXPECT_EQ(s.want, curColour);
    EXPECT_EQ(0, curIndex);
    EXPECT_EQ(10 * 256, CountOf(s.want));
  }
}

TEST(Palette, LevelEditDropsLowNibbles) {
  ResetEditorState();
  MakeBandSheet(0x1A3B5C, 0x112233, 0x445566, 0x778899);
  SelectPalRow(0);
  EditLevel(chanRed, 2);
  EXPECT_EQ(0x203050u, Pal[0]);
  EXPECT_EQ(0, CountOf(0x1A3B5C));
  EXPECT_EQ(10 * 256, CountOf(0x203050));
}

TEST(Palette, RefusedEditsChangeNothing) {
  // The level the entry already has.
  ResetEditorState();
  MakeBandSheet(0x102030, 0x70A0F0, 0x405060, 0x708090);
  SelectPalRow(1);
  std::vector<uint32_t> before = SheetCopy();
  EditLevel(chanRed, 7);
  EXPECT_EQ(0x70A0F0u, Pal[1]);
  EXPECT_EQ(0x70A0F0u, curColour);
  EXPECT_TRUE(before == SheetCopy());

  // A colour entry 7 already holds: entry 3 0x708090 with green 0 would be 0x700090.
  Pal[7] = 0x700090;
  SelectPalRow(3);
  EditLevel(chanGreen, 0);
  EXPECT_EQ(0x708090u, Pal[3]);
  EXPECT_EQ(0x700090u, Pal[7]);
  EXPECT_EQ(0x708090u, curColour);
  EXPECT_TRUE(before == SheetCopy());
  EXPECT_EQ(-1, SetPalEntry(0x123, 0x123));
}

TEST(Palette, EditOutOfARunOfBlackEntriesKeepsThePixels) {
  ResetEditorState();
  // Five colours without black reduce to entries 5..15 all 0x000000.
  MakeSheet(0x102030);
  for (int i = 0; i < 65536; i++) ChrSheet[i] = 0x10203F + 0x200000u * (uint32_t)(i % 5);
  ReduceColours();
  ASSERT_EQ(0u, Pal[5]);
  std::vector<uint32_t> before = SheetCopy();
  SelectPalRow(9);
  EditLevel(chanRed, 1);
  EXPECT_EQ(0x100000u, Pal[9]);
  EXPECT_EQ(0x100000u, curColour);
  EXPECT_TRUE(before == SheetCopy());
}

TEST(Palette, EditOfOneOfTwoBlackEntriesRecoloursBlack) {
  ResetEditorState();
  MakeBandSheet(0x000000, 0x112233, 0x445566, 0x778899);
  Pal[0] = 0xF0F0F0;
  for (int k = 4; k < 16; k++) Pal[k] = 0x101010 * (uint32_t)(k - 3);
  Pal[4] = Pal[15] = 0x000000;
  SelectPalRow(15);
  EditLevel(chanRed, 1);
  EXPECT_EQ(0x100000u, Pal[15]);
  EXPECT_EQ(0x000000u, Pal[4]);
  EXPECT_EQ(0, CountOf(0x000000));
  EXPECT_EQ(10 * 256, CountOf(0x100000));
}

TEST(Palette, EditAfterUndoUsesTheEntrysOwnColour) {
  ResetEditorState();
  // As after an undo: entry 2 holds 0x445566 but the current colour is still an older 0x112233.
  MakeBandSheet(0xF0F0F0, 0x112233, 0x445566, 0x778899);
  curIndex = 2;
  curColour = 0x112233;
  EditLevel(chanBlue, 0);
  EXPECT_EQ(0x405000u, Pal[2]);
  EXPECT_EQ(0x405000u, curColour);
  EXPECT_EQ(0, CountOf(0x445566));
  EXPECT_EQ(256 * 5 - 30 * 5, CountOf(0x405000));
  EXPECT_EQ(20 * 256, CountOf(0x112233));

  // A refused edit puts the entry's own colour back, not the stale current colour.
  curColour = 0x112233;
  Pal[9] = 0x405060;
  EditLevel(chanBlue, 6);
  EXPECT_EQ(0x405000u, Pal[2]);
  EXPECT_EQ(0x112233u, curColour);
}

TEST(Palette, SwapExchangesColoursInThePicture) {
  ResetEditorState();
  MakeBandSheet(0xB0B0B0, 0x112233, 0x445566, 0xA0A0A0);
  SelectPalRow(3);
  std::vector<uint32_t> before = SheetCopy();
  EXPECT_EQ(1, SwapPalEntries(3, 0));
  EXPECT_EQ(0xA0A0A0u, Pal[0]);
  EXPECT_EQ(0xB0B0B0u, Pal[3]);
  EXPECT_EQ(0, curIndex);
  EXPECT_EQ(0xA0A0A0u, curColour);
  for (int i = 0; i < 65536; i++) {
    uint32_t want = before[i] == 0xA0A0A0 ? 0xB0B0B0 : before[i] == 0xB0B0B0 ? 0xA0A0A0 : before[i];
    ASSERT_EQ(want, ChrSheet[i]) << i;
  }

  // With itself: nothing changes.
  std::vector<uint32_t> after = SheetCopy();
  EXPECT_EQ(-1, SwapPalEntries(0, 0));
  EXPECT_EQ(0, curIndex);
  EXPECT_EQ(0xA0A0A0u, Pal[0]);
  EXPECT_TRUE(after == SheetCopy());

  // Two entries of one colour: only the selection moves.
  Pal[6] = Pal[1];
  SelectPalRow(1);
  EXPECT_EQ(1, SwapPalEntries(1, 6));
  EXPECT_EQ(6, curIndex);
  EXPECT_EQ(0x112233u, Pal[1]);
  EXPECT_EQ(0x112233u, Pal[6]);
  EXPECT_TRUE(after == SheetCopy());
}

TEST(Palette, PickColourLastEqualEntryWins) {
  ResetEditorState();
  MakeBandSheet(0xF0F0F0, 0x112233, 0x445566, 0x778899);
  Pal[5] = Pal[3];
  curIndex = 8;
  EXPECT_EQ(0x778899u, PickColour(200, 100));
  EXPECT_EQ(5, curIndex);
  // y counts from the top: rows 0..4 right of the bands hold entry 2's colour.
  EXPECT_EQ(0x445566u, PickColour(100, 4));
  EXPECT_EQ(2, curIndex);
  SheetPixel(50, 60) = 0x0A0B0C;
  EXPECT_EQ(0x0A0B0Cu, PickColour(50, 60));
  EXPECT_EQ(2, curIndex);
}

}  // namespace
