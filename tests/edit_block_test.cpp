// Block shift and mirror on the view block: where each pixel goes, that repeated operations
// come back to the start, and that nothing outside the block moves.
#include <gtest/gtest.h>

#include <vector>

#include "edit/edit.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// Every pixel different, so any misplaced pixel shows.
void MakeDistinctSheet() {
  // Both coordinates fit in a byte, so a pixel's value tells where it came from: (32, 48) holds
  // 0x803020.
  MakeSheet(0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = 0x800000u | (uint32_t)(y << 8) | (uint32_t)x;
}

// The marked pixel is the top left corner of the block, x 32 to 47 and y 48 to 63, so left and up
// wrap at once, to x = 47 and y = 63, while right and down take a plain step.
TEST(ShiftBlock, SinglePixelExample) {
  struct Case { std::vector<int> dirs; int x, y; };
  const Case cases[] = {
      {{shiftLeft}, 47, 48},
      {{shiftUp}, 32, 63},
      {{shiftLeft, shiftRight}, 32, 48},
      {{shiftDown}, 32, 49},
      {{shiftRight}, 33, 48},
      {{shiftUp, shiftLeft}, 47, 63},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(0x101010);
    SheetPixel(32, 48) = 0xF00000;
    for (int d : c.dirs) ShiftBlock(d, 32, 48, 48, 64);
    // The whole sheet is scanned, so a copy left at the old place or a write outside the block
    // fails too.
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
        ASSERT_EQ(SheetPixel(x, y), (x == c.x && y == c.y) ? 0xF00000u : 0x101010u) << x << "," << y;
  }
}

// One shift: pixel (x, y) of the block takes the pixel one step against the direction, wrapping.
TEST(ShiftBlock, EveryPixelMovesOneStepAndWraps) {
  // dx and dy point to where a pixel's new value comes from, the opposite of the movement: a left
  // shift reads the right neighbour.
  struct Case { int dir, dx, dy; };
  const Case cases[] = {{shiftLeft, 1, 0}, {shiftRight, -1, 0}, {shiftUp, 0, 1}, {shiftDown, 0, -1}};
  const int x0 = 24, y0 = 40, s = 8;
  for (const Case& c : cases) {
    ResetEditorState();
    MakeDistinctSheet();
    std::vector<uint32_t> before = SheetCopy();
    ShiftBlock(c.dir, x0, x0 + s, y0, y0 + s);
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        bool inBlock = x >= x0 && x < x0 + s && y >= y0 && y < y0 + s;
        // Adding s keeps the left side of % from going negative. For a right shift at x = 24 it
        // gives 24 + (0 - 1 + 8) % 8 = 31, the far column; without it the result would be 23,
        // outside the block.
        int fx = inBlock ? x0 + (x - x0 + c.dx + s) % s : x;
        int fy = inBlock ? y0 + (y - y0 + c.dy + s) % s : y;
        ASSERT_EQ(SheetPixel(x, y), PixelOfCopy(before, fx, fy)) << "dir " << c.dir << " at " << x << "," << y;
      }
  }
}

TEST(ShiftBlock, SideManyShiftsRestoreTheBlock) {
  // Each row is left, top and side. The first two lie in opposite corners of the sheet, where a
  // step past the block would also leave the sheet.
  const int views[][3] = {{0, 0, 8}, {248, 248, 8}, {32, 48, 16}, {128, 128, 128}, {96, 64, 64}};
  for (auto& v : views)
    for (int dir = 0; dir < 4; dir++) {
      ResetEditorState();
      MakeDistinctSheet();
      std::vector<uint32_t> before = SheetCopy();
      // After as many shifts as the side is long, each pixel has gone once round its row or
      // column. A shift that did nothing would pass here as well; the one step test above rules
      // that out.
      for (int i = 0; i < v[2]; i++) ShiftBlock(dir, v[0], v[0] + v[2], v[1], v[1] + v[2]);
      EXPECT_EQ(SheetCopy(), before) << "side " << v[2] << " dir " << dir;
    }
}

// All calls work on one sheet that is compared once at the end, so a failure does not tell which
// call changed it.
TEST(ShiftBlock, OtherDirectionsAndUnfitBlocksChangeNothing) {
  ResetEditorState();
  MakeDistinctSheet();
  std::vector<uint32_t> before = SheetCopy();
  ShiftBlock(4, 0, 16, 0, 16);
  ShiftBlock(-1, 0, 16, 0, 16);
  ShiftBlock(shiftLeft, 0, 256, 0, 256);   // wider than a view
  ShiftBlock(shiftUp, 248, 264, 0, 16);    // reaches past the sheet
  MirrorBlock(2, 0, 16, 0, 16);
  MirrorBlock(mirrorLeftRight, 0, 256, 0, 256);
  EXPECT_EQ(SheetCopy(), before);
}

TEST(MirrorBlock, FlipsMapPixelsAcrossTheBlock) {
  struct Case { int mode; bool flipX, flipY; };
  const Case cases[] = {{mirrorTopBottom, false, true}, {mirrorLeftRight, true, false}};
  const int x0 = 16, y0 = 8, s = 16;
  for (const Case& c : cases) {
    ResetEditorState();
    MakeDistinctSheet();
    std::vector<uint32_t> before = SheetCopy();
    MirrorBlock(c.mode, x0, x0 + s, y0, y0 + s);
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        bool inBlock = x >= x0 && x < x0 + s && y >= y0 && y < y0 + s;
        // The two edges add up to 2 * x0 + s - 1, here 47, so x = 16 reads from 31 and x = 31 from
        // 16. For y the sum is 31, pairing 8 with 23.
        int fx = inBlock && c.flipX ? 2 * x0 + s - 1 - x : x;
        int fy = inBlock && c.flipY ? 2 * y0 + s - 1 - y : y;
        ASSERT_EQ(SheetPixel(x, y), PixelOfCopy(before, fx, fy)) << "mode " << c.mode << " at " << x << "," << y;
      }
  }
}

TEST(MirrorBlock, TwoFlipsRestoreAndBothMakeAHalfTurn) {
  ResetEditorState();
  MakeDistinctSheet();
  std::vector<uint32_t> before = SheetCopy();
  for (int mode = 0; mode < 2; mode++) {
    // The same mirror twice must cancel out, which also leaves the sheet equal to before for the
    // next mode and for the half turn below.
    MirrorBlock(mode, 128, 256, 0, 128);
    MirrorBlock(mode, 128, 256, 0, 128);
    EXPECT_EQ(SheetCopy(), before) << "mode " << mode;
  }
  MirrorBlock(mirrorTopBottom, 64, 96, 32, 64);
  MirrorBlock(mirrorLeftRight, 64, 96, 32, 64);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      bool inBlock = x >= 64 && x < 96 && y >= 32 && y < 64;
      // Both coordinates are reversed within the block, so (64, 32) takes the pixel from (95, 63).
      // Pixels outside must still hold their own values.
      int fx = inBlock ? 64 + 95 - x : x, fy = inBlock ? 32 + 63 - y : y;
      ASSERT_EQ(SheetPixel(x, y), PixelOfCopy(before, fx, fy)) << x << "," << y;
    }
}

}  // namespace
