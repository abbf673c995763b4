// Painting only what changed: what each paint hands the display, that the framebuffer after many
// small paints is the picture a whole repaint gives, the animation's narrow repaints, the waiting
// of the loop, and the framebuffer's cap for a huge window.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "anim/anim.h"
#include "app/app.h"
#include "app/layout.h"
#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "platform/core.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

std::vector<uint32_t> Frame() {
  std::vector<uint32_t> f;
  for (int y = 0; y < headlessClientHeight; y++)
    for (int x = 0; x < headlessClientWidth; x++) f.push_back(HeadlessPixel(x, y));
  return f;
}

// The framebuffer as it stands must be what rendering the magnifier again, erasing and painting
// the whole window gives.
void ExpectWholeRepaintChangesNothing() {
  std::vector<uint32_t> before = Frame();
  RenderMagnifier(viewX0, viewY0, magZoom);
  Repaint(TRUE);
  std::vector<uint32_t> after = Frame();
  int differing = 0;
  for (size_t i = 0; i < before.size(); i++) differing += before[i] != after[i];
  EXPECT_EQ(differing, 0);
}

}  // namespace

TEST(WindowRepaint, PaintsHandOverOnlyWhatChanged) {
  StartWindow();
  Repaint(FALSE);
  Repaint(FALSE);
  // Nothing changed since the paint before: where the composition draws twice (the view outline
  // over the sheet, the selected palette row over its column) ends as it was and is no change.
  EXPECT_EQ(HeadlessLastPaintChangedPixels(), 0);
  HeadlessClick(idMap);
  Dispatch();
  Repaint(FALSE);
  EXPECT_EQ(HeadlessLastPaintChangedPixels(), 0);  // the map guides over the map view too

  struct Case {
    const char* what;
    bool mapMode;
    int zoomOuts;  // zoom-out steps before the gesture
  };
  const Case cases[] = {{"sheet, magnifier x8", false, 0}, {"sheet, magnifier x2", false, 4},
                        {"map window", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWindow();
    if (c.mapMode) {
      HeadlessClick(idMap);
      Dispatch();
    }
    for (int i = 0; i < c.zoomOuts; i++) ZoomCommand(0);
    tool = toolPen;
    brush = 0;
    curColour = Pal[(PalIndexOf(SheetPixel(viewX0, viewY0)) + 1) & 15];
    HeadlessLeftDown(viewAreaX + 40, viewAreaY + 100);
    Dispatch();
    for (int step = 1; step <= 8; step++) {
      std::vector<uint32_t> sheetBefore(ChrSheet, ChrSheet + sheetWidth * sheetHeight);
      std::vector<uint8_t> mapBefore(std::begin(map_data), std::end(map_data));
      std::vector<uint32_t> frameBefore = Frame();
      HeadlessMouseMove(viewAreaX + 40 + 9 * step, viewAreaY + 100 + 3 * step);
      Dispatch();
      // A step that changed the picture pushes its change, one that drew over pixels already in
      // the pen's colour pushes nothing; never more than a small part of the window.
      bool drew = !std::equal(sheetBefore.begin(), sheetBefore.end(), ChrSheet) ||
                  !std::equal(mapBefore.begin(), mapBefore.end(), std::begin(map_data));
      long pushed = HeadlessLastPaintChangedPixels();
      EXPECT_EQ(pushed > 0, Frame() != frameBefore) << "step " << step;
      if (!c.mapMode) {
        EXPECT_EQ(pushed > 0, drew) << "step " << step;
      }
      EXPECT_LE(pushed, 10000) << "step " << step;
    }
    HeadlessLeftUp(viewAreaX + 112, viewAreaY + 124);
    Dispatch();
    ExpectWholeRepaintChangesNothing();
  }
}

// A pen step paints only the spots that show the line's box (sheet view, magnifier, preview):
// strokes in every direction at every zoom, with the grid, with the view moved, with the sheet
// view clipped, with brushes and with the stroke's tile as the preview's frame must leave what a
// whole repaint gives.
TEST(WindowRepaint, PenStepsPaintOnlyTheirSpotsYetLeaveTheWholePicture) {
  struct Case {
    const char* what;
    int zoomOuts;     // from x8
    bool grid;
    int viewModes;    // presses of the view mode button
    bool moveView;    // a click on the sheet view first
    bool previewTile; // the stroke's tile added as an animation frame
    int brush;
  };
  const Case cases[] = {
      {"x8", 0, false, 0, false, false, 0},       {"x8 grid", 0, true, 0, false, false, 0},
      {"x4 grid, view moved", 1, true, 0, true, false, 0},
      {"x2", 2, false, 0, false, false, 0},       {"x16 grid", -1, true, 0, false, false, 0},
      {"x32", -2, false, 0, true, false, 0},      {"sheet view clipped wide", 1, false, 1, true, false, 0},
      {"sheet view clipped tall", 1, false, 2, true, false, 0},
      {"the stroke's tile in the preview", 0, true, 0, true, true, 0},
      {"brush 1", 1, false, 0, false, false, 1},  {"brush 3", 0, true, 0, true, false, 3},
  };
  // Moves relative to the press: right, down-right, down, left, up-left, a long jump, back.
  const int moves[][2] = {{9, 0}, {23, 11}, {23, 40}, {2, 40}, {-30, 5}, {120, 170}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWindow();
    if (c.moveView) HeadlessLeftDown(sheetViewX + 150, sheetViewY + 120);
    for (int i = 0; i < c.zoomOuts; i++) HeadlessClick(idZoomOut);
    for (int i = 0; i < -c.zoomOuts; i++) HeadlessClick(idZoomIn);
    if (c.grid) HeadlessClick(idGrid);
    for (int i = 0; i < c.viewModes; i++) HeadlessClick(idViewMode);
    if (c.previewTile) HeadlessClick(idAnimAdd);
    Dispatch();
    tool = toolPen;
    brush = c.brush;
    curColour = Pal[(PalIndexOf(SheetPixel(viewX0, viewY0)) + 5) & 15];
    const int x = viewAreaX + 60, y = viewAreaY + 50;
    HeadlessLeftDown(x, y);
    Dispatch();
    for (const auto& m : moves) {
      HeadlessMouseMove(x + m[0], y + m[1]);
      Dispatch();
      EXPECT_LE(HeadlessLastPaintChangedPixels(), 10000) << m[0] << "," << m[1];
    }
    HeadlessLeftUp(x, y);
    Dispatch();
    ExpectWholeRepaintChangesNothing();
  }
}

namespace {

// Whether every rectangle the last paint handed over lies inside one of the boxes, widened to the
// blocks the changes are counted in.
bool ChangesLieIn(std::initializer_list<RECT> boxes) {
  for (const RECT& r : HeadlessLastPaintChanges()) {
    bool inside = false;
    for (RECT b : boxes) {
      b = {b.left / changeBlock * changeBlock, b.top / changeBlock * changeBlock,
           (b.right + changeBlock - 1) / changeBlock * changeBlock, (b.bottom + changeBlock - 1) / changeBlock * changeBlock};
      inside = inside || (r.left >= b.left && r.top >= b.top && r.right <= b.right && r.bottom <= b.bottom);
    }
    if (!inside) {
      ADD_FAILURE() << "pushed " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
      return false;
    }
  }
  return true;
}

// Whether every pixel that differs from the frame before lies in a rectangle the last paint
// handed over: what the display is not sent stays as it was on screen.
bool PushedCoversWhatChanged(const std::vector<uint32_t>& before) {
  std::vector<uint32_t> after = Frame();
  for (int y = 0; y < headlessClientHeight; y++)
    for (int x = 0; x < headlessClientWidth; x++) {
      if (before[(size_t)y * headlessClientWidth + x] == after[(size_t)y * headlessClientWidth + x]) continue;
      bool covered = false;
      for (const RECT& r : HeadlessLastPaintChanges())
        covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      if (!covered) {
        ADD_FAILURE() << "changed but not pushed: " << x << "," << y;
        return false;
      }
    }
  return true;
}

const RECT mapViewBox = {viewAreaX, viewAreaY, viewAreaX + mapViewSide, viewAreaY + mapViewSide};
const RECT modeLineBox = {zoomTextX, statusTextY, zoomTextX + statusCharWidth * zoomTextLongest,
                          statusTextY + statusLineHeight};

void EnterMapMode(int zoomIns, int zoomOuts, int scrollsRight) {
  StartWindow();
  HeadlessClick(idMap);
  for (int i = 0; i < zoomIns; i++) HeadlessClick(idZoomIn);
  for (int i = 0; i < zoomOuts; i++) HeadlessClick(idZoomOut);
  for (int i = 0; i < scrollsRight; i++) HeadlessKey(39);
  Dispatch();
  // A map of many different tiles (those of the sheet's solid squares among them).
  for (int x = 0; x < mapSide; x++)
    for (int y = 0; y < mapSide; y++) MapCell(x, y) = (uint8_t)((x * 3 + y * 5) % 256);
  Repaint(FALSE);
}

}  // namespace

// In map mode a paint step pushes only the cells it changed and the mode line, a hover only the
// mode line, a scroll only the map view and the mode line; and after each the framebuffer is what
// a whole repaint gives.
TEST(WindowRepaint, MapStepsHoversAndScrollsPushOnlyWhatTheyChange) {
  struct Case {
    const char* what;
    int zoomIns, zoomOuts, scrollsRight;
    int brush;  // 1: automatic edge tiles
  };
  const Case cases[] = {{"zoom 16", 0, 0, 0, 0},          {"zoom 32, scrolled", 1, 0, 2, 0},
                        {"zoom 8, edge tiles", 0, 1, 0, 1}, {"zoom 4, scrolled", 0, 2, 3, 0},
                        {"zoom 16, edge tiles, scrolled", 0, 0, 1, 1}};
  // Moves relative to the press: short steps inside a cell and across cells, a long jump, back.
  const int moves[][2] = {{3, 1}, {9, 0}, {23, 11}, {23, 40}, {2, 40}, {-30, 5}, {150, 170}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterMapMode(c.zoomIns, c.zoomOuts, c.scrollsRight);
    const int x = viewAreaX + 60, y = viewAreaY + 50;

    // Hover: the mode line only, and nothing when the pointer stays in its cell.
    for (const auto& m : moves) {
      std::vector<uint32_t> before = Frame();
      HeadlessMouseMove(x + m[0], y + m[1]);
      Dispatch();
      EXPECT_TRUE(ChangesLieIn({modeLineBox})) << m[0] << "," << m[1];
      EXPECT_EQ(HeadlessLastPaintChangedPixels() > 0, Frame() != before);
      EXPECT_TRUE(PushedCoversWhatChanged(before));
    }
    ExpectWholeRepaintChangesNothing();

    // Paint steps: the cells of the view and the mode line, at most 10,000 pixels.
    tool = toolPen;
    brush = c.brush;
    curTile = 49;  // a tile of the sheet's gradient, unlike every tile around it
    HeadlessLeftDown(x, y);
    Dispatch();
    for (const auto& m : moves) {
      std::vector<uint32_t> before = Frame();
      HeadlessMouseMove(x + m[0], y + m[1]);
      Dispatch();
      EXPECT_TRUE(ChangesLieIn({mapViewBox, modeLineBox})) << m[0] << "," << m[1];
      EXPECT_LE(HeadlessLastPaintChangedPixels(), 10000) << m[0] << "," << m[1];
      EXPECT_EQ(HeadlessLastPaintChangedPixels() > 0, Frame() != before);
      EXPECT_TRUE(PushedCoversWhatChanged(before));
    }
    HeadlessLeftUp(x, y);
    Dispatch();
    ExpectWholeRepaintChangesNothing();

    // Scrolls over what the stroke placed: the map view and the mode line.
    for (int key : {39, 40, 37, 38}) {
      std::vector<uint32_t> before = Frame();
      HeadlessKey(key);
      Dispatch();
      EXPECT_TRUE(ChangesLieIn({mapViewBox, modeLineBox})) << key;
      EXPECT_TRUE(PushedCoversWhatChanged(before)) << key;
      ExpectWholeRepaintChangesNothing();
    }
  }
}

TEST(WindowRepaint, ManySmallPaintsLeaveTheWholePicture) {
  StartWindow();
  // A mixed session: palette row, level, tool, zoom, block shift, frames and playback, map mode.
  HeadlessLeftDown(palSwatchX0 + 3, palRowY + palRowHeight * 6 + 3);
  HeadlessLeftDown(levelBarX + levelCell * 9 + 3, levelBarY[1] + 3);
  HeadlessLeftDown(toolStripX + toolCell * 6 + 3, toolStripY + 3);
  HeadlessKey(73);
  HeadlessKey(39);
  HeadlessClick(idAnimAdd);
  HeadlessKey(40);
  HeadlessClick(idAnimAdd);
  HeadlessClick(idAnim);
  Dispatch();
  int code = 0;
  for (int i = 0; i < 40; i++) {
    HeadlessAdvanceClock(37);
    while (MessageLoopStep(&code) > 0) {
    }
  }
  HeadlessMouseMove(viewAreaX + 50, viewAreaY + 60);
  HeadlessClick(idMap);
  HeadlessMouseMove(viewAreaX + 70, viewAreaY + 90);
  Dispatch();
  ExpectWholeRepaintChangesNothing();
}

TEST(WindowRepaint, PlaybackRepaintsOnlyWhenThePreviewChanges) {
  StartWindow();
  HeadlessClick(idAnimAdd);
  HeadlessKey(39);
  HeadlessClick(idAnimAdd);
  HeadlessClick(idAnim);
  Dispatch();
  int code = 0;
  int paints = HeadlessPaintCount(), steps = 0;
  uint32_t shown = animShown;
  std::vector<int> stepPaints;
  for (int i = 0; i < 400; i++) {
    HeadlessAdvanceClock(5);
    int before = HeadlessPaintCount();
    uint32_t lastTick = animLastTick;
    ASSERT_EQ(MessageLoopStep(&code), 0);
    if (animLastTick != lastTick) steps++;
    if (HeadlessPaintCount() != before) {
      // A paint of the preview square and its counter only.
      EXPECT_LE(HeadlessLastPaintChangedPixels(), 64 * 64 + 20 * 7 * 15);
      stepPaints.push_back(i);
    }
    shown = animShown;
  }
  (void)shown;
  // 2 s at 500 ms a frame: the frame changes four times, and the counter follows one step later.
  EXPECT_GT(steps, 30);
  EXPECT_LE(HeadlessPaintCount() - paints, 9);
  EXPECT_GE(HeadlessPaintCount() - paints, 4);
  ExpectWholeRepaintChangesNothing();
}

TEST(WindowRepaint, LoopWaitsForTheAnimationsNextStep) {
  StartWindow();
  HeadlessClick(idAnimAdd);
  HeadlessClick(idAnim);
  Dispatch();
  int code = 0;
  EXPECT_EQ(MessageLoopStep(&code), 0);  // a working step just ran
  uint32_t interval = (uint32_t)animInterval;
  EXPECT_EQ(AnimMsUntilTick(), interval / 10 + 2);
  HeadlessAdvanceClock(interval / 10 + 1);
  EXPECT_EQ(AnimMsUntilTick(), 1u);
  EXPECT_EQ(AnimTick(), 0);
  HeadlessAdvanceClock(1);
  EXPECT_EQ(AnimMsUntilTick(), 0u);
  EXPECT_EQ(AnimTick(), 1);

  // The wait ends at once for a pending message, and after the time on a clock that moves.
  HeadlessKey(73);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  Dispatch();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_TIMEOUT);
}

TEST(WindowRepaint, HugeWindowKeepsAFramebufferOfAtMostTheCap) {
  StartWindow();
  Window* w = HeadlessMainWindow();
  const int sizes[][2] = {{32767, 32767}, {32767, 200}, {300, 32767}, {800, 600}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s[0]);
    PlatformResizeClient(w, s[0], s[1]);
    EXPECT_EQ(w->fbWidth, std::min(s[0], framebufferMaxSide));
    EXPECT_EQ(w->fbHeight, std::min(s[1], framebufferMaxSide));
    EXPECT_EQ(w->framebuffer.size(), (size_t)w->fbWidth * w->fbHeight);
    EXPECT_LE(w->framebuffer.size(), (size_t)framebufferMaxSide * framebufferMaxSide);
    Dispatch();
    EXPECT_EQ(HeadlessPixel(sheetViewX + 10, sheetViewY + 10), SheetPixel(10, 10));
  }
}
