// The history through the real window on the headless backend: every kind of step taken back
// with Ctrl+Z and done again with Ctrl+Y in both modes, to the exact pixels, palette and map, with
// its name; the UNDO button as it always was, its restore a step of its own; the unsaved mark
// through undo and redo; a key during a drag; and the hex panel holding the text of the view
// block or the map window after every change of what it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/session.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

// Client position of magnifier cell (x, y) at zoom 16 with the view at (0, 0); in map mode at
// mapZoom 16 the same position is map cell (x, y).
int CellX(int x) { return 10 + 16 * x + 8; }
int CellY(int y) { return 20 + 16 * y + 8; }

std::string Title() { return HeadlessTextOf(HeadlessMainWindow()); }

struct Store {
  std::vector<uint32_t> sheet, pal;
  std::vector<uint8_t> map;
  bool operator==(const Store& o) const { return sheet == o.sheet && pal == o.pal && map == o.map; }
};

Store StoreNow() { return {SheetFromTop(), std::vector<uint32_t>(Pal, Pal + 16), std::vector<uint8_t>(map_data, map_data + 16384)}; }

// A palette colour that sheet pixel (x, y) does not have, as the current colour.
void InkOtherThan(int x, int y) {
  for (int k = 15; k >= 0; k--)
    if (Pal[k] != SheetPixel(x, y)) curColour = Pal[k];
}

void Gesture(int tool_, int x0, int y0, int x1, int y1) {
  tool = tool_;
  HeadlessLeftDown(CellX(x0), CellY(y0));
  HeadlessMouseMove(CellX(x1), CellY(y1));
  HeadlessLeftUp(CellX(x1), CellY(y1));
}

// The start-up sheet's top-left blocks are one colour: the view block at (0, 0) gets a pattern of
// palette entries that no shift or mirror leaves as it was, and the history starts from it.
void PatternTheViewBlock() {
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) SheetPixel(x, y) = Pal[(x * 3 + y * 5 + (x > y ? 7 : 0)) % 16];
  StartHistory();
}

// The text the panel must hold: the view block's in sheet mode, the map window's in map mode.
std::string ViewTextNow() { return mapMode ? MapHexNow() : SheetHexNow(); }

// A 4-bit sheet file and a map file in a fresh folder.
std::string SheetFile() {
  std::string path = TempDir() + "/other.bmp";
  WriteBytes(path, MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 8 + y / 16) % 16); },
                           std::vector<uint32_t>(someColours, someColours + 16)));
  return path;
}

// A hex list palette of three colours, none of them the start-up palette's first three.
std::string PaletteFile() {
  std::string path = TempDir() + "/dawn.hex";
  WriteBytes(path, {'1', '2', '3', '4', '5', '6', '\n', 'f', 'e', 'd', 'c', 'b', 'a', '\n', '0', '8', '8', '0', '0', '8', '\n'});
  return path;
}

std::string MapFile() {
  std::vector<uint8_t> bytes(16384);
  for (int i = 0; i < 16384; i++) bytes[i] = (uint8_t)(i % 11);
  std::string path = TempDir() + "/field.map";
  WriteBytes(path, bytes);
  return path;
}

}  // namespace

// ---- every kind of step with Ctrl+Z and Ctrl+Y --------------------------------------------------

TEST(WindowHistory, EveryKindOfStepTakenBackAndDoneAgainWithItsName) {
  struct Case {
    const char* what;
    int mapMode;
    std::function<void()> setup, change;
    const char* name;
    bool sheetStepInMapMode;  // a change of the sheet in map mode: taken back in sheet mode
  } cases[] = {
      {"pen", 0, [] { InkOtherThan(2, 2); }, [] { Gesture(toolPen, 2, 2, 9, 5); }, "ペン", false},
      {"line", 0, [] { InkOtherThan(1, 1); }, [] { Gesture(toolLine, 1, 1, 12, 7); }, "直線", false},
      {"filled box", 0, [] { InkOtherThan(3, 3); }, [] { Gesture(toolFilledBox, 3, 3, 8, 14); }, "矩形", false},
      {"outline box", 0, [] { InkOtherThan(0, 0); }, [] { Gesture(toolBoxOutline, 0, 0, 15, 15); }, "矩形", false},
      {"fill", 0, [] { InkOtherThan(6, 6); }, [] { Gesture(toolFill, 6, 6, 6, 6); }, "塗りつぶし", false},
      {"paste", 0, [] { HeadlessCtrlKey('C'); HeadlessLeftDown(276 + 100, 20 + 70); },
       [] { HeadlessCtrlKey('V'); }, "貼り付け", false},
      {"shift key", 0, [] {}, [] { HeadlessKey(37); }, "シフト", false},
      {"shift button", 0, [] {}, [] { HeadlessClick(idDown); }, "シフト", false},
      {"mirror top to bottom", 0, [] {}, [] { HeadlessClick(idFlipTopBottom); }, "反転", false},
      {"mirror left to right", 0, [] {}, [] { HeadlessClick(idFlipLeftRight); }, "反転", false},
      {"level", 0, [] {}, [] { HeadlessLeftDown(336 + 16 * (int)((Pal[curIndex] >> 20 & 0xF) ^ 1) + 8, 305); },
       "パレット", false},
      {"exchange", 0, [] {}, [] { HeadlessClick(idPalSwap0 + (curIndex == 6 ? 7 : 6)); }, "パレット交換", false},
      {"load", 0, [] { HeadlessQueueDialogAnswer(SheetFile()); }, [] { HeadlessQueueQuestionChoice(1); HeadlessClick(idLoad); }, "読み込み", false},
      {"drop", 0, [] {}, [] { HeadlessQueueQuestionChoice(1); HeadlessDrop({SheetFile()}); }, "読み込み", false},
      {"palette file", 0, [] { HeadlessQueueDialogAnswer(PaletteFile()); },
       [] { HeadlessChooseMenuItem(idPaletteRead); }, "パレットの読み込み", false},
      {"palette file in map mode", 1, [] { HeadlessQueueDialogAnswer(PaletteFile()); },
       [] { HeadlessChooseMenuItem(idPaletteRead); }, "パレットの読み込み", true},
      {"UNDO button", 0, [] { InkOtherThan(4, 4); Gesture(toolLine, 4, 4, 14, 9); }, [] { HeadlessClick(idUndo); }, "UNDO",
       false},
      {"map pen", 1, [] { curTile = 21; }, [] { Gesture(toolPen, 1, 1, 9, 4); }, "ペン", false},
      {"map line", 1, [] { curTile = 22; }, [] { Gesture(toolLine, 0, 0, 15, 6); }, "直線", false},
      {"map box", 1, [] { curTile = 23; brush = 1; }, [] { Gesture(toolFilledBox, 2, 2, 7, 9); }, "矩形", false},
      {"map fill", 1, [] { curTile = 24; }, [] { Gesture(toolFill, 5, 5, 5, 5); }, "塗りつぶし", false},
      {"map load", 1, [] { HeadlessQueueDialogAnswer(MapFile()); }, [] { HeadlessQueueQuestionChoice(1); HeadlessClick(idLoad); }, "読み込み", false},
      {"map UNDO button", 1, [] { curTile = 25; Gesture(toolLine, 0, 3, 12, 3); }, [] { HeadlessClick(idUndo); }, "UNDO", false},
      {"paste in map mode", 1, [] { HeadlessClick(idCopy); HeadlessLeftDown(276 + 100, 20 + 70); },
       [] { HeadlessClick(idPaste); }, "貼り付け", true},
      {"mirror in map mode", 1, [] {}, [] { HeadlessClick(idFlipLeftRight); }, "反転", true},
      {"exchange in map mode", 1, [] {}, [] { HeadlessClick(idPalSwap0 + (curIndex == 6 ? 7 : 6)); }, "パレット交換", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWindow();
    PatternTheViewBlock();
    if (c.mapMode) HeadlessKey('M');
    Dispatch();
    c.setup();
    Dispatch();
    Store before = StoreNow();
    c.change();
    Dispatch();
    Store after = StoreNow();
    ASSERT_FALSE(after == before) << "the change changed nothing";
    EXPECT_EQ(HeadlessEditText(), ViewTextNow()) << "after the change";
    if (c.sheetStepInMapMode) {
      EXPECT_STREQ(UndoStepName(), "") << "not a step of the map";
      HeadlessKey('M');
      Dispatch();
    }
    EXPECT_STREQ(UndoStepName(), c.name);
    EXPECT_STREQ(RedoStepName(), "");
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      HeadlessCtrlKey('Z');
      Dispatch();
      EXPECT_TRUE(StoreNow() == before);
      EXPECT_STREQ(RedoStepName(), c.name);
      EXPECT_EQ(HeadlessEditText(), ViewTextNow()) << "after Ctrl+Z";
      HeadlessCtrlKey('Y');
      Dispatch();
      EXPECT_TRUE(StoreNow() == after);
      EXPECT_STREQ(UndoStepName(), c.name);
      EXPECT_EQ(HeadlessEditText(), ViewTextNow()) << "after Ctrl+Y";
    }
  }
}

TEST(WindowHistory, StepsGoBackOneByOneAndANewChangeDropsThoseTakenBack) {
  StartWindow();
  PatternTheViewBlock();
  std::vector<Store> states = {StoreNow()};
  InkOtherThan(1, 1);
  Gesture(toolPen, 1, 1, 5, 5);
  Dispatch();
  states.push_back(StoreNow());
  HeadlessClick(idFlipTopBottom);
  Dispatch();
  states.push_back(StoreNow());
  HeadlessKey(39);
  Dispatch();
  states.push_back(StoreNow());
  const char* names[] = {"ペン", "反転", "シフト"};
  for (int i = 3; i > 0; i--) {
    EXPECT_STREQ(UndoStepName(), names[i - 1]);
    HeadlessCtrlKey('Z');
    Dispatch();
    EXPECT_TRUE(StoreNow() == states[i - 1]) << i;
  }
  // Nothing more to take back: Ctrl+Z changes nothing and paints nothing.
  EXPECT_STREQ(UndoStepName(), "");
  int paints = HeadlessPaintCount();
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == states[0]);
  EXPECT_EQ(HeadlessPaintCount(), paints);
  // Ctrl+Y and Ctrl+Shift+Z both do a step again.
  HeadlessCtrlKey('Y');
  HeadlessCtrlShiftKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == states[2]);
  // A new change: the shift taken back cannot be done again.
  HeadlessClick(idFlipLeftRight);
  Dispatch();
  EXPECT_STREQ(RedoStepName(), "");
  Store flipped = StoreNow();
  HeadlessCtrlKey('Y');
  Dispatch();
  EXPECT_TRUE(StoreNow() == flipped);
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == states[2]);
}

TEST(WindowHistory, EachModeTakesBackItsOwnSteps) {
  StartWindow();
  PatternTheViewBlock();
  Store start = StoreNow();
  InkOtherThan(0, 0);
  Gesture(toolPen, 0, 0, 3, 0);
  Dispatch();
  Store drawn = StoreNow();
  HeadlessKey('M');
  Dispatch();
  curTile = 30;
  Gesture(toolPen, 2, 2, 2, 8);
  Dispatch();
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == drawn) << "the map's step went back, the sheet's stays";
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == drawn) << "nothing more in the map's history";
  HeadlessKey('M');
  Dispatch();
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == start);
}

TEST(WindowHistory, CtrlZDuringADragTakesBackTheStrokeSoFar) {
  StartWindow();
  PatternTheViewBlock();
  Store start = StoreNow();
  InkOtherThan(1, 1);
  tool = toolPen;
  HeadlessLeftDown(CellX(1), CellY(1));
  HeadlessMouseMove(CellX(6), CellY(1));
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == start);
  EXPECT_STREQ(RedoStepName(), "ペン");
  // The stroke goes on from where the pointer is; its release makes a step of what follows.
  HeadlessMouseMove(CellX(6), CellY(9));
  HeadlessLeftUp(CellX(6), CellY(9));
  Dispatch();
  EXPECT_NE(SheetPixel(6, 5), start.sheet[5 * 256 + 6]);
  EXPECT_EQ(SheetPixel(3, 1), start.sheet[1 * 256 + 3]);
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == start);
}

// ---- the UNDO button ----------------------------------------------------------------------------

TEST(WindowHistory, TheUndoButtonPutsBackItsSnapshotAsItAlwaysHas) {
  StartWindow();
  PatternTheViewBlock();
  Store start = StoreNow();
  InkOtherThan(2, 2);
  Gesture(toolLine, 2, 2, 13, 11);
  Dispatch();
  Store drawn = StoreNow();
  // Twice: the same snapshot both times.
  for (int round = 0; round < 2; round++) {
    HeadlessClick(idUndo);
    Dispatch();
    EXPECT_TRUE(StoreNow() == start) << round;
  }
  // After reading another sheet, UNDO brings back the sheet and palette of the last snapshot.
  HeadlessClick(idFlipLeftRight);
  Dispatch();
  Store flipped = StoreNow();
  HeadlessQueueDialogAnswer(SheetFile());
  HeadlessQueueQuestionChoice(1);  // 保存しない
  HeadlessClick(idLoad);
  Dispatch();
  Store loaded = StoreNow();
  ASSERT_FALSE(loaded == flipped);
  HeadlessClick(idUndo);
  Dispatch();
  EXPECT_TRUE(StoreNow() == start);
  // Each restore is a step: Ctrl+Z takes them back, newest first.
  struct Back {
    const char* name;
    const Store* state;
  } back[] = {{"UNDO", &loaded}, {"読み込み", &flipped}, {"反転", &start}, {"UNDO", &drawn}, {"直線", &start}};
  for (const Back& b : back) {
    EXPECT_STREQ(UndoStepName(), b.name);
    HeadlessCtrlKey('Z');
    Dispatch();
    EXPECT_TRUE(StoreNow() == *b.state) << b.name;
  }
  EXPECT_STREQ(UndoStepName(), "") << "the second UNDO changed nothing: no step";
}

// ---- the unsaved mark -----------------------------------------------------------------------------

TEST(WindowHistory, TheUnsavedMarkFollowsUndoAndRedo) {
  StartWindow();
  std::string dir = TempDir();
  EXPECT_EQ(Title(), "ドッタリオ");
  InkOtherThan(0, 0);
  Gesture(toolPen, 0, 0, 0, 0);
  Dispatch();
  EXPECT_EQ(Title(), "*ドッタリオ");
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_EQ(Title(), "ドッタリオ") << "back at the state loaded";
  HeadlessCtrlKey('Y');
  Dispatch();
  EXPECT_EQ(Title(), "*ドッタリオ");
  HeadlessQueueDialogAnswer(dir + "/hero.bmp");
  HeadlessClick(idSave);
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
  HeadlessClick(idFlipTopBottom);
  Dispatch();
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ") << "back at the saved state";
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ") << "before the saved state";
  HeadlessCtrlKey('Y');
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
  // The map the same way.
  HeadlessKey('M');
  Dispatch();
  curTile = 12;
  Gesture(toolPen, 3, 3, 3, 3);
  Dispatch();
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
}

// ---- a restored recovery copy -------------------------------------------------------------------

TEST(WindowHistory, ARestoredCopyIsAStepAndThePanelShowsIt) {
  StateHome state;
  StartWindow();
  Store start = StoreNow();
  InkOtherThan(2, 3);
  Gesture(toolPen, 2, 3, 2, 3);
  HeadlessKey('M');
  Dispatch();
  curTile = 7;
  Gesture(toolPen, 2, 2, 2, 2);
  HeadlessKey('M');
  Dispatch();
  Store drawn = StoreNow();
  HeadlessEndSession();
  ASSERT_FALSE(HeadlessRunUntilIdle());

  StartWindow();
  ASSERT_TRUE(StoreNow() == start);
  HeadlessQueueQuestionAnswer(true);
  OfferRecovery();
  Dispatch();
  EXPECT_EQ(StoreNow().sheet, drawn.sheet);
  EXPECT_EQ(StoreNow().map, drawn.map);
  EXPECT_EQ(HeadlessEditText(), SheetHexNow());
  EXPECT_STREQ(UndoStepName(), "復元");
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_EQ(StoreNow().sheet, start.sheet);
  EXPECT_EQ(StoreNow().map, drawn.map) << "the map's restore is the map's step";
  HeadlessKey('M');
  Dispatch();
  EXPECT_STREQ(UndoStepName(), "復元");
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_TRUE(StoreNow() == start);
  EXPECT_EQ(HeadlessEditText(), MapHexNow());
}

// ---- the hex panel after every change of what it shows --------------------------------------------

TEST(WindowHexPanel, HoldsTheTextOfWhatItShowsAfterEveryChange) {
  struct Case {
    const char* what;
    int mapMode;
    std::function<void()> setup, change;
  } cases[] = {
      {"pen release", 0, [] { InkOtherThan(1, 1); HeadlessLeftDown(CellX(1), CellY(1)); HeadlessMouseMove(CellX(7), CellY(2)); },
       [] { HeadlessLeftUp(CellX(7), CellY(2)); }},
      {"line", 0, [] { InkOtherThan(1, 1); }, [] { Gesture(toolLine, 1, 1, 9, 12); }},
      {"box", 0, [] { InkOtherThan(1, 1); }, [] { Gesture(toolFilledBox, 1, 1, 9, 12); }},
      {"fill", 0, [] { InkOtherThan(4, 4); }, [] { Gesture(toolFill, 4, 4, 4, 4); }},
      {"shift", 0, [] {}, [] { HeadlessKey(38); }},
      {"mirror", 0, [] {}, [] { HeadlessClick(idFlipLeftRight); }},
      {"paste", 0, [] { HeadlessClick(idCopy); HeadlessLeftDown(276 + 50, 20 + 130); }, [] { HeadlessClick(idPaste); }},
      {"UNDO", 0, [] { InkOtherThan(1, 1); Gesture(toolLine, 1, 1, 9, 12); },
       [] { HeadlessClick(idUndo); }},
      {"undo", 0, [] { HeadlessClick(idFlipTopBottom); }, [] { HeadlessCtrlKey('Z'); }},
      {"redo", 0, [] { HeadlessClick(idFlipTopBottom); HeadlessCtrlKey('Z'); },
       [] { HeadlessCtrlKey('Y'); }},
      {"exchange", 0, [] {}, [] { HeadlessClick(idPalSwap0 + (curIndex == 2 ? 3 : 2)); }},
      {"grid", 0, [] {}, [] { HeadlessClick(idGrid); }},
      {"grid back", 0, [] { HeadlessClick(idGrid); }, [] { HeadlessClick(idGrid); }},
      {"mode switch to the map", 0, [] {}, [] { HeadlessKey('M'); }},
      {"mode switch to the sheet", 1, [] {}, [] { HeadlessKey('M'); }},
      {"load", 0, [] { HeadlessQueueDialogAnswer(SheetFile()); }, [] { HeadlessQueueQuestionChoice(1); HeadlessClick(idLoad); }},
      {"drop", 0, [] {}, [] { HeadlessQueueQuestionChoice(1); HeadlessDrop({SheetFile()}); }},
      {"map load", 1, [] { HeadlessQueueDialogAnswer(MapFile()); }, [] { HeadlessQueueQuestionChoice(1); HeadlessClick(idLoad); }},
      {"map UNDO", 1, [] { curTile = 9; Gesture(toolLine, 0, 0, 9, 9); },
       [] { HeadlessClick(idUndo); }},
      {"map undo and redo", 1, [] { curTile = 9; Gesture(toolLine, 0, 0, 9, 9); },
       [] { HeadlessCtrlKey('Z'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWindow();
    PatternTheViewBlock();
    if (c.mapMode) HeadlessKey('M');
    Dispatch();
    c.setup();
    Dispatch();
    SetHexSentinel();
    c.change();
    Dispatch();
    EXPECT_EQ(HeadlessEditText(), ViewTextNow());
  }
}

TEST(WindowHexPanel, AChangeOfTheSheetInMapModeRewritesTheSheetTextItShows) {
  StartWindow();
  HeadlessKey('M');
  Dispatch();
  // A palette row in map mode shows the sheet's text; an exchange then rewrites it.
  HeadlessLeftDown(560, 20 + 16 * 2 + 3);
  Dispatch();
  ASSERT_EQ(HeadlessEditText(), SheetHexNow());
  HeadlessClick(idPalSwap0 + 5);
  Dispatch();
  EXPECT_EQ(HeadlessEditText(), SheetHexNow());
  HeadlessClick(idGrid);
  Dispatch();
  EXPECT_EQ(HeadlessEditText(), SheetHexNow());
  // A change of the map leaves the sheet's text it shows; the next map step shows the map's.
  std::string sheetText = SheetHexNow();
  HeadlessClick(idUndo);  // the map's snapshot: nothing taken yet, nothing changes
  Dispatch();
  EXPECT_EQ(HeadlessEditText(), sheetText);
  curTile = 4;
  Gesture(toolPen, 1, 1, 1, 1);
  Dispatch();
  EXPECT_EQ(HeadlessEditText(), MapHexNow());
  // And a change of the sheet in map mode leaves the map's text.
  SetHexSentinel();
  HeadlessClick(idFlipTopBottom);
  Dispatch();
  EXPECT_EQ(HeadlessEditText(), "sentinel");
}

TEST(WindowHexPanel, AStartWithANamedFileShowsItsView) {
  std::string dir = MakeStartupDir();
  struct Case {
    std::string file;
    int mapMode;
  } cases[] = {{SheetFile(), 0}, {MapFile(), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ResetEditorState();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    startupFile = c.file;
    CreateMainWindow(SW_SHOWDEFAULT);
    Dispatch();
    EXPECT_EQ(mapMode, c.mapMode);
    EXPECT_EQ(HeadlessEditText(), ViewTextNow());
    startupFile.clear();
  }
  // Without a file the panel starts with its blank.
  StartWindowIn(dir);
  EXPECT_EQ(HeadlessEditText(), " ");
}

// ---- a random session against a model of the two histories -------------------------------------

// Random changes, Ctrl+Z and Ctrl+Y in both modes; the model keeps every state each history has
// been in. Whatever changed the store was recorded: Ctrl+Z and Ctrl+Y walk exactly those states,
// and a step of one history leaves the other's part of the store as it is.
TEST(WindowHistory, ARandomSessionWalksBackAndForthThroughEveryState) {
  StartWindow();
  PatternTheViewBlock();
  std::string sheetFile = SheetFile(), mapFile = MapFile();
  auto SheetPart = [] { Store s = StoreNow(); return std::make_pair(s.sheet, s.pal); };
  auto MapPart = [] { return StoreNow().map; };
  std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> sheetStates = {SheetPart()};
  std::vector<std::vector<uint8_t>> mapStates = {MapPart()};
  size_t sheetAt = 0, mapAt = 0;
  uint32_t seed = 12345;
  auto R = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (uint32_t)n);
  };
  for (int step = 0; step < 400; step++) {
    SCOPED_TRACE(step);
    int action = R(16);
    int back = 0;  // Ctrl+Z: -1, Ctrl+Y: +1
    switch (action) {
      case 0: case 1: case 2: case 3: {
        curColour = Pal[R(16)];
        curTile = (uint8_t)R(256);
        brush = R(5);
        Gesture(R(5), R(16), R(16), R(16), R(16));
        break;
      }
      case 4: HeadlessKey(37 + R(4)); break;
      case 5: HeadlessClick(R(2) ? idFlipTopBottom : idFlipLeftRight); break;
      case 6: HeadlessClick(idPalSwap0 + R(16)); break;
      case 7: HeadlessLeftDown(336 + 16 * R(16) + 8, 305 + 30 * R(3)); break;
      case 8: HeadlessClick(R(2) ? idCopy : idPaste); break;
      case 9: HeadlessClick(idUndo); break;
      case 10: HeadlessKey('M'); break;
      case 11:
        if (R(4) == 0) {
          HeadlessQueueDialogAnswer(mapMode ? mapFile : sheetFile);
          HeadlessQueueQuestionChoice(1);  // 保存しない, if the work is unsaved
          HeadlessClick(idLoad);
        } else {
          HeadlessLeftDown(276 + R(256), 20 + R(256));  // the view moves
        }
        break;
      default:
        back = R(3) ? -1 : 1;
        HeadlessCtrlKey(back < 0 ? 'Z' : 'Y');
        break;
    }
    Dispatch();
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> sheetNow = SheetPart();
    std::vector<uint8_t> mapNow = MapPart();
    if (back) {
      // The current mode's history one step back or forward where there is one, the other's as
      // it was.
      size_t& at = mapMode ? mapAt : sheetAt;
      size_t count = mapMode ? mapStates.size() : sheetStates.size();
      if (back < 0 && at > 0) at--;
      if (back > 0 && at + 1 < count) at++;
      ASSERT_EQ(sheetNow, sheetStates[sheetAt]);
      ASSERT_EQ(mapNow, mapStates[mapAt]);
      continue;
    }
    if (sheetNow != sheetStates[sheetAt]) {
      sheetStates.resize(++sheetAt);
      sheetStates.push_back(sheetNow);
    }
    if (mapNow != mapStates[mapAt]) {
      mapStates.resize(++mapAt);
      mapStates.push_back(mapNow);
    }
  }
  // Back to the start of both, and forward to the end again.
  for (int m = 0; m < 2; m++) {
    if (mapMode != m) HeadlessKey('M');
    Dispatch();
    size_t& at = m ? mapAt : sheetAt;
    size_t last = m ? mapStates.size() - 1 : sheetStates.size() - 1;
    for (; at > 0; at--) HeadlessCtrlKey('Z');
    Dispatch();
    if (m)
      EXPECT_EQ(MapPart(), mapStates[0]);
    else
      EXPECT_EQ(SheetPart(), sheetStates[0]);
    for (; at < last; at++) HeadlessCtrlKey('Y');
    Dispatch();
    if (m)
      EXPECT_EQ(MapPart(), mapStates[last]);
    else
      EXPECT_EQ(SheetPart(), sheetStates[last]);
  }
  EXPECT_GT(sheetStates.size(), 30u);
  EXPECT_GT(mapStates.size(), 10u);
}
