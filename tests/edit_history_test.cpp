// The history of the sheet and of the map without a window: every kind of step taken back and
// done again to the exact pixels, palette and map; what a step costs; the limits of steps and
// bytes with the oldest dropped first; the steps taken back dropped by a new change; the current
// colour after a palette step.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// Everything a step may change: the sheet's pixels, the palette and the map.
struct Store {
  std::vector<uint32_t> sheet, pal;
  std::vector<uint8_t> map;
  bool operator==(const Store& o) const { return sheet == o.sheet && pal == o.pal && map == o.map; }
};

Store StoreNow() { return {SheetCopy(), std::vector<uint32_t>(Pal, Pal + 16), std::vector<uint8_t>(map_data, map_data + 16384)}; }

// Distinct palette colours on an asymmetric picture, and a map of a few tiles: the editor as the
// window would have it after a start, with the history started.
void StartStore() {
  ResetEditorState();
  for (int k = 0; k < 16; k++) Pal[k] = someColours[k] & 0xF0F0F0;
  MakeSheet(0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[ColourNumber(x, y)];
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)((x / 8 + y / 8) % 3);
  viewX0 = viewY0 = 0;  // a block of two colours, parted by a slant
  KeepViewInSheet();
  curIndex = 3;
  curColour = Pal[3];
  AllocUndoBuffer();  // the history starts here
}

// A map file in a fresh folder: tile (x + y) % 7 in every cell, rows one after another.
std::string MapFile() {
  std::vector<uint8_t> bytes(16384);
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 128; x++) bytes[y * 128 + x] = (uint8_t)((x + y) % 7);
  std::string path = TempDir() + "/field.map";
  WriteBytes(path, bytes);
  return path;
}

struct StepCase {
  const char* name;
  int mapMode;
  int kind;
  std::function<void()> change;
  std::function<void()> before = [] {};  // what comes first, recorded as a step of its own
};

}  // namespace

// ---- every kind of step ------------------------------------------------------------------------

TEST(History, EveryKindOfStepIsTakenBackAndDoneAgainExactly) {
  const StepCase cases[] = {
      {"pen stroke", 0, stepPen, [] { PlotPoint(20, 40, Pal[9]); DrawLine(20, 27, 40, 44, Pal[9]); DrawLine(27, 21, 44, 47, Pal[9]); }},
      {"pen stroke, brush 3", 0, stepPen, [] { brush = 3; DrawLine(100, 140, 7, 90, Pal[1]); }},
      {"line", 0, stepLine, [] { DrawLine(3, 250, 200, 9, Pal[12]); }},
      {"filled box", 0, stepBox, [] { DrawBox(30, 70, 90, 60, Pal[5], 1); }},
      {"outline box", 0, stepBox, [] { DrawBox(0, 255, 0, 255, Pal[6], 0); }},
      {"fill", 0, stepFill, [] { ClearVisitMap(); FillSheet(10, 2, Pal[14], viewX0, viewX1, viewY0, viewY1); }},
      {"paste", 0, stepPaste, [] { CopyBlock(32, 48, 64, 80); SaveUndo(); PasteBlock(viewX0, viewX1, viewY0, viewY1); }},
      {"shift", 0, stepShift, [] { ShiftBlock(shiftDown, viewX0, viewX1, viewY0, viewY1); }},
      {"mirror", 0, stepMirror, [] { MirrorBlock(mirrorLeftRight, viewX0, viewX1, viewY0, viewY1); }},
      {"palette level", 0, stepPalette, [] { EditLevel(chanGreen, 11); }},
      {"palette exchange", 0, stepPalSwap, [] { SwapPalEntries(curIndex, 10); }},
      {"load of a sheet", 0, stepLoad,
       [] {
         std::vector<uint8_t> bmp = MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x * 3 + y) / 40 % 16); },
                                            std::vector<uint32_t>(someColours, someColours + 16));
         ASSERT_EQ(LoadBitmapBytes(bmp.data(), bmp.size(), 1).result, 1);
       }},
      {"UNDO button in sheet mode", 0, stepUndoButton, [] { RestoreUndo(); },
       [] { SaveUndo(); DrawLine(0, 255, 0, 255, Pal[2]); RecordStep(stepLine); }},
      {"map pen", 1, stepPen, [] { curTile = 9; PlotPoint(4, 5, 0); DrawLine(4, 30, 5, 12, 0); }},
      {"map pen with edge tiles", 1, stepPen, [] { curTile = 40; brush = 1; DrawLine(60, 70, 60, 64, 0); }},
      {"map line", 1, stepLine, [] { curTile = 17; DrawLine(127, 0, 0, 127, 0); }},
      {"map box", 1, stepBox, [] { curTile = 200; DrawBox(10, 50, 20, 100, 0, 1); }},
      {"map fill", 1, stepFill, [] { curTile = 33; ClearVisitMap(); FillMap(0, 0); }},
      {"load of a map", 1, stepLoad, [] { ASSERT_EQ(ReadMapFile(MapFile().c_str()).result, 1); }},
      {"UNDO button in map mode", 1, stepUndoButton, [] { RestoreUndo(); },
       [] { SaveUndo(); curTile = 3; DrawBox(0, 127, 0, 127, 0, 1); RecordStep(stepBox); }},
      {"paste in map mode", 1, stepPaste, [] { CopyBlock(16, 32, 0, 16); PasteBlock(0, 16, 16, 32); }},
      {"restored copies", 0, stepRestore,
       [] {
         DrawLine(9, 90, 0, 5, Pal[4]);
         Pal[4] = 0x102030;
         MapCell(100, 100) = 99;
       }},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartStore();
    mapMode = c.mapMode;
    c.before();
    Store before = StoreNow();
    c.change();
    Store after = StoreNow();
    ASSERT_FALSE(after == before) << "the change changed nothing";
    ASSERT_EQ(RecordStep(c.kind), 1);
    // A step of the sheet in map mode (the paste) belongs to the sheet's history.
    int h = c.kind == stepPaste ? historySheet : c.mapMode ? historyMap : historySheet;
    bool both = c.kind == stepRestore;
    EXPECT_EQ(UndoStepKind(h), c.kind);
    EXPECT_EQ(RedoStepKind(h), stepNone);
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      ASSERT_EQ(UndoStep(h), 1);
      if (both) {
        ASSERT_EQ(UndoStep(historyMap), 1);
      }
      EXPECT_TRUE(StoreNow() == before);
      EXPECT_EQ(RedoStepKind(h), c.kind);
      ASSERT_EQ(RedoStep(h), 1);
      if (both) {
        ASSERT_EQ(RedoStep(historyMap), 1);
      }
      EXPECT_TRUE(StoreNow() == after);
      EXPECT_EQ(RedoStep(h), 0) << "nothing more to do again";
    }
    // The recorded state follows: nothing is left to record.
    EXPECT_EQ(RecordStep(stepPen), 0);
  }
}

TEST(History, AStepAfterAStepTakesBackOnlyItself) {
  StartStore();
  std::vector<Store> states = {StoreNow()};
  const int kinds[] = {stepPen, stepMirror, stepPalSwap, stepShift, stepPalette};
  DrawLine(30, 40, 40, 44, Pal[9]);
  ASSERT_EQ(RecordStep(stepPen), 1);
  states.push_back(StoreNow());
  MirrorBlock(mirrorTopBottom, viewX0, viewX1, viewY0, viewY1);
  ASSERT_EQ(RecordStep(stepMirror), 1);
  states.push_back(StoreNow());
  SwapPalEntries(curIndex, 0);
  ASSERT_EQ(RecordStep(stepPalSwap), 1);
  states.push_back(StoreNow());
  ShiftBlock(shiftRight, viewX0, viewX1, viewY0, viewY1);
  ASSERT_EQ(RecordStep(stepShift), 1);
  states.push_back(StoreNow());
  EditLevel(chanBlue, 1);
  ASSERT_EQ(RecordStep(stepPalette), 1);
  states.push_back(StoreNow());
  for (int i = 5; i > 0; i--) {
    EXPECT_EQ(UndoStepKind(historySheet), kinds[i - 1]) << i;
    ASSERT_EQ(UndoStep(historySheet), 1);
    EXPECT_TRUE(StoreNow() == states[i - 1]) << i;
  }
  EXPECT_EQ(UndoStep(historySheet), 0);
  EXPECT_EQ(UndoStepKind(historySheet), stepNone);
  for (int i = 1; i <= 5; i++) {
    ASSERT_EQ(RedoStep(historySheet), 1);
    EXPECT_TRUE(StoreNow() == states[i]) << i;
  }
  EXPECT_EQ(historyCount[historyMap], 0) << "the map did not change";
}

TEST(History, SheetAndMapStepsAreTakenBackApart) {
  StartStore();
  Store start = StoreNow();
  DrawLine(0, 10, 0, 10, Pal[7]);
  RecordStep(stepLine);
  Store sheetDrawn = StoreNow();
  mapMode = 1;
  curTile = 50;
  DrawLine(0, 10, 0, 10, 0);
  RecordStep(stepLine);
  ASSERT_EQ(UndoStep(historySheet), 1);
  Store mapOnly = StoreNow();
  EXPECT_EQ(mapOnly.sheet, start.sheet);
  EXPECT_NE(mapOnly.map, start.map);
  ASSERT_EQ(UndoStep(historyMap), 1);
  EXPECT_TRUE(StoreNow() == start);
  ASSERT_EQ(RedoStep(historySheet), 1);
  EXPECT_TRUE(StoreNow() == sheetDrawn);
}

TEST(History, NothingChangedIsNoStep) {
  StartStore();
  EXPECT_EQ(historyBytes, 0u) << "nothing held at the start";
  EXPECT_EQ(RecordStep(stepPen), 0);
  ShiftBlock(shiftLeft, 0, 0, 0, 0);  // an empty block: nothing moves
  EXPECT_EQ(RecordStep(stepShift), 0);
  ClearVisitMap();
  FillSheet(20, 40, SheetPixel(20, 40), viewX0, viewX1, viewY0, viewY1);
  EXPECT_EQ(RecordStep(stepFill), 0);
  EXPECT_EQ(historyCount[historySheet] + historyCount[historyMap], 0);
  EXPECT_EQ(historyBytes, 0u);
  // Before the history starts nothing is recorded.
  ResetEditorState();
  MakeSheet(0);
  SheetPixel(1, 1) = 5;
  EXPECT_EQ(RecordStep(stepPen), 0);
  EXPECT_EQ(UndoStep(historySheet), 0);
}

TEST(History, ANewChangeDropsTheStepsTakenBack) {
  StartStore();
  for (int i = 0; i < 3; i++) {
    PlotPoint(i, 0, Pal[8]);
    RecordStep(stepPen);
  }
  UndoStep(historySheet);
  UndoStep(historySheet);
  ASSERT_EQ(RedoStepKind(historySheet), stepPen);
  DrawBox(50, 60, 50, 60, Pal[8], 1);
  RecordStep(stepBox);
  EXPECT_EQ(RedoStepKind(historySheet), stepNone);
  EXPECT_EQ(RedoStep(historySheet), 0);
  EXPECT_EQ(historyCount[historySheet], 2);
  EXPECT_EQ(UndoStepKind(historySheet), stepBox);
  UndoStep(historySheet);
  EXPECT_EQ(UndoStepKind(historySheet), stepPen);
  UndoStep(historySheet);
  EXPECT_EQ(SheetPixel(0, 0), Pal[ColourNumber(0, 0)]);
}

// ---- what a step costs --------------------------------------------------------------------------

TEST(History, AStepHoldsOnlyWhatChanged) {
  const int header = (int)sizeof(HistoryStep);
  struct Case {
    const char* name;
    int mapMode;
    std::function<void()> change;
    int atMost;  // bytes of the step
  } cases[] = {
      {"one pixel", 0, [] { PlotPoint(20, 40, Pal[9]); }, header + 8 + 4},
      {"one map cell", 1, [] { curTile = 9; PlotPoint(20, 40, 0); }, header + 8 + 4},
      // A diagonal crosses 256 rows of the stored sheet: a run of one pixel each.
      {"diagonal line", 0, [] { DrawLine(0, 255, 0, 255, Pal[11]); }, header + 256 * 12},
      // Two rows of 32 and two pixels on each of the 30 rows between.
      {"outline box", 0, [] { DrawBox(100, 131, 100, 131, Pal[11], 0); }, header + 2 * (8 + 128) + 30 * 2 * 12},
      {"palette level", 0, [] { Pal[13] = 0x102030; }, header + 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartStore();
    mapMode = c.mapMode;
    if (c.mapMode)
      for (int x = 0; x < 128; x++)
        for (int y = 0; y < 128; y++) MapCell(x, y) = 0;
    if (c.mapMode) StartHistory();
    c.change();
    ASSERT_EQ(RecordStep(stepPen), 1);
    EXPECT_LE(historyBytes, (size_t)c.atMost);
    EXPECT_GT(historyBytes, 0u);
  }
  // A whole new sheet costs a sheet and its palette, not more.
  StartStore();
  for (int i = 0; i < 65536; i++) ChrSheet[i] = ~ChrSheet[i] & 0xFFFFFF;
  Pal[0] = 0x123456;
  RecordStep(stepLoad);
  EXPECT_LE(historyBytes, (size_t)header + 64 + 8 + 4 * 65536);
}

// ---- limits -------------------------------------------------------------------------------------

TEST(History, KeepsAtLeastAThousandStepsAndDropsTheOldestBeyondItsRoom) {
  StartStore();
  Store start = StoreNow();
  const int steps = historyStepRoom + 25;
  std::vector<uint32_t> atStep;  // pixel (0, 0) after step i
  for (int i = 0; i < steps; i++) {
    SheetPixel(i % 256, i / 256) = Pal[i % 16] == SheetPixel(i % 256, i / 256) ? Pal[(i + 1) % 16] : Pal[i % 16];
    ASSERT_EQ(RecordStep(stepPen), 1);
    if (i == 1099) {
      // The first 1100 are all there: back to the start and forward again.
      for (int k = 0; k < 1100; k++) ASSERT_EQ(UndoStep(historySheet), 1) << k;
      EXPECT_TRUE(StoreNow() == start);
      EXPECT_EQ(UndoStep(historySheet), 0);
      for (int k = 0; k < 1100; k++) ASSERT_EQ(RedoStep(historySheet), 1) << k;
    }
  }
  EXPECT_EQ(historyCount[historySheet], historyStepRoom);
  EXPECT_GE(historyStepRoom, 1000);
  int undone = 0;
  while (UndoStep(historySheet)) undone++;
  EXPECT_EQ(undone, historyStepRoom);
  // The 25 oldest went: their pixels stay as they made them.
  for (int i = 0; i < steps; i++) {
    bool kept = i < 25;
    uint32_t startPixel = PixelOfCopy(start.sheet, i % 256, i / 256);
    EXPECT_EQ(SheetPixel(i % 256, i / 256) != startPixel, kept) << i;
  }
}

TEST(History, StaysWithinItsBytesDroppingTheOldestOfEitherHistory) {
  StartStore();
  // Three map steps first: the oldest of all.
  mapMode = 1;
  for (int i = 0; i < 3; i++) {
    MapCell(i, 0) = 200;
    RecordStep(stepPen);
  }
  mapMode = 0;
  // Whole-sheet steps of a quarter MiB each, more than the budget holds.
  const size_t stepBytes = sizeof(HistoryStep) + 8 + 4 * 65536;
  const int steps = (int)(historyByteBudget / stepBytes) + 20;
  for (int i = 0; i < steps; i++) {
    for (int p = 0; p < 65536; p++) ChrSheet[p] ^= 0x101010;
    ASSERT_EQ(RecordStep(stepLoad), 1);
    ASSERT_LE(historyBytes, historyByteBudget) << i;
  }
  EXPECT_EQ(historyCount[historyMap], 0) << "the map's older steps went first";
  EXPECT_EQ(historyCount[historySheet], (int)(historyByteBudget / stepBytes));
  EXPECT_EQ(UndoStepKind(historySheet), stepLoad);
  // A new small step still fits after the oldest sheet step goes.
  mapMode = 1;
  MapCell(9, 9) = 1;
  ASSERT_EQ(RecordStep(stepPen), 1);
  EXPECT_LE(historyBytes, historyByteBudget);
  EXPECT_EQ(historyCount[historyMap], 1);
}

TEST(History, AllTakenBackStepsOfTheOtherHistoryGoTogetherWhenTheyAreTheOldest) {
  StartStore();
  mapMode = 1;
  for (int i = 0; i < 2; i++) {
    MapCell(i, 0) = 200;
    RecordStep(stepPen);
  }
  UndoStep(historyMap);
  UndoStep(historyMap);
  Store mapBack = StoreNow();
  mapMode = 0;
  const size_t stepBytes = sizeof(HistoryStep) + 8 + 4 * 65536;
  const int steps = (int)(historyByteBudget / stepBytes) + 1;
  for (int i = 0; i < steps; i++) {
    for (int p = 0; p < 65536; p++) ChrSheet[p] ^= 0x101010;
    RecordStep(stepLoad);
  }
  EXPECT_EQ(historyCount[historyMap], 0);
  EXPECT_EQ(RedoStep(historyMap), 0) << "no step is done again without the ones before it";
  EXPECT_EQ(StoreNow().map, mapBack.map);
}

// ---- the current colour after a palette step ----------------------------------------------------

TEST(History, TheCurrentColourFollowsThePaletteBackAndForth) {
  struct Case {
    const char* name;
    std::function<void()> change;
    int indexBack;         // curIndex after taking the step back
    uint32_t colourBack;   // its colour then (0: Pal[indexBack])
    int indexAgain;
  } cases[] = {
      // The exchange moved the selection with the colour; it moves back with it.
      {"exchange", [] { SwapPalEntries(3, 10); }, 3, 0, 10},
      // The level edit changed the selected entry; the colour follows the entry.
      {"level", [] { EditLevel(chanRed, 1); }, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartStore();
    uint32_t selected = curColour;
    c.change();
    RecordStep(stepPalette);
    uint32_t changed = curColour;
    UndoStep(historySheet);
    EXPECT_EQ(curIndex, c.indexBack);
    EXPECT_EQ(curColour, Pal[curIndex]);
    EXPECT_EQ(curColour, selected);
    RedoStep(historySheet);
    EXPECT_EQ(curIndex, c.indexAgain);
    EXPECT_EQ(curColour, Pal[curIndex]);
    EXPECT_EQ(curColour, changed);
  }
}

// The kept state (what the session compares with for the unsaved mark) stays what it was when it
// was kept, whatever moves the recorded state it starts out sharing: a step, a step taken back or
// done again, a new start, a sheet read; and it is the store as it was when kept even when that
// was not the recorded state.
TEST(History, TheKeptStateStaysAsKeptWhileTheRecordedStateMovesOn) {
  auto paint = [] { SheetPixel(5, 7) = Pal[9]; Pal[2] ^= 0x100000; };
  auto place = [] { MapCell(3, 4) = 6; };
  struct Case {
    const char* name;
    std::function<void()> beforeKeep;  // what the store goes through before it is kept
    std::function<void()> afterKeep;   // and after
  } cases[] = {
      {"nothing moves", [] {}, [] {}},
      {"a step", [] {}, [&] { paint(); place(); RecordStep(stepPen); }},
      {"a change not yet a step", [] {}, [&] { paint(); place(); }},
      {"a step taken back", [&] { paint(); place(); RecordStep(stepPen); },
       [] { UndoStep(historySheet); UndoStep(historyMap); }},
      {"a step taken back and done again", [] {},
       [&] { paint(); place(); RecordStep(stepPen); UndoStep(historySheet); RedoStep(historySheet); UndoStep(historyMap); RedoStep(historyMap); }},
      {"a new start of the history", [] {}, [&] { paint(); place(); StartHistory(); }},
      {"kept while the change was not yet a step", [&] { paint(); place(); }, [] { RecordStep(stepPen); UndoStep(historySheet); }},
      {"a history reset", [] {}, [&] { paint(); place(); FreeHistory(); StartHistory(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartStore();
    c.beforeKeep();
    Store kept = StoreNow();
    KeepSheetState();
    KeepMapState();
    c.afterKeep();
    Store seen = {std::vector<uint32_t>(KeptSheetPixels(), KeptSheetPixels() + 65536),
                  std::vector<uint32_t>(KeptPalette(), KeptPalette() + 16),
                  std::vector<uint8_t>(KeptMapCells(), KeptMapCells() + 16384)};
    EXPECT_TRUE(seen == kept);
  }
  // At the start the kept state is the recorded one itself: no copy of its own is made.
  StartStore();
  KeepSheetState();
  KeepMapState();
  EXPECT_EQ(KeptSheetPixels(), recordedSheet);
  EXPECT_EQ(KeptMapCells(), recordedMap);
}
