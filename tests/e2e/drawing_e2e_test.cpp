// The real program under Xvfb: a line and a filled box drawn with the real mouse in the
// magnifier, seen in the sheet view, and UNDO taking back the last gesture only; pen strokes sent
// in one burst.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

// At zoom 16 with the view at (0, 0), the middle of the magnifier cell of sheet pixel (x, y).
int CellX(int x) { return 10 + 16 * x + 8; }
int CellY(int y) { return 20 + 16 * y + 8; }
int ToolCellX(int cell) { return 10 + 32 * cell + 16; }
const int toolCellY = 335;

// A gesture with the real mouse: press at a, wander, release at b.
void Drag(const RunningEditor& e, int ax, int ay, int bx, int by) {
  MoveTo(e, CellX(ax), CellY(ay));
  MouseDown();
  MoveTo(e, (CellX(ax) + CellX(bx)) / 2 + 20, (CellY(ay) + CellY(by)) / 2 - 10);
  MoveTo(e, CellX(bx), CellY(by));
  MouseUp();
}

// Chooses the palette row to draw with and waits until the swatch shows it; its colour.
uint32_t ChooseRow(const RunningEditor& e, const AssetRun& st, int row) {
  ClickAt(e, 560, 20 + 16 * row + 8);
  WaitForShot(e, [&](const Shot& s) { return s.Get(560, 285) == st.pal[row]; });
  return st.pal[row];
}

}  // namespace

TEST(EndToEndDrawing, LineAndBoxShowInTheSheetAndUndoTakesBackTheBox) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));

  // Draw in a colour the top-left 16 x 16 block does not hold.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) ASSERT_NE(st.sheet.At(x, y), st.pal[13]);
  const uint32_t colour = ChooseRow(e, st, 13);

  // A diagonal line from (1, 8) to (7, 14), then a filled box from (9, 1) to (14, 6).
  std::vector<uint32_t> withLine = st.sheet.px;
  for (int i = 0; i <= 6; i++) withLine[(size_t)(8 + i) * 256 + 1 + i] = colour;
  std::vector<uint32_t> withBox = withLine;
  for (int y = 1; y <= 6; y++)
    for (int x = 9; x <= 14; x++) withBox[(size_t)y * 256 + x] = colour;

  ClickAt(e, ToolCellX(1), toolCellY);
  WaitForShot(e, [](const Shot& s) { return s.Get(10 + 32 + 16, 358) == 0; });  // mark under the line tool
  Drag(e, 1, 8, 7, 14);
  std::string report;
  Shot s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, withLine, 0, 16, 0, 16) == 0; });
  EXPECT_EQ(SheetViewDiffers(s, withLine, 0, 16, 0, 16, &report), 0) << "after the line\n" << report;
  EXPECT_EQ(s.Get(CellX(4), CellY(11)), colour) << "the magnifier shows the line";

  ClickAt(e, ToolCellX(2), toolCellY);
  WaitForShot(e, [](const Shot& s) { return s.Get(10 + 64 + 16, 358) == 0; });
  Drag(e, 9, 1, 14, 6);
  s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, withBox, 0, 16, 0, 16) == 0; });
  report.clear();
  EXPECT_EQ(SheetViewDiffers(s, withBox, 0, 16, 0, 16, &report), 0) << "after the box\n" << report;
  EXPECT_EQ(s.Get(CellX(11), CellY(3)), colour) << "the magnifier shows the box";

  // One level of undo: the snapshot taken at the box's press, which holds the line.
  ClickAt(e, 10 + 32, 278 + 16);
  s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, withLine, 0, 16, 0, 16) == 0; });
  report.clear();
  EXPECT_EQ(SheetViewDiffers(s, withLine, 0, 16, 0, 16, &report), 0) << "after UNDO\n" << report;
  EXPECT_EQ(s.Get(CellX(11), CellY(3)), st.sheet.At(11, 3)) << "the magnifier no longer shows the box";
}

// Two pen strokes sent in one burst, the second pressed right after the first is let go: each
// stroke draws where it went, the second's press included, and nothing between them. The window
// handles each press after the pointer has moved on, so a confinement placed from the pointer's
// position then (and not from the view area's) would hold the next stroke in a shifted rectangle.
TEST(EndToEndDrawing, TwoPenStrokesSentAtOnceStayApart) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));
  const uint32_t colour = ChooseRow(e, st, 13);

  std::vector<uint32_t> want = st.sheet.px;
  for (int round = 0; round < 4; round++) {
    // Stroke one along row 2 + 3k from column 1 to 3, stroke two along the same row from 11 to 13.
    const int y = 2 + 3 * round;
    auto at = [&](int x) {
      return " mousemove --window " + e.window + " -- " + std::to_string(CellX(x)) + " " +
             std::to_string(CellY(y) + e.clientTop);
    };
    RunCommand("xdotool" + at(1) + " mousedown 1" + at(2) + at(3) + " mouseup 1" + at(11) + " mousedown 1" + at(12) +
               at(13) + " mouseup 1");
    for (int x : {1, 2, 3, 11, 12, 13}) want[(size_t)y * 256 + x] = colour;
  }
  std::string report;
  Shot s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, want, 0, 16, 0, 16) == 0; });
  EXPECT_EQ(SheetViewDiffers(s, want, 0, 16, 0, 16, &report), 0) << report;
}
