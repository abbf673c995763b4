// Pointer and keyboard input of the main window through the headless backend: the hit zones and
// their boundaries, the drawing gesture with the pointer confined to the view area, the right
// button, hover tracking, which inputs rewrite the hex panel, the keys, and palette editing with
// the level bars.
#include <gtest/gtest.h>

#include <functional>

#include "app/app.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

// Client position of the centre of the magnifier cell that shows sheet pixel (x, y) at zoom 16
// with the view at (0, 0); in map mode at mapZoom 16 the same position is map cell (x, y).
int CellX(int x) { return 10 + 16 * x + 8; }
// Eight pixels into a 16-pixel cell, so a press there stays clear of the cell's borders: CellX(5)
// is 10 + 80 + 8 = 98 and CellY(7) is 20 + 112 + 8 = 140.
int CellY(int y) { return 20 + 16 * y + 8; }

// The tests put it straight into curColour without selecting an entry, so a sheet pixel that reads
// ink was drawn by the gesture under test.
const uint32_t ink = 0xABCDE0;  // in no palette entry of the start-up sheet

}  // namespace

// ---- hit zones and their boundaries ------------------------------------------------------------

TEST(WindowHitZones, LevelCellsAreSeventeenPixelsWideAndTheSharedColumnGoesToTheLowerLevel) {
  StartWindow();
  // A bar starts at x 336 and steps by 16, but its cells are 17 wide, so neighbours share a
  // column: 352 ends level 0 and 353 is the first column that belongs to level 1. Likewise 400 is
  // still level 3 and 401 is level 4. The y values give the bars' rows: red up to 316, green from
  // 330 to 346, blue from 360 to 376.
  struct Case {
    int x, y;
    int channel, level;  // channel -1: the press hits nothing
  } cases[] = {
      {352, 305, chanRed, 0},    {353, 305, chanRed, 1},    {591, 305, chanRed, 15}, {592, 305, chanRed, 15},
      {335, 305, -1, 0},         {593, 305, -1, 0},         {400, 316, chanRed, 3},  {400, 317, -1, 0},
      {401, 330, chanGreen, 4},  {336, 346, chanGreen, 0},  {500, 360, chanBlue, 10}, {500, 376, chanBlue, 10},
      {500, 377, -1, 0},         {500, 299, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Entry 3 at levels 7, 7, 7; no other entry can take an edited colour (their low nibbles
    // are not zero).
    for (int k = 0; k < 16; k++) Pal[k] = 0x0F0F0F + (uint32_t)k;
    // No hit in the table asks for level 7, so a press that lands changes the colour and cannot be
    // mistaken for a miss.
    Pal[3] = 0x707070;
    curIndex = 3;
    curColour = Pal[3];
    int paints = HeadlessPaintCount();
    HeadlessLeftDown(c.x, c.y);
    // The Headless input calls queue messages; the window procedure handles them during Dispatch,
    // so state is read after it.
    Dispatch();
    uint32_t want = 0x707070;
    if (c.channel >= 0) {
      // A level is the high nibble of its channel's byte: shift 20 for red, 12 for green, 4 for
      // blue. Green level 4 on 0x707070 clears bits 12 to 15 and gives 0x704070.
      int shift = 20 - 8 * c.channel;
      want = (want & ~(0xFu << shift)) | ((uint32_t)c.level << shift);
    }
    EXPECT_EQ(Pal[3], want);
    // A press that hits nothing must not even repaint; a hit repaints once.
    EXPECT_EQ(HeadlessPaintCount(), paints + (c.channel >= 0 ? 1 : 0));
  }
}

// The swatches cover x 550 to 581 and y 20 to 275, 16 pixels a row: y 35 gives 15 / 16 = row 0, y
// 36 gives row 1, and y 275 gives 255 / 16 = row 15.
TEST(WindowHitZones, PaletteRowsAndTheirEdges) {
  StartWindow();
  struct Case {
    int x, y, row;  // -1: nothing
  } cases[] = {{550, 35, 0}, {550, 36, 1}, {581, 20, 0}, {582, 20, -1}, {549, 20, -1},
               {560, 275, 15}, {560, 276, -1}, {560, 19, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // No listed row is 7, so starting from entry 7 separates a miss, which keeps it, from a hit.
    curIndex = 7;
    curColour = Pal[7];
    HeadlessLeftDown(c.x, c.y);
    Dispatch();
    int want = c.row < 0 ? 7 : c.row;
    EXPECT_EQ(curIndex, want);
    EXPECT_EQ(curColour, Pal[want]);
  }
}

TEST(WindowHitZones, PressesOutsideEveryZoneDoNothing) {
  StartWindow();
  uint32_t sheetBefore = SheetPixel(0, 0);
  // The points lie in the gaps between zones, several of them one pixel off an edge: 266 follows
  // the view area's last column 265, 275 precedes the sheet view's first column 276, 532 follows
  // its last, and y 352 is just below the tool strip.
  for (auto [x, y] : {std::pair{266, 100}, {275, 100}, {270, 20}, {270, 275}, {100, 300}, {400, 290},
                      {532, 100}, {600, 200}, {10, 352}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    int paints = HeadlessPaintCount();
    HeadlessLeftDown(x, y);
    HeadlessLeftUp(x, y);
    Dispatch();
    // The release is sent as well, so neither half of the click may repaint, start a drag or
    // confine the pointer.
    EXPECT_EQ(HeadlessPaintCount(), paints);
    EXPECT_EQ(dragActive, 0);
    EXPECT_FALSE(HeadlessCursorClipped(nullptr));
    EXPECT_EQ(viewX0, 0);
    EXPECT_EQ(tool, 0);
    EXPECT_EQ(brush, 0);
  }
  EXPECT_EQ(SheetPixel(0, 0), sheetBefore);
}

TEST(WindowHitZones, LastPixelOfTheViewAreaAtZoomTwo) {
  StartWindow();
  viewX0 = 64;
  viewY0 = 32;
  // Three steps out from the starting zoom: 16, 8, 4, 2. The view then spans 256 / 2 = 128 sheet
  // pixels each way.
  for (int i = 0; i < 3; i++) HeadlessClick(idZoomOut);
  Dispatch();
  ASSERT_EQ(magZoom, 2);
  curColour = ink;
  uint32_t before = SheetPixel(190, 158);
  // The last view pixel: (265 - 10) / 2 = 127 and (275 - 20) / 2 = 127, added to the view origin
  // (64, 32). The diagonal neighbour (190, 158) is compared as well, so an off-by-one in the
  // division shows.
  HeadlessLeftDown(265, 275);
  HeadlessLeftUp(265, 275);
  Dispatch();
  EXPECT_EQ(SheetPixel(64 + 127, 32 + 127), ink);
  EXPECT_EQ(SheetPixel(190, 158), before);
}

// Ten cells of 32 pixels run from x 10 to 329, y 320 to 351; the first five set the tool and the
// next five the brush. x 41 is still cell 0 and 42 is cell 1; x 170 is (170 - 10) / 32 = 5, which
// is brush 0.
TEST(WindowHitZones, ToolStripCells) {
  StartWindow();
  struct Case {
    int x, y, tool, brush;
  } cases[] = {{10, 320, 0, 2}, {329, 351, 3, 4}, {41, 320, 0, 2}, {42, 351, 1, 2},
               {170, 330, 3, 0}, {330, 330, 3, 2}, {10, 319, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Values set beforehand let a tool cell prove that it leaves the brush alone and the reverse;
    // the two misses must leave both at 3 and 2.
    tool = 3;
    brush = 2;
    HeadlessLeftDown(c.x, c.y);
    Dispatch();
    EXPECT_EQ(tool, c.tool);
    EXPECT_EQ(brush, c.brush);
  }
}

// The click is rounded down to a whole view: at zoom 32 the view is 8 pixels wide, so offset (13,
// 21) gives origin (8, 16), while at zoom 16 it gives (0, 16). The tile comes from the rounded
// origin, numbered down the columns: 16 * (x / 16) + y / 16, so (32, 64) is 16 * 2 + 4 = 36.
TEST(WindowHitZones, SheetViewClickMovesTheViewAndChoosesTheTile) {
  struct Case {
    int mode, zoom, viewMode, x, y, wantX0, wantY0, tile;
  } cases[] = {
      {0, 16, 0, 276, 20, 0, 0, 0},           {0, 16, 0, 531, 275, 240, 240, 255},
      {0, 32, 0, 276 + 13, 20 + 21, 8, 16, 1}, {0, 16, 0, 276 + 13, 20 + 21, 0, 16, 1},
      {0, 4, 0, 276 + 250, 20 + 3, 192, 0, 192}, {1, 16, 0, 276 + 37, 20 + 70, 32, 64, 36},
      // The clipping modes keep the whole 256 x 256 zone, also where no sheet is shown.
      {0, 16, 1, 276 + 250, 20 + 200, 240, 192, 252}, {0, 16, 2, 276 + 250, 20 + 200, 240, 192, 252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " zoom " + std::to_string(c.zoom));
    StartWindow();
    if (c.mode) HeadlessKey('M');
    // The mode switch has to be handled before the state is set by hand, because it puts magZoom
    // back to 16.
    Dispatch();
    magZoom = (int8_t)c.zoom;
    viewMode = (int8_t)c.viewMode;
    // No row expects the origin (64, 64) or tile 99, so a press that is ignored fails the row.
    viewX0 = viewY0 = 64;
    curTile = 99;
    HeadlessLeftDown(c.x, c.y);
    Dispatch();
    EXPECT_EQ(viewX0, c.wantX0);
    EXPECT_EQ(viewY0, c.wantY0);
    EXPECT_EQ(curTile, c.tile);
    EXPECT_EQ(dragActive, 0);
    if (!c.mode) {
      // Client (10, 20) is the magnifier's top-left corner, so it shows the pixel at the new
      // origin if the magnifier was rendered again.
      EXPECT_EQ(HeadlessPixel(10, 20), SheetPixel(c.wantX0, c.wantY0));
    }
  }
}

// ---- the drawing gesture -----------------------------------------------------------------------

// The pointer is confined to the screen rectangle of client x 10..264, y 20..274; the headless
// client area's top-left corner is at screen (100, 50).
static void ExpectConfinedToTheViewArea() {
  RECT r;
  // The rectangle is filled in only when the pointer is confined, so the checks below stop here
  // otherwise. This returns from the helper alone; the calling test goes on.
  ASSERT_TRUE(HeadlessCursorClipped(&r));
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  // The right and bottom edges are exclusive: 365 - 1 - 100 = 264 is the last client column a move
  // can reach, one short of the last column that a press can hit.
  EXPECT_EQ(r.right, 365);
  EXPECT_EQ(r.bottom, 325);
}

TEST(WindowGesture, PenPressConfinesThePointerAndMovesStayInside) {
  StartWindow();
  curColour = ink;
  // The trace records where the brush goes down, which the sheet cannot show when the same pixel
  // is drawn twice.
  plotTraceOn = 1;
  HeadlessLeftDown(10 + 37, 20 + 53);  // sheet pixel (2, 3)
  Dispatch();
  EXPECT_EQ(SheetPixel(2, 3), ink);
  // The brush goes down twice: the press's point and the zero-length pen step.
  ASSERT_EQ(plotTraceCount, 2);
  EXPECT_EQ(plotTrace[1][0], 2);
  EXPECT_EQ(plotTrace[1][1], 3);
  ExpectConfinedToTheViewArea();
  EXPECT_EQ(dragActive, 1);

  // A move far outside arrives at the last reachable client point (264, 274): sheet pixel (15, 15).
  HeadlessMouseMove(600, 440);
  Dispatch();
  EXPECT_EQ(curX, 15);
  EXPECT_EQ(curY, 15);
  EXPECT_EQ(SheetPixel(15, 15), ink);
  // The pointer is still confined when the button comes up, so this release too arrives inside the
  // view area and ends the stroke there.
  HeadlessLeftUp(600, 440);
  Dispatch();
  EXPECT_FALSE(HeadlessCursorClipped(nullptr));
  EXPECT_EQ(dragActive, 0);
  EXPECT_EQ(HeadlessPixel(CellX(15), CellY(15)), ink);

  // The press took the undo snapshot before drawing.
  HeadlessClick(idUndo);
  Dispatch();
  EXPECT_NE(SheetPixel(2, 3), ink);
  EXPECT_NE(SheetPixel(15, 15), ink);

  // The confinement is the view area wherever the press lands in it.
  HeadlessLeftDown(265, 275);
  Dispatch();
  ExpectConfinedToTheViewArea();
}

// The pointer may have moved on by the time the press is handled (a quick hand, a busy window):
// the confinement is still the view area, not a rectangle shifted by how far the pointer went.
TEST(WindowGesture, ConfinementIsTheViewAreaWhenThePointerMovedOnBeforeThePress) {
  StartWindow();
  curColour = ink;
  HeadlessLeftDown(10 + 37, 20 + 53);
  HeadlessMouseMove(10 + 200, 20 + 180);  // queued behind the press; the pointer is there now
  Dispatch();
  // The pointer is now 163 right and 127 down of the press. A rectangle built from the press's
  // client point and the pointer's present screen position would be off by that much.
  ExpectConfinedToTheViewArea();
  // A move far outside still arrives at the last reachable point of the view area.
  HeadlessMouseMove(600, 440);
  Dispatch();
  EXPECT_EQ(curX, 15);
  EXPECT_EQ(curY, 15);
  HeadlessLeftUp(600, 440);
  Dispatch();
}

// The points checked lie midway along a segment, where a pen that marked only the reported
// positions would leave gaps: (6, 2) on the first line and (10, 5) on the second.
TEST(WindowGesture, PenMovesDrawLinesFromPointToPoint) {
  StartWindow();
  curColour = ink;
  HeadlessLeftDown(CellX(2), CellY(2));
  Dispatch();
  HeadlessMouseMove(CellX(10), CellY(2));
  Dispatch();
  EXPECT_EQ(SheetPixel(6, 2), ink);
  EXPECT_EQ(HeadlessPixel(CellX(6), CellY(2)), ink);  // re-rendered after the step
  HeadlessMouseMove(CellX(10), CellY(8));
  Dispatch();
  EXPECT_EQ(SheetPixel(10, 5), ink);
  // (6, 5) is the midpoint of (2, 2) to (10, 8), so it would be ink if the second step still
  // started at the press.
  EXPECT_NE(SheetPixel(6, 5), ink);  // not a line from the press point
  HeadlessLeftUp(CellX(10), CellY(8));
  Dispatch();
  EXPECT_EQ(dragActive, 0);
}

// Tools 1, 2 and 3 put a dot at the press and draw the shape at the release. For tool 3 the point
// (5, 4) is on the box's right edge and (3, 4) is inside it, so the inside has to stay empty.
TEST(WindowGesture, LinesAndBoxesAreDrawnAtTheRelease) {
  struct Case {
    int tool;
    int onX, onY;    // drawn at the release
    int offX, offY;  // not drawn
  } cases[] = {{1, 4, 4, 2, 6}, {2, 3, 5, 6, 6}, {3, 5, 4, 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    StartWindow();
    tool = c.tool;
    curColour = ink;
    HeadlessLeftDown(CellX(2), CellY(2));
    Dispatch();
    EXPECT_EQ(SheetPixel(2, 2), ink);
    int paints = HeadlessPaintCount();
    HeadlessMouseMove(CellX(4), CellY(4));
    Dispatch();
    // A move in between draws no preview and repaints nothing.
    EXPECT_EQ(HeadlessPaintCount(), paints);
    EXPECT_NE(SheetPixel(c.onX, c.onY), ink);
    // The release is one cell past the last move, so the shape must take its corner from the
    // release itself and not from the move to (4, 4).
    HeadlessLeftUp(CellX(5), CellY(5));  // boxes from (2, 2) to (5, 5); line (2, 2)-(5, 5)
    Dispatch();
    EXPECT_EQ(SheetPixel(c.onX, c.onY), ink);
    EXPECT_EQ(SheetPixel(5, 5), ink);
    EXPECT_NE(SheetPixel(c.offX, c.offY), ink);
    EXPECT_EQ(HeadlessPixel(CellX(c.onX), CellY(c.onY)), ink);
    EXPECT_EQ(HeadlessPaintCount(), paints + 1);
    EXPECT_FALSE(HeadlessCursorClipped(nullptr));
  }
}

TEST(WindowGesture, ReleaseOutsideTheViewDrawsNothingButThePressDotStays) {
  StartWindow();
  tool = 1;
  curColour = ink;
  // Both posted before the press is handled, so the release is not held inside the view area.
  HeadlessLeftDown(CellX(2), CellY(2));
  HeadlessLeftUp(400, 100);
  Dispatch();
  EXPECT_EQ(SheetPixel(2, 2), ink);
  // A line from (2, 2) towards the release at x 400 would pass through (3, 2).
  EXPECT_NE(SheetPixel(3, 2), ink);
  EXPECT_EQ(dragActive, 0);
  EXPECT_FALSE(HeadlessCursorClipped(nullptr));
}

TEST(WindowGesture, FillHappensAtThePressInsideTheViewRectangle) {
  StartWindow();
  // The area of one colour is twice as wide and high as the 16 x 16 view, so nothing but the
  // view's edge can stop the fill at column and row 15.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) SheetPixel(x, y) = Pal[1];
  tool = 4;
  curColour = Pal[2];
  HeadlessLeftDown(CellX(5), CellY(5));
  Dispatch();
  EXPECT_EQ(SheetPixel(0, 0), Pal[2]);
  EXPECT_EQ(SheetPixel(15, 15), Pal[2]);
  EXPECT_EQ(SheetPixel(16, 5), Pal[1]);
  EXPECT_EQ(SheetPixel(5, 16), Pal[1]);
  EXPECT_EQ(HeadlessPixel(CellX(15), CellY(0)), Pal[2]);
  // Switched on after the press, so the trace holds what the release does: no brush goes down.
  plotTraceOn = 1;
  HeadlessLeftUp(CellX(5), CellY(5));
  Dispatch();
  EXPECT_EQ(plotTraceCount, 0);
  EXPECT_EQ(dragActive, 0);
}

TEST(WindowGesture, RightClickPicksTheColourInSheetModeAndTheTileInMapMode) {
  StartWindow();
  // Two entries with the same colour, to settle which index the pick selects when the colour alone
  // is ambiguous.
  Pal[12] = Pal[9];
  SheetPixel(5, 7) = Pal[9];
  // A known text is put in the hex panel, so a rewrite by the input that follows can be told from
  // a panel left alone.
  SetHexSentinel();
  HeadlessRightDown(CellX(5), CellY(7));
  Dispatch();
  EXPECT_EQ(curColour, Pal[9]);
  EXPECT_EQ(curIndex, 12);  // the last equal entry
  EXPECT_EQ(HeadlessEditText(), "sentinel");
  EXPECT_EQ(dragActive, 0);

  HeadlessKey('M');
  Dispatch();
  SetHexSentinel();  // the mode switch shows the map window's text
  MapCell(2, 4) = 83;
  HeadlessRightDown(CellX(2), CellY(4));
  HeadlessRightDown(400, 100);  // outside the view area: ignored
  Dispatch();
  // Tile 83 is 16 * 5 + 3, column 5 and row 3, so the view moves to x 80 and y 48 and ends 16
  // pixels further, at 96 and 64.
  EXPECT_EQ(curTile, 83);
  EXPECT_EQ(viewX0, 80);
  EXPECT_EQ(viewY0, 48);
  EXPECT_EQ(viewX1, 96);
  EXPECT_EQ(viewY1, 64);
  EXPECT_EQ(HeadlessLastPaintTexts()[7].text, "View x(  5-  5),y(  3-  3)   83    ");
  EXPECT_EQ(HeadlessEditText(), "sentinel");
}

// The pen works on map cells as it does on sheet pixels: the step from x 3 to x 7 fills the cells
// between, stops short of cell 8, and one undo removes the stroke.
TEST(WindowGesture, MapPenPlacesTheTileAndTracksTheCell) {
  StartWindow();
  HeadlessKey('M');
  HeadlessLeftDown(276 + 37, 20 + 70);  // tile 36
  Dispatch();
  ASSERT_EQ(curTile, 36);
  HeadlessLeftDown(CellX(3), CellY(5));
  Dispatch();
  EXPECT_EQ(mapCurX, 3);
  EXPECT_EQ(mapCurY, 5);
  HeadlessMouseMove(CellX(7), CellY(5));
  Dispatch();
  EXPECT_EQ(mapCurX, 7);
  EXPECT_EQ(mapCurY, 5);
  for (int x = 3; x <= 7; x++) EXPECT_EQ(MapCell(x, 5), 36) << x;
  EXPECT_EQ(MapCell(8, 5), 0);
  EXPECT_EQ(HeadlessEditText(), MapHexNow());
  HeadlessLeftUp(CellX(7), CellY(5));
  HeadlessClick(idUndo);
  Dispatch();
  EXPECT_EQ(MapCell(5, 5), 0);
}

// A move over the view area without a button held updates mapCurX and mapCurY and repaints once,
// in map mode. Over the sheet view at (300, 100) it leaves the last cell in place and does not
// repaint.
TEST(WindowGesture, HoverTracksTheMapCellInMapModeOnly) {
  StartWindow();
  int paints = HeadlessPaintCount();
  HeadlessMouseMove(CellX(4), CellY(6));
  Dispatch();
  EXPECT_EQ(HeadlessPaintCount(), paints);
  EXPECT_EQ(mapCurX, 0);
  EXPECT_EQ(mapCurY, 0);

  HeadlessKey('M');
  Dispatch();
  paints = HeadlessPaintCount();
  HeadlessMouseMove(CellX(4), CellY(6));
  Dispatch();
  EXPECT_EQ(mapCurX, 4);
  EXPECT_EQ(mapCurY, 6);
  EXPECT_EQ(HeadlessPaintCount(), paints + 1);
  HeadlessMouseMove(300, 100);
  Dispatch();
  EXPECT_EQ(mapCurX, 4);
  EXPECT_EQ(HeadlessPaintCount(), paints + 1);
}

// ---- which inputs rewrite the hex panel --------------------------------------------------------

TEST(WindowHexPanel, InputsThatRewriteThePanelAndThoseThatDoNot) {
  // What the panel should hold after the input. The mode does not decide it alone: a palette row
  // or level cell pressed in map mode shows the sheet's text.
  const int none = 0, sheetText = 1, mapText = 2;
  struct Case {
    const char* name;
    int mapMode;
    std::function<void()> setup, input;
    int refresh;
  } cases[] = {
      {"sheet view click", 0, [] {}, [] { HeadlessLeftDown(300, 50); }, sheetText},
      {"palette row", 0, [] {}, [] { HeadlessLeftDown(560, 20 + 16 * 2 + 3); }, sheetText},
      {"level cell", 0, [] {}, [] { HeadlessLeftDown(340, 305); }, sheetText},
      {"key I", 0, [] {}, [] { HeadlessKey('I'); }, sheetText},
      {"key O", 0, [] {}, [] { HeadlessKey('O'); }, sheetText},
      {"view press and release", 0, [] {}, [] { HeadlessLeftDown(50, 50); HeadlessLeftUp(50, 50); }, sheetText},
      {"pen step", 0, [] { HeadlessLeftDown(50, 50); }, [] { HeadlessMouseMove(90, 90); }, none},
      {"line release", 0, [] { tool = 1; HeadlessLeftDown(50, 50); }, [] { HeadlessLeftUp(90, 90); }, sheetText},
      {"tool strip", 0, [] {}, [] { HeadlessLeftDown(50, 330); }, none},
      {"right click", 0, [] {}, [] { HeadlessRightDown(50, 50); }, none},
      {"hover", 0, [] {}, [] { HeadlessMouseMove(50, 50); }, none},
      {"arrow key", 0, [] {}, [] { HeadlessKey(37); }, sheetText},
      {"key M", 0, [] {}, [] { HeadlessKey('M'); }, mapText},
      {"map pen press", 1, [] {}, [] { HeadlessLeftDown(50, 50); }, mapText},
      {"map box press", 1, [] { tool = 2; }, [] { HeadlessLeftDown(50, 50); }, mapText},
      {"map fill press", 1, [] { tool = 4; }, [] { HeadlessLeftDown(50, 50); }, mapText},
      {"map pen step", 1, [] { HeadlessLeftDown(50, 50); }, [] { HeadlessMouseMove(120, 90); }, mapText},
      {"map line release", 1, [] { tool = 1; HeadlessLeftDown(50, 50); }, [] { HeadlessLeftUp(120, 90); }, mapText},
      {"map box release", 1, [] { tool = 3; HeadlessLeftDown(50, 50); }, [] { HeadlessLeftUp(120, 90); }, mapText},
      {"map arrow right", 1, [] {}, [] { HeadlessKey(39); }, mapText},
      {"map arrow down", 1, [] {}, [] { HeadlessKey(40); }, mapText},
      {"map key I", 1, [] {}, [] { HeadlessKey('I'); }, mapText},
      {"map key O", 1, [] {}, [] { HeadlessKey('O'); }, mapText},
      {"map key O at 4", 1, [] { mapZoom = 4; }, [] { HeadlessKey('O'); }, none},
      {"map key I at 32", 1, [] { mapZoom = 32; }, [] { HeadlessKey('I'); }, none},
      {"map palette row", 1, [] {}, [] { HeadlessLeftDown(560, 20 + 16 * 2 + 3); }, sheetText},
      {"map level cell", 1, [] {}, [] { HeadlessLeftDown(340, 335); }, sheetText},
      {"map sheet view click", 1, [] {}, [] { HeadlessLeftDown(300, 50); }, none},
      {"map tool strip", 1, [] {}, [] { HeadlessLeftDown(200, 330); }, none},
      {"map right click", 1, [] {}, [] { HeadlessRightDown(50, 50); }, none},
      {"map hover", 1, [] {}, [] { HeadlessMouseMove(50, 50); }, none},
      {"map key M", 1, [] {}, [] { HeadlessKey('M'); }, sheetText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWindow();
    if (c.mapMode) HeadlessKey('M');
    Dispatch();
    c.setup();
    // The set-up's input must be handled before the sentinel is written, since a press in the
    // set-up can rewrite the panel itself.
    Dispatch();
    SetHexSentinel();
    c.input();
    Dispatch();
    // The expected text is worked out after the input, from the state the input left behind.
    std::string want = c.refresh == none ? "sentinel" : c.refresh == sheetText ? SheetHexNow() : MapHexNow();
    EXPECT_EQ(HeadlessEditText(), want);
  }
}

// ---- keys --------------------------------------------------------------------------------------

namespace {
// A different colour for each pixel of the 16 x 16 block: x goes in bits 12 to 15 and y in bits 4
// to 7, so they cannot overlap. Pattern(1, 3) is 0x401030.
uint32_t Pattern(int x, int y) { return 0x400000 + ((uint32_t)x << 12) + ((uint32_t)y << 4); }
}  // namespace

// The keys 37, 39, 38 and 40 are left, right, up and down. The shift wraps round: after left,
// column 0 holds column 1 and column 15 holds the old column 0.
TEST(WindowKeys, ArrowsShiftTheBlockInSheetMode) {
  struct Case {
    int key;
    int toX, toY, fromX, fromY;  // after the key, pixel "to" holds what "from" held
    int wrapX, wrapY, wrapFromX, wrapFromY;
  } cases[] = {{37, 0, 3, 1, 3, 15, 3, 0, 3},
               {39, 1, 3, 0, 3, 0, 3, 15, 3},
               {38, 2, 0, 2, 1, 2, 15, 2, 0},
               {40, 2, 1, 2, 0, 2, 0, 2, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    StartWindow();
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) SheetPixel(x, y) = Pattern(x, y);
    // The pixel just right of the block must survive, which shows that the wrap stays within the
    // block.
    uint32_t outside = SheetPixel(16, 3);
    SetHexSentinel();
    HeadlessKey(c.key);
    Dispatch();
    EXPECT_EQ(SheetPixel(c.toX, c.toY), Pattern(c.fromX, c.fromY));
    EXPECT_EQ(SheetPixel(c.wrapX, c.wrapY), Pattern(c.wrapFromX, c.wrapFromY));
    EXPECT_EQ(SheetPixel(16, 3), outside);
    EXPECT_EQ(HeadlessPixel(CellX(c.toX), CellY(c.toY)), Pattern(c.fromX, c.fromY));
    EXPECT_EQ(HeadlessEditText(), SheetHexNow());
  }
}

// A key moves the map's origin by 4 cells and stops at the ends, 0 and 112; with 16 cells shown,
// 112 + 16 reaches 128. At an end the hex panel must still match the map.
TEST(WindowKeys, ArrowsScrollTheMapInMapMode) {
  struct Case {
    int key, orgX, orgY, wantX, wantY;
  } cases[] = {{37, 8, 8, 4, 8},   {39, 8, 8, 12, 8},  {38, 8, 8, 8, 4},      {40, 8, 8, 8, 12},
               {37, 0, 0, 0, 0},   {38, 0, 0, 0, 0},   {39, 112, 112, 112, 112}, {40, 112, 112, 112, 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " from " + std::to_string(c.orgX));
    StartWindow();
    HeadlessKey('M');
    Dispatch();
    mapOrgX = c.orgX;
    mapOrgY = c.orgY;
    HeadlessKey(c.key);
    Dispatch();
    EXPECT_EQ(mapOrgX, c.wantX);
    EXPECT_EQ(mapOrgY, c.wantY);
    EXPECT_EQ(HeadlessEditText(), MapHexNow());
  }
}

// The limits are 2 and 32 for the magnifier but 4 and 32 for the map. A key pressed at a limit
// still repaints in both modes; the hex panel is rewritten in sheet mode and left alone in map
// mode.
TEST(WindowKeys, ZoomKeysAtAndInsideTheLimits) {
  struct Case {
    int mapMode, zoom, key, wantZoom;
    bool rewritesHex;
  } cases[] = {
      {0, 32, 'I', 32, true}, {0, 2, 'O', 2, true},   {0, 8, 'I', 16, true}, {0, 8, 'O', 4, true},
      {1, 4, 'O', 4, false},  {1, 32, 'I', 32, false}, {1, 16, 'I', 32, true}, {1, 16, 'O', 8, true},
  };
  // Written straight into the sheet, which draws nothing, so it appears in the client area once
  // the magnifier is rendered again.
  const uint32_t marker = 0x123457;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mapMode) + " zoom " + std::to_string(c.zoom) + " key " + (char)c.key);
    StartWindow();
    if (c.mapMode) {
      HeadlessKey('M');
      Dispatch();
      mapZoom = (uint8_t)c.zoom;
    } else {
      magZoom = (int8_t)c.zoom;
      SheetPixel(0, 0) = marker;
    }
    SetHexSentinel();
    int paints = HeadlessPaintCount();
    HeadlessKey(c.key);
    Dispatch();
    EXPECT_EQ(HeadlessPaintCount(), paints + 1);
    if (c.mapMode) {
      EXPECT_EQ(mapZoom, c.wantZoom);
      EXPECT_EQ(HeadlessEditText(), c.rewritesHex ? MapHexNow() : "sentinel");
    } else {
      EXPECT_EQ(magZoom, c.wantZoom);
      EXPECT_EQ(HeadlessEditText(), SheetHexNow());
      EXPECT_EQ(HeadlessPixel(10, 20), marker);  // re-rendered
    }
  }
}

TEST(WindowKeys, MTwiceComesBackToSheetModeWithBrushZeroAndZoomSixteen) {
  StartWindow();
  // Cell (271 - 10) / 32 = 8 of the tool strip, the fourth of the brush cells. With the zoom at 4
  // as well, the brush and zoom both have something to be reset from.
  HeadlessLeftDown(10 + 32 * 8 + 5, 330);  // brush 3
  HeadlessKey('O');
  HeadlessKey('O');
  Dispatch();
  ASSERT_EQ(brush, 3);
  ASSERT_EQ(magZoom, 4);
  HeadlessKey('M');
  Dispatch();
  EXPECT_EQ(mapMode, 1);
  EXPECT_EQ(brush, 0);
  EXPECT_EQ(magZoom, 16);
  EXPECT_EQ(viewX1 - viewX0, 16);
  const uint32_t marker = 0x123457;
  // Placed at the view's origin while the map is shown; seeing it after the second M proves that
  // the magnifier was rendered on the way back.
  SheetPixel(viewX0, viewY0) = marker;
  HeadlessKey('M');
  Dispatch();
  EXPECT_EQ(mapMode, 0);
  EXPECT_EQ(brush, 0);
  EXPECT_EQ(magZoom, 16);
  EXPECT_EQ(HeadlessPixel(10 + 5, 20 + 5), marker);
  EXPECT_EQ(HeadlessLastPaintTexts()[6].text, "Ocula x16 ( 16x 16)        ");
}

TEST(WindowKeys, OtherKeysDoNothing) {
  StartWindow();
  int paints = HeadlessPaintCount();
  // Letters without a command, Enter, Space, and 41, the code just after the down arrow's 40.
  for (int key : {65, 90, 13, 32, 41}) HeadlessKey(key);
  Dispatch();
  EXPECT_EQ(HeadlessPaintCount(), paints);
  EXPECT_EQ(mapMode, 0);
  EXPECT_EQ(magZoom, 16);
}

// ---- palette editing with the level bars -------------------------------------------------------

TEST(WindowPalette, LevelCellsEditTheSelectedEntryAndItsPixels) {
  StartWindow();
  for (int k = 0; k < 16; k++) Pal[k] = 0x0F0F0F + (uint32_t)k;
  // The colour of entry 4 is also given to two pixels, one inside the view and one outside it at
  // (40, 40), because an edit has to recolour matching pixels over the sheet and not just where
  // they are visible.
  Pal[4] = 0x0030F0;
  Pal[7] = 0xF00020;
  SheetPixel(3, 3) = 0x0030F0;
  SheetPixel(40, 40) = 0x0030F0;
  HeadlessLeftDown(560, 20 + 16 * 4 + 8);
  Dispatch();
  ASSERT_EQ(curIndex, 4);
  // The steps build on one another, so their order matters: 0x0030F0 becomes 0xF030F0, then
  // 0xF000F0. Blue 2 would then make 0xF00020, which entry 7 already has; sheet pixels hold plain
  // colours, so equal entries could not be told apart by them.
  struct Step {
    int x, y;
    uint32_t want;
  } steps[] = {
      {336 + 16 * 15 + 8, 305, 0xF030F0},  // red 15
      {336 + 8, 335, 0xF000F0},            // green 0
      {336 + 16 * 2 + 8, 365, 0xF000F0},   // blue 2 would give entry 7's colour: refused
      {336 + 16 * 3 + 8, 365, 0xF00030},   // blue 3
      {336 + 16 * 3 + 8, 365, 0xF00030},   // the level it already has: refused
  };
  const uint32_t marker = 0x123457;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
    SheetPixel(0, 0) = marker;
    SetHexSentinel();
    int paints = HeadlessPaintCount();
    HeadlessLeftDown(s.x, s.y);
    Dispatch();
    EXPECT_EQ(Pal[4], s.want);
    // curColour has to follow the entry, or the next pen stroke would draw in the colour from
    // before the edit.
    EXPECT_EQ(curColour, s.want);
    EXPECT_EQ(SheetPixel(3, 3), s.want);
    EXPECT_EQ(SheetPixel(40, 40), s.want);
    EXPECT_EQ(Pal[7], 0xF00020u);
    // Applied or refused, the magnifier, the hex panel and the window are refreshed.
    EXPECT_EQ(HeadlessPixel(10 + 5, 20 + 5), marker);
    EXPECT_EQ(HeadlessEditText(), SheetHexNow());
    EXPECT_EQ(HeadlessPaintCount(), paints + 1);
  }
}
