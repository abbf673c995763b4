// The painted main window through the headless backend: the status texts with their exact
// strings and positions, the panels (swatch, palette column, level bars, tool marks, map guides,
// view outline, red frames), and the magnifier as the window shows it.
#include <gtest/gtest.h>

#include <functional>

#include "anim/anim.h"
#include "app/app.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

// Pixels read from the screen compare as 0x00RRGGBB, with red in the high byte of the three.
const uint32_t red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF, black = 0x000000;

// A click at the pen cell of the tool strip: changes nothing when the pen is already chosen,
// but repaints.
void RepaintByToolClick() {
  HeadlessLeftDown(10, 320);
  Dispatch();
}

struct Want {
  int x, y;
  std::string text;
};

// Compares by position in the list, so the order of painting counts as well as the place and the
// wording. The size is asserted first, which keeps the indexing below within both lists; the trace
// counts from 1.
void ExpectTexts(const std::vector<Want>& want) {
  const std::vector<RecordedText>& got = HeadlessLastPaintTexts();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE("text " + std::to_string(i + 1));
    EXPECT_EQ(got[i].x, want[i].x);
    EXPECT_EQ(got[i].y, want[i].y);
    EXPECT_EQ(got[i].text, want[i].text);
  }
}

// The nine texts, with the mode line and the view line given.
std::vector<Want> Texts(const std::string& mode, const std::string& view, const std::string& levels = "") {
  // Without levels the three readouts are expected as empty strings. Otherwise three characters
  // are needed, one for each channel: "5A0" gives "5 ", "A " and "0 ".
  std::string r = levels.empty() ? "" : std::string(1, levels[0]) + " ";
  std::string g = levels.empty() ? "" : std::string(1, levels[1]) + " ";
  std::string b = levels.empty() ? "" : std::string(1, levels[2]) + " ";
  // The order here is the order of painting, and other tests index into it: 1 is the animation
  // line and 3 to 5 are the red, green and blue readouts.
  return {{640, 0, "パレット交換"}, {400, 430, "1/0   500mSEC  "}, {269, 390, "ｱﾆﾒ"},
          {600, 300, r},             {600, 330, g},                    {600, 360, b},
          {10, 0, mode},             {276, 0, view},                   {542, 0, "PALETTE"}};
}

// Levels of the selected entry as the readouts print them.
std::string LevelsOfSelected() {
  // Takes the high nibble of each channel, so 0xF0A030 gives "FA3".
  const char* hex = "0123456789ABCDEF";
  uint32_t c = Pal[curIndex];
  return {hex[(c >> 20) & 0xF], hex[(c >> 12) & 0xF], hex[(c >> 4) & 0xF]};
}

}  // namespace

// ---- status texts ------------------------------------------------------------------------------

TEST(WindowStatus, NineTextsInOrderAtStart) {
  StartWindowIn(MakeStartupDir());
  ExpectTexts(Texts("Ocula x16 ( 16x 16)        ", "View x(  0-  0),y(  0-  0)    0    ", LevelsOfSelected()));
}

TEST(WindowStatus, ModeAndViewLinesFollowZoomViewAndMap) {
  StartWindowIn(MakeStartupDir());
  // Three steps out halve the zoom from 16 to 8, 4 and 2. The 256-pixel area then shows 128 sheet
  // pixels, which is cells 0 to 7 of 16 pixels in the view line.
  for (int i = 0; i < 3; i++) HeadlessClick(idZoomOut);
  Dispatch();
  ExpectTexts(Texts("Ocula x 2 (128x128)        ", "View x(  0-  7),y(  0-  7)    0    ", LevelsOfSelected()));

  for (int i = 0; i < 3; i++) HeadlessClick(idZoomIn);
  // The sheet view starts at 276, 20 and its cells are 16 pixels, so offset 240 is cell 15 both
  // ways; the number in the view line is 15 * 16 + 15 = 255.
  HeadlessLeftDown(276 + 240, 20 + 240);
  Dispatch();
  ExpectTexts(Texts("Ocula x16 ( 16x 16)        ", "View x( 15- 15),y( 15- 15)  255    ", LevelsOfSelected()));

  HeadlessKey('M');
  HeadlessKey('O');
  HeadlessKey('O');
  Dispatch();
  ExpectTexts(Texts("MAP  64 (x:  0 y:  0)  (x:  0 y:  0)", "View x( 15- 15),y( 15- 15)  255    ",
                    LevelsOfSelected()));

  // Scrolled right by a quarter window, the pointer over cell (16 + 10, 21).
  HeadlessKey(39);
  // With 64 cells across 256 pixels a cell is 4 pixels wide, so offset 40, 84 is cell 10, 21. The
  // scroll of 64 / 4 = 16 cells makes x 26.
  HeadlessMouseMove(10 + 40, 20 + 84);
  Dispatch();
  // The hover paints the mode line alone; a whole paint shows it beside the others.
  ASSERT_EQ(HeadlessLastPaintTexts().size(), 1u);
  EXPECT_EQ(HeadlessLastPaintTexts()[0].text, "MAP  64 (x: 16 y:  0)  (x: 26 y: 21)");
  Repaint(FALSE);
  ExpectTexts(Texts("MAP  64 (x: 16 y:  0)  (x: 26 y: 21)", "View x( 15- 15),y( 15- 15)  255    ",
                    LevelsOfSelected()));
}

TEST(WindowStatus, AnimationLineShowsTheCounterAsThePaintBeganAndTheInterval) {
  StartWindowIn(MakeStartupDir());
  HeadlessMoveTrackbar(700);
  HeadlessClick(idAnimAdd);
  HeadlessClick(idAnimAdd);
  Dispatch();
  EXPECT_EQ(HeadlessLastPaintTexts()[1].text, "2/2   700mSEC  ");
  RepaintByToolClick();  // the preview's paint put the counter back on the frame shown
  EXPECT_EQ(HeadlessLastPaintTexts()[1].text, "1/2   700mSEC  ");
  // The interval is right-aligned: 1100 takes up one of the blanks that 700 leaves, and the text
  // keeps its length.
  HeadlessMoveTrackbar(1100);
  Dispatch();
  EXPECT_EQ(HeadlessLastPaintTexts()[1].text, "1/2  1100mSEC  ");
}

TEST(WindowStatus, LevelReadoutsAreOneUpperCaseDigitAndABlank) {
  StartWindowIn(MakeStartupDir());
  // Writing the entry directly paints nothing, so the click below is needed to bring the readouts
  // up to date.
  Pal[curIndex] = 0xF0A030;
  RepaintByToolClick();
  const std::vector<RecordedText>& t = HeadlessLastPaintTexts();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[3].text, "F ");
  EXPECT_EQ(t[4].text, "A ");
  EXPECT_EQ(t[5].text, "3 ");
}

// ---- panels ------------------------------------------------------------------------------------

TEST(WindowPanels, GreenOutlineAtStartAndUnderTheRedFrameAtTheSheetCorner) {
  StartWindowIn(MakeStartupDir());
  // L = 275 and T = 19 lie on the sheet view's red frame, drawn after the outline.
  struct Px {
    int x, y;
    uint32_t want;
  } start[] = {{292, 36, green}, {292, 20, green}, {276, 36, green}, {284, 36, green},
               {292, 19, red},   {275, 36, red},   {275, 19, red}};
  // The outline lies one pixel outside the 16 x 16 view at 276..291, 20..35. Its right and bottom
  // lines are therefore at 292 and 36, and its left and top ones fall under the frame.
  for (const Px& p : start) EXPECT_EQ(HeadlessPixel(p.x, p.y), p.want) << p.x << "," << p.y;
  EXPECT_NE(HeadlessPixel(293, 37), green);
  // The last pixel inside the outline: offset 15, 15 shows sheet pixel 15, 15, as the sheet view
  // is drawn one to one.
  EXPECT_EQ(HeadlessPixel(291, 35), SheetPixel(15, 15));

  HeadlessLeftDown(276 + 240, 20 + 240);
  Dispatch();
  // The view is now 516..531, 260..275, so it is the outline's right and bottom lines, at 532 and
  // 276, that the red frame covers.
  Px corner[] = {{515, 259, green}, {515, 275, green}, {531, 259, green}, {520, 259, green},
                 {515, 276, red},   {532, 259, red},   {532, 276, red},   {531, 276, red}};
  for (const Px& p : corner) EXPECT_EQ(HeadlessPixel(p.x, p.y), p.want) << p.x << "," << p.y;
  // The earlier outline is gone: the sheet view is painted over it.
  EXPECT_EQ(HeadlessPixel(292, 30), SheetPixel(16, 10));
}

TEST(WindowPanels, LevelBarsShadeUpToTheLevelAndBlackAbove) {
  StartWindowIn(MakeStartupDir());
  // The entry and the level expected for each channel, its high nibble: 0x00F070 is 0, 15 and 7.
  struct Case {
    uint32_t entry;
    int r, g, b;
  } cases[] = {{0x00F070, 0, 15, 7}, {0xF01000, 15, 1, 0}, {0x5A0CF0, 5, 0, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Pal[curIndex] = c.entry;
    RepaintByToolClick();
    int level[3] = {c.r, c.g, c.b};
    for (int ch = 0; ch < 3; ch++)
      for (int k = 0; k < 16; k++) {
        // Cells are 16 pixels wide and the bars 30 apart, so the last blue cell starts at 576,
        // 360.
        int left = 336 + 16 * k, top = 300 + 30 * ch;
        // The shade runs from 50 at cell 0 to 245 at cell 15, so it fits in its byte and a lit
        // cell can't be taken for a black one.
        uint32_t shade = (uint32_t)(13 * k + 50) << (16 - 8 * ch);  // 0x00RRGGBB on the screen
        // The cell at the level itself is lit, so a channel at level 0 still shows its first cell.
        uint32_t want = k <= level[ch] ? shade : black;
        EXPECT_EQ(HeadlessPixel(left + 5, top + 7), want) << "channel " << ch << " cell " << k;
        EXPECT_EQ(HeadlessPixel(left + 14, top + 14), want) << "channel " << ch << " cell " << k;
        EXPECT_EQ(HeadlessPixel(left, top), black);  // the outline
      }
  }
}

TEST(WindowPanels, SelectedRowShowsWhiteAtBothSidesOthersBlack) {
  StartWindowIn(MakeStartupDir());
  // Rows are 16 pixels high from y 20, so y 73 falls in row 3, which covers 68 to 83.
  HeadlessLeftDown(560, 20 + 16 * 3 + 5);
  Dispatch();
  ASSERT_EQ(curIndex, 3);
  // The white runs over the row less its first and last pixel lines, which stay black.
  for (int y = 69; y <= 82; y++)
    for (int x : {546, 549, 582, 585}) EXPECT_EQ(HeadlessPixel(x, y), white) << x << "," << y;
  for (int x : {545, 586}) EXPECT_EQ(HeadlessPixel(x, 75), black);
  for (int x : {547, 584}) {
    EXPECT_EQ(HeadlessPixel(x, 68), black);
    EXPECT_EQ(HeadlessPixel(x, 83), black);
    // The two neighbours and both ends of the column, each at the middle of its row.
    for (int row : {0, 2, 4, 15}) EXPECT_EQ(HeadlessPixel(x, 20 + 16 * row + 8), black) << row;
  }
}

TEST(WindowPanels, SwatchesKeepOnlyTheHighNibbles) {
  StartWindowIn(MakeStartupDir());
  curColour = 0x1A2B3C;
  // Entry 5, or 6 when 5 is the selected one, so that the row looked at is not the selected row.
  int other = curIndex == 5 ? 6 : 5;
  Pal[other] = 0x4B5C6D;
  RepaintByToolClick();
  // 0x1A2B3C is shown as 0x102030. The swatch is painted from curColour, which here differs from
  // the selected entry.
  EXPECT_EQ(HeadlessPixel(560, 285), 0x102030u);
  EXPECT_EQ(HeadlessPixel(545, 278), black);
  EXPECT_EQ(HeadlessPixel(586, 293), black);
  EXPECT_EQ(HeadlessPixel(566, 20 + 16 * other + 8), 0x405060u);
  EXPECT_EQ(HeadlessPixel(550, 20 + 16 * other + 8), black);
}

TEST(WindowPanels, ToolMarksUnderTheChosenToolAndBrush) {
  StartWindowIn(MakeStartupDir());
  // Cells are 32 pixels wide from x 10: 79 falls in cell 2, the tool, and 329 in cell 9, which is
  // brush 4.
  HeadlessLeftDown(10 + 64 + 5, 330);  // filled box
  HeadlessLeftDown(329, 351);          // brush 4
  Dispatch();
  ASSERT_EQ(tool, 2);
  ASSERT_EQ(brush, 4);
  for (int j = 0; j < 10; j++) {
    // Two marks are black at once, one for the tool and one for the brush; the other eight cells
    // stay white.
    uint32_t want = (j == 2 || j == 9) ? black : white;
    EXPECT_EQ(HeadlessPixel(11 + 32 * j, 358), want) << j;
    EXPECT_EQ(HeadlessPixel(41 + 32 * j, 364), want) << j;
    EXPECT_EQ(HeadlessPixel(20 + 32 * j, 351), white) << j;  // the white outline
  }
  // 33-pixel marks: mark 2's right edge column is the next mark's white outline.
  EXPECT_EQ(HeadlessPixel(74, 358), white);
  // Mark 2 covers columns 74 to 106, and 106 is where cell 3 starts (10 + 32 * 3). Cell 9 has no
  // neighbour to its right, so its own last column, 330, closes it.
  EXPECT_EQ(HeadlessPixel(106, 358), white);
  EXPECT_EQ(HeadlessPixel(330, 358), white);
  EXPECT_EQ(HeadlessPixel(329, 358), black);
}

TEST(WindowPanels, MapGuidesOnlyInMapModeWithTheGridOn) {
  StartWindowIn(MakeStartupDir());
  // Corners and edge points of two outlines, one 65..209 by 35..259 and one 25..249 by 75..219,
  // the same size turned on its side.
  struct Px {
    int x, y;
  } guide[] = {{65, 35}, {209, 35}, {209, 259}, {65, 259}, {137, 35}, {65, 150},
               {25, 75}, {249, 75}, {249, 219}, {25, 219}, {25, 150}, {137, 219}};
  for (const Px& p : guide) EXPECT_NE(HeadlessPixel(p.x, p.y), red) << "sheet mode " << p.x << "," << p.y;

  HeadlessClick(idMap);
  Dispatch();
  for (const Px& p : guide) EXPECT_EQ(HeadlessPixel(p.x, p.y), red) << p.x << "," << p.y;
  // One pixel inside a corner and one past the right end: the guides are lines one pixel thick,
  // not filled, and stop at their corner.
  EXPECT_NE(HeadlessPixel(66, 36), red);
  EXPECT_NE(HeadlessPixel(210, 35), red);

  HeadlessClick(idGrid);
  Dispatch();
  for (const Px& p : guide) EXPECT_NE(HeadlessPixel(p.x, p.y), red) << "grid off " << p.x << "," << p.y;
  // Everything else of the panels is still drawn in map mode.
  EXPECT_EQ(HeadlessPixel(292, 36), green);
  EXPECT_EQ(HeadlessPixel(9, 19), red);
}

TEST(WindowPanels, RedFramesOfTheViewAreaAndTheSheetView) {
  StartWindowIn(MakeStartupDir());
  // The first pass looks in sheet mode; the click at its end switches to map mode for the second.
  for (int mode = 0; mode < 2; mode++) {
    struct Px {
      int x, y;
    } frame[] = {{9, 19},   {265, 19},  {265, 275}, {9, 275},   {137, 19},  {9, 150},   {265, 150},
                 {137, 275}, {275, 19}, {532, 19},  {532, 276}, {275, 276}, {400, 276}, {532, 150}};
    for (const Px& p : frame) EXPECT_EQ(HeadlessPixel(p.x, p.y), red) << mode << ": " << p.x << "," << p.y;
    // One pixel to the right of each frame, so a thicker line or one shifted outwards fails.
    EXPECT_NE(HeadlessPixel(266, 150), red);
    EXPECT_NE(HeadlessPixel(533, 150), red);
    HeadlessClick(idMap);
    Dispatch();
  }
}

// ---- the magnifier as the window shows it ------------------------------------------------------

namespace {

// Every sheet pixel gets a colour of its own, x in red and y in green, so a wrong colour tells
// which pixel was shown. The blue of 0x33 keeps the pattern apart from the grey of the grid,
// 0x0F0F0F.
uint32_t Pattern(int x, int y) { return ((uint32_t)x << 16) | ((uint32_t)y << 8) | 0x33; }

void PaintPattern() {
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pattern(x, y);
}

// Renders through the window at the given zoom and grid: the grid button flips the flag back
// and re-renders.
void RenderAt(int zoom, int grid) {
  // The zoom is set before the click because the click does the rendering. The flag is set to the
  // opposite of what is wanted: for grid 1 it starts at 0 and the click turns it to 1.
  magZoom = (int8_t)zoom;
  gridOn = grid ? 0 : 1;
  HeadlessClick(idGrid);
  Dispatch();
}

}  // namespace

TEST(WindowMagnifier, ShownAtTenTwentyAtEveryZoomWithAndWithoutGrid) {
  StartWindowIn(MakeStartupDir());
  PaintPattern();
  const int sheetPx = 0, gridPx = 1, inversePx = 2;
  // mx, my is the offset in the magnifier; sx, sy is the sheet pixel expected there, (offset + 1)
  // / zoom rounded down, and is not used for grid kinds. At zoom 16 offset 127, 254 gives 128 / 16
  // = 8 and 255 / 16 = 15. Because of that shift a vertical grid line takes the first column of a
  // pixel's block, and a horizontal one the last line.
  struct Case {
    int zoom, grid, mx, my, kind, sx, sy;
  } cases[] = {
      {16, 1, 0, 0, sheetPx, 0, 0},     {16, 1, 15, 0, gridPx, 0, 0},      {16, 1, 127, 0, inversePx, 0, 0},
      {16, 1, 0, 14, gridPx, 0, 0},     {16, 1, 0, 15, sheetPx, 0, 1},     {16, 1, 0, 254, inversePx, 0, 0},
      {16, 0, 15, 0, sheetPx, 1, 0},    {16, 0, 127, 254, sheetPx, 8, 15}, {2, 1, 1, 0, sheetPx, 1, 0},
      {2, 1, 254, 254, sheetPx, 127, 127}, {4, 1, 31, 0, inversePx, 0, 0}, {4, 1, 3, 0, gridPx, 0, 0},
      {4, 1, 30, 2, gridPx, 0, 0},      {4, 0, 31, 2, sheetPx, 8, 0},      {8, 1, 8, 8, sheetPx, 1, 1},
      {32, 1, 31, 0, gridPx, 0, 0},     {32, 1, 0, 254, inversePx, 0, 0},  {32, 1, 5, 5, sheetPx, 0, 0},
      {32, 0, 254, 254, sheetPx, 7, 7},
  };
  for (const Case& c : cases) {
    RenderAt(c.zoom, c.grid);
    // The inverse is the complement of the selected entry, so an entry of 0x103050 gives lines of
    // 0xEFCFAF.
    uint32_t want = c.kind == sheetPx ? Pattern(c.sx, c.sy) : c.kind == gridPx ? 0x0F0F0F : 0xFFFFFF - Pal[curIndex];
    EXPECT_EQ(HeadlessPixel(10 + c.mx, 20 + c.my), want)
        << "zoom " << c.zoom << " grid " << c.grid << " at " << c.mx << "," << c.my;
  }
}

TEST(WindowMagnifier, SelectingARowLeavesTheInverseGridUntilTheNextRender) {
  StartWindowIn(MakeStartupDir());
  int before = curIndex;
  // Looks for the first entry of another colour than the selected one; with equal colours the old
  // and the new inverse could not be told apart. The loop counts on the start palette holding such
  // an entry.
  int row = 0;
  while (Pal[row] == Pal[before]) row++;
  HeadlessLeftDown(560, 20 + 16 * row + 4);
  Dispatch();
  ASSERT_EQ(curIndex, row);
  // The click repaints the window but doesn't render the magnifier, so the line at column 127
  // keeps the inverse of the entry selected before.
  EXPECT_EQ(HeadlessPixel(10 + 127, 20), 0xFFFFFF - Pal[before]);
  // Two clicks render again and leave the grid on as it was; after a single one there would be no
  // line to look at.
  HeadlessClick(idGrid);
  HeadlessClick(idGrid);
  Dispatch();
  EXPECT_EQ(HeadlessPixel(10 + 127, 20), 0xFFFFFF - Pal[row]);
}

TEST(WindowMagnifier, ReRenderedAfterTheOperationsThatRenderAndOnlyThen) {
  std::string dir = MakeStartupDir();
  const uint32_t marker = 0x123457;  // in no palette entry
  // The inputs are functions, so those that read curIndex or Pal do so when they are run, after
  // the window of their case has started, and not while the table is built.
  struct Case {
    const char* name;
    std::function<void()> input;
    bool renders;
  } cases[] = {
      {"grid", [] { HeadlessClick(idGrid); }, true},
      {"zoom in key", [] { HeadlessKey('I'); }, true},
      {"zoom out button", [] { HeadlessClick(idZoomOut); }, true},
      {"sheet view click", [] { HeadlessLeftDown(276 + 3, 20 + 3); }, true},
      {"refused level edit", [] { HeadlessLeftDown(336 + 16 * (int)((Pal[curIndex] >> 20) & 0xF) + 5, 305); }, true},
      {"swap with itself", [] { HeadlessClick(idPalSwap0 + curIndex); }, true},
      {"undo", [] { HeadlessClick(idUndo); }, true},
      // The marker is an unsaved change: LOAD asks first, answered 保存しない, then cancelled.
      {"load cancelled", [] { HeadlessQueueQuestionChoice(1); HeadlessClick(idLoad); }, true},
      {"map mode and back", [] { HeadlessKey('M'); HeadlessKey('M'); }, true},
      {"tool strip", [] { HeadlessLeftDown(10 + 32 * 7, 330); }, false},
      {"palette row", [] { HeadlessLeftDown(560, 20 + 16 * ((curIndex + 1) % 16) + 4); }, false},
      {"right click", [] { HeadlessRightDown(10 + 100, 20 + 100); }, false},
      {"move without gesture", [] { HeadlessMouseMove(10 + 50, 20 + 50); }, false},
      {"trackbar", [] { HeadlessMoveTrackbar(700); }, false},
      {"add frame", [] { HeadlessClick(idAnimAdd); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWindowIn(dir);
    // Written straight into the sheet, which renders nothing: the magnifier goes on showing the
    // old pixel until an input makes it render.
    SheetPixel(0, 0) = marker;
    // Offset 5, 5 lies in the block of sheet pixel 0, 0 at the starting zoom of 16 and also after
    // one step in or out, so the zoom cases can look at the same point.
    uint32_t shown = HeadlessPixel(10 + 5, 20 + 5);
    // If the marker were on show already, rendering and not rendering would give the same pixel.
    ASSERT_NE(shown, marker);
    c.input();
    Dispatch();
    // An input that merely paints puts the last render on the screen again, so the old colour must
    // still be there.
    EXPECT_EQ(HeadlessPixel(10 + 5, 20 + 5), c.renders ? marker : shown);
  }
}
