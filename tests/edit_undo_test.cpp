// Copy and paste through the program's clipboard with the trimming to the smaller block, and the
// one-level undo with its separate sheet and map snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

void MakeDistinctSheet() {
  MakeSheet(0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = 0x200000u | (uint32_t)(x << 8) | (uint32_t)y;
}

std::vector<uint32_t> PalCopy() { return std::vector<uint32_t>(Pal, Pal + 16); }
std::vector<uint8_t> MapCopy() { return std::vector<uint8_t>(map_data, map_data + 16384); }

// Copy the block of side copySide at (cx, cy), paste at the block of side pasteSide at (px, py):
// the top-left min(copySide, pasteSide) square of the target becomes the copied pixels.
TEST(ClipCopyPaste, TrimsToTheSmallerBlock) {
  struct Case { int copySide, cx, cy, pasteSide, px, py; };
  const Case cases[] = {
      {16, 0, 0, 16, 64, 32},
      {16, 8, 24, 32, 96, 64},    // the view is larger: only its top-left 16 x 16 change
      {32, 40, 16, 16, 200, 8},   // the view is smaller: it gets the block's top-left 16 x 16
      {128, 0, 128, 8, 248, 0},
      {8, 248, 248, 128, 128, 128},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeDistinctSheet();
    std::vector<uint32_t> before = SheetCopy();
    CopyBlock(c.cx, c.cx + c.copySide, c.cy, c.cy + c.copySide);
    EXPECT_EQ(clipWidth, c.copySide);
    PasteBlock(c.px, c.px + c.pasteSide, c.py, c.py + c.pasteSide);
    int side = c.copySide < c.pasteSide ? c.copySide : c.pasteSide;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        bool target = x >= c.px && x < c.px + side && y >= c.py && y < c.py + side;
        uint32_t expected =
            target ? PixelOfCopy(before, c.cx + x - c.px, c.cy + y - c.py) : PixelOfCopy(before, x, y);
        ASSERT_EQ(SheetPixel(x, y), expected) << "case copy " << c.copySide << " at " << x << "," << y;
      }
  }
}

TEST(ClipCopyPaste, PasteBeforeAnyCopyChangesNothing) {
  ResetEditorState();
  MakeDistinctSheet();
  std::vector<uint32_t> before = SheetCopy();
  PasteBlock(0, 16, 0, 16);
  EXPECT_EQ(SheetCopy(), before);
}

TEST(ClipCopyPaste, PasteWorksInMapModeOnTheSheet) {
  ResetEditorState();
  MakeDistinctSheet();
  mapMode = 1;
  std::vector<uint32_t> before = SheetCopy();
  CopyBlock(16, 32, 0, 16);     // tile 16
  PasteBlock(0, 16, 16, 32);    // onto tile 1
  for (int y = 16; y < 32; y++)
    for (int x = 0; x < 16; x++) ASSERT_EQ(SheetPixel(x, y), PixelOfCopy(before, x + 16, y - 16));
}

TEST(UndoSheet, RestoresPixelsAndPaletteEveryTime) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocUndoBuffer();
  std::vector<uint32_t> sheetBefore = SheetCopy();
  std::vector<uint32_t> palBefore = PalCopy();
  SaveUndo();
  DrawLine(3, 90, 7, 60, 0xF00000);
  Pal[4] = 0x102030;
  for (int round = 0; round < 2; round++) {
    RestoreUndo();
    EXPECT_EQ(SheetCopy(), sheetBefore) << round;
    EXPECT_EQ(PalCopy(), palBefore) << round;
  }
}

TEST(UndoSheet, LeavesTheCurrentColourAndIndex) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocUndoBuffer();
  SaveUndo();
  // A palette exchange after the snapshot: the undo takes it back, the selection stays.
  uint32_t t = Pal[2];
  Pal[2] = Pal[9];
  Pal[9] = t;
  curIndex = 9;
  curColour = Pal[9];
  RestoreUndo();
  EXPECT_EQ(Pal[2], 0xF0C090u);
  EXPECT_EQ(Pal[9], 0x000070u);
  EXPECT_EQ(curIndex, 9);
  EXPECT_EQ(curColour, 0xF0C090u);
}

TEST(UndoSnapshots, SheetAndMapAreIndependent) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocUndoBuffer();
  std::vector<uint32_t> sheetAtSnapshot = SheetCopy();
  SaveUndo();                                  // sheet snapshot
  mapMode = 1;
  MapCell(5, 6) = 9;
  std::vector<uint8_t> mapAtSnapshot = MapCopy();
  SaveUndo();                                  // map snapshot; the sheet snapshot stays
  MapCell(5, 6) = 40;
  MapCell(127, 0) = 3;
  SheetPixel(1, 2) = 0xF00000;                 // a flip in map mode changes the sheet
  RestoreUndo();
  EXPECT_EQ(MapCopy(), mapAtSnapshot);
  EXPECT_EQ(SheetPixel(1, 2), 0xF00000u);      // the map undo leaves the sheet
  mapMode = 0;
  MapCell(0, 0) = 77;
  RestoreUndo();
  EXPECT_EQ(SheetCopy(), sheetAtSnapshot);
  EXPECT_EQ(MapCell(0, 0), 77);                // the sheet undo leaves the map
}

TEST(UndoSnapshots, UndoBeforeAnySnapshotDoesNothing) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocUndoBuffer();
  MapCell(3, 3) = 12;
  std::vector<uint32_t> sheetBefore = SheetCopy();
  std::vector<uint32_t> palBefore = PalCopy();
  RestoreUndo();
  EXPECT_EQ(SheetCopy(), sheetBefore);
  EXPECT_EQ(PalCopy(), palBefore);
  mapMode = 1;
  SaveUndo();                                   // a map snapshot does not make a sheet one
  mapMode = 0;
  RestoreUndo();
  EXPECT_EQ(SheetCopy(), sheetBefore);
  // And the other way round: a sheet snapshot does not make a map one.
  ResetEditorState();
  MakeDistinctSheet();
  AllocUndoBuffer();
  SaveUndo();
  mapMode = 1;
  MapCell(3, 3) = 12;
  RestoreUndo();
  EXPECT_EQ(MapCell(3, 3), 12);
}

}  // namespace
