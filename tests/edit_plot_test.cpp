// Brush plotting, lines and boxes: the brush patterns, the plotting order of lines and boxes,
// and plotting through tile placement in map mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// Points are {x, y} pairs. Vector equality compares order as well as content, so the trace tests
// check the sequence of plots, not just the pixels covered.
typedef std::vector<std::pair<int, int>> Points;

void StartTrace() {
  // Call this right before the draw under test: it sets the count back to zero, so plots from an
  // earlier case don't end up in the next list.
  plotTraceOn = 1;
  plotTraceCount = 0;
}

Points StopTrace() {
  plotTraceOn = 0;
  Points out;
  // Only the first plotTraceCount entries belong to this trace; they are copied in the order they
  // were recorded.
  for (int i = 0; i < plotTraceCount; i++) out.push_back({plotTrace[i][0], plotTrace[i][1]});
  return out;
}

// The sheet pixels that differ from the background.
Points ChangedPixels(uint32_t background) {
  Points out;
  // The scan runs row by row, so expected lists must be sorted by y, then x, whatever order the
  // pixels were drawn in. A pixel painted in the background colour does not show up.
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      if (SheetPixel(x, y) != background) out.push_back({x, y});
  return out;
}

TEST(PlotBrush, PatternsAdmitTheirPixels) {
  struct Case { int brush, x, y, set; };
  // Going by these cases, brush 1 paints where x + y is even (3 + 5 = 8) and brush 2 where it is
  // odd (3 + 4 = 7). Brush 4 paints where both coordinates are even, and brush 3 everywhere else.
  // The numbers 5 and -1 paint nothing.
  const Case cases[] = {
      {0, 3, 4, 1}, {0, 0, 0, 1},
      {1, 3, 5, 1}, {1, 3, 4, 0}, {1, 0, 0, 1},
      {2, 3, 5, 0}, {2, 3, 4, 1}, {2, 0, 0, 0},
      {3, 2, 4, 0}, {3, 2, 5, 1}, {3, 3, 4, 1}, {3, 3, 5, 1},
      {4, 2, 4, 1}, {4, 2, 5, 0}, {4, 3, 4, 0}, {4, 3, 5, 0},
      {5, 2, 4, 0}, {-1, 2, 4, 0},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(0x111111);
    brush = c.brush;
    PlotPoint(c.x, c.y, 0xF00000);
    Points expected;
    if (c.set) expected.push_back({c.x, c.y});
    EXPECT_EQ(ChangedPixels(0x111111), expected) << "brush " << c.brush << " at " << c.x << "," << c.y;
  }
}

TEST(PlotBrush, PointsOffTheSheetAreDropped) {
  ResetEditorState();
  MakeSheet(0x111111);
  // Each point is one step outside. Rows are stored bottom up, so an unchecked (-1, 0) would land
  // on (255, 1) and (256, 255) on (0, 254), where the scan would find them.
  PlotPoint(-1, 0, 0xF00000);
  PlotPoint(0, 256, 0xF00000);
  PlotPoint(256, 255, 0xF00000);
  EXPECT_TRUE(ChangedPixels(0x111111).empty());
}

TEST(PlotBrush, HorizontalLineWithCheckerboard) {
  ResetEditorState();
  MakeSheet(0x111111);
  brush = 1;
  // The arguments are x0, x1, y0, y1: row 3 from x = 0 to 7. With y odd, x + y is even at the odd
  // x.
  DrawLine(0, 7, 3, 3, 0x00F000);
  EXPECT_EQ(ChangedPixels(0x111111), (Points{{1, 3}, {3, 3}, {5, 3}, {7, 3}}));
}

TEST(PlotMapMode, PlacesTheCurrentTileAndLeavesTheSheet) {
  ResetEditorState();
  MakeSheet(0x111111);
  mapMode = 1;
  curTile = 37;
  brush = 0;
  // An outline two rows high has no interior, so all six cells get tile 37.
  DrawBox(2, 4, 1, 2, 0xF00000, 0);
  for (int x = 0; x < 8; x++)
    for (int y = 0; y < 8; y++) {
      bool inBox = x >= 2 && x <= 4 && y >= 1 && y <= 2;
      EXPECT_EQ(MapCell(x, y), inBox ? 37 : 0) << x << "," << y;
    }
  EXPECT_TRUE(ChangedPixels(0x111111).empty());
}

TEST(LineOrder, WorkedLines) {
  struct Case { int x0, x1, y0, y1; Points points; };
  // The points come in pairs from both ends towards the middle. With an odd count the middle point
  // comes last and once: (2, 1) in the first line, whose exact height there is 0.5.
  const Case cases[] = {
      {0, 4, 0, 1, {{0, 0}, {4, 1}, {1, 0}, {3, 1}, {2, 1}}},
      {0, 5, 0, 2, {{0, 0}, {5, 2}, {1, 0}, {4, 2}, {2, 1}, {3, 1}}},
      {0, 2, 0, 1, {{0, 0}, {2, 1}, {1, 1}}},
      {7, 0, 0, 3, {{7, 0}, {0, 3}, {6, 0}, {1, 3}, {5, 1}, {2, 2}, {4, 1}, {3, 2}}},
      {0, 0, 0, 7, {{0, 0}, {0, 7}, {0, 1}, {0, 6}, {0, 2}, {0, 5}, {0, 3}, {0, 4}}},
      {2, 2, 5, 5, {{2, 5}}},
      {0, 3, 0, 3, {{0, 0}, {3, 3}, {1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(0);
    StartTrace();
    EXPECT_EQ(DrawLine(c.x0, c.x1, c.y0, c.y1, 0xF00000), 0);
    EXPECT_EQ(StopTrace(), c.points) << "DrawLine(" << c.x0 << ", " << c.x1 << ", " << c.y0 << ", " << c.y1 << ")";
  }
}

// Any line: one point per value of the major coordinate, both ends included, each step moving
// the minor coordinate by at most one, and B's half the point reflection of A's.
TEST(LineOrder, EveryLineCoversItsMajorAxisOnce) {
  ResetEditorState();
  MakeSheet(0);
  // The fixed seed repeats the same lines on every run with the same C library.
  srand(7);
  for (int t = 0; t < 300; t++) {
    int x0 = rand() % 40, x1 = rand() % 40, y0 = rand() % 40, y1 = rand() % 40;
    StartTrace();
    DrawLine(x0, x1, y0, y1, 1);
    Points p = StopTrace();
    int ax = abs(x1 - x0), ay = abs(y1 - y0);
    int major = ax >= ay ? ax : ay;
    // This must stop the test on failure, because the checks below index into p.
    ASSERT_EQ((int)p.size(), major + 1) << x0 << " " << x1 << " " << y0 << " " << y1;
    EXPECT_EQ(p[0], std::make_pair(x0, y0));
    if (major > 0) {
      EXPECT_EQ(p[1], std::make_pair(x1, y1));
    }
    std::set<int> seen;
    for (auto& q : p) seen.insert(ax >= ay ? q.first : q.second);
    EXPECT_EQ((int)seen.size(), major + 1);
    // For (0, 0) to (4, 1), the pair (1, 0) and (3, 1) adds up to (4, 1). The bound leaves out an
    // unpaired middle point.
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      // A_i and B_i are point reflections through the line's middle.
      EXPECT_EQ(p[i].first + p[i + 1].first, x0 + x1);
      EXPECT_EQ(p[i].second + p[i + 1].second, y0 + y1);
    }
  }
}

TEST(BoxOrder, OutlineFilledAndDegenerate) {
  struct Case { int x0, x1, y0, y1, filled; Points points; };
  // Corners may come in either order: 5, 2 and 7, 3 become columns 2 to 5 and rows 3 to 7. Columns
  // go left to right, each from the lowest y up; the inner columns of an outline give just their
  // two end points, and a box one row high plots each point once.
  const Case cases[] = {
      {5, 2, 7, 3, 0,
       {{2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {3, 3}, {3, 7}, {4, 3}, {4, 7},
        {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}}},
      {1, 0, 3, 1, 1, {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}}},
      {4, 4, 6, 6, 0, {{4, 6}}},
      {3, 3, 2, 4, 0, {{3, 2}, {3, 3}, {3, 4}}},   // one column wide: same as filled
      {3, 3, 2, 4, 1, {{3, 2}, {3, 3}, {3, 4}}},
      {0, 2, 1, 1, 2, {{0, 1}, {1, 1}, {2, 1}}},   // any value but 1 is an outline
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(0);
    StartTrace();
    EXPECT_EQ(DrawBox(c.x0, c.x1, c.y0, c.y1, 0xF00000, c.filled), 0);
    EXPECT_EQ(StopTrace(), c.points) << "DrawBox(" << c.x0 << ", " << c.x1 << ", " << c.y0 << ", "
                                     << c.y1 << ", " << c.filled << ")";
  }
}

}  // namespace
