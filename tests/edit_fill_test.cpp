// Sheet flood fill: the filled region, the brush patterns, confinement to the rectangle, the
// deepest nesting on a uniform 128 x 128 view, and the plotting order of the nested scan-line
// fill (against a plain recursive reading of it on small pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "edit/edit.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

const uint32_t A = 0x111111, B = 0x223344, C = 0xF00000;

// Draws rows of text onto the sheet at (x0, y0): '.' is A, '#' is B.
void DrawPicture(int x0, int y0, const std::vector<const char*>& rows) {
  for (size_t r = 0; r < rows.size(); r++)
    for (int c = 0; rows[r][c]; c++) SheetPixel(x0 + c, y0 + (int)r) = rows[r][c] == '#' ? B : A;
}

int Fill(int x, int y, int xmin, int xmax, int ymin, int ymax) {
  ClearVisitMap();
  return FillSheet(x, y, C, xmin, xmax, ymin, ymax);
}

// ---- the nested fill written as plain recursion (small rectangles only) ------------------------

std::vector<std::pair<int, int>> refPlots;

uint32_t RefPixel(int x, int y) { return SheetPixel(x, y); }

int RefFill(int x, int y, uint32_t colour, int xmin, int xmax, int ymin, int ymax) {
  uint32_t t = RefPixel(x, y);
  if (t == colour) return -1;
  while (x + 1 <= xmax - 1 && RefPixel(x + 1, y) == t) x++;
  int up = 1, down = 1;
  int k = x;
  if (k < xmin) return 0;
  for (;;) {
    VisitMap[k + y * 256] = 1;
    refPlots.push_back({k, y});
    PlotPoint(k, y, colour);
    if (y - 1 >= ymin) {
      if (up == 1 && RefPixel(k, y - 1) == t) {
        if (VisitMap[k + (y - 1) * 256] == 0) RefFill(k, y - 1, colour, xmin, xmax, ymin, ymax);
        up = 0;
      } else if (RefPixel(k, y - 1) != t) {
        up = 1;
      }
    }
    if (y + 1 <= ymax - 1) {
      if (down == 1 && RefPixel(k, y + 1) == t) {
        if (VisitMap[k + (y + 1) * 256] == 0) RefFill(k, y + 1, colour, xmin, xmax, ymin, ymax);
        down = 0;
      } else if (RefPixel(k, y + 1) != t) {
        down = 1;
      }
    }
    k--;
    if (!(k >= xmin && RefPixel(k, y) == t)) return 0;
  }
}

TEST(FillSheet, SeedAlreadyInTheColourDoesNothing) {
  ResetEditorState();
  MakeSheet(C);
  std::vector<uint32_t> before = SheetCopy();
  EXPECT_EQ(Fill(20, 20, 16, 32, 16, 32), -1);
  EXPECT_EQ(SheetCopy(), before);
  for (int i = 0; i < 65536; i++) ASSERT_EQ(VisitMap[i], 0) << i;
}

TEST(FillSheet, UniformViewRecoloursExactlyTheView) {
  ResetEditorState();
  MakeSheet(A);
  EXPECT_EQ(Fill(21, 30, 16, 32, 16, 32), 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      bool inView = x >= 16 && x < 32 && y >= 16 && y < 32;
      ASSERT_EQ(SheetPixel(x, y), inView ? C : A) << x << "," << y;
    }
}

// Each case: a picture in the 8 x 8 view at (8, 16), a seed, and which pixels end up C ('*').
TEST(FillSheet, RegionShapes) {
  struct Case { const char* name; std::vector<const char*> picture; int sx, sy; std::vector<const char*> result; };
  const Case cases[] = {
      {"ring, fill outside",
       {"........", ".####...", ".#..#...", ".#..#...", ".####...", "........", "........", "........"},
       0, 0,
       {"********", "*####***", "*#..#***", "*#..#***", "*####***", "********", "********", "********"}},
      {"ring, fill the hole",
       {"........", ".####...", ".#..#...", ".#..#...", ".####...", "........", "........", "........"},
       3, 2,
       {"........", ".####...", ".#**#...", ".#**#...", ".####...", "........", "........", "........"}},
      {"touching at a corner only",
       {"...#####", "...#####", "...#####", "###.....", "###.....", "###.....", "###.....", "###....."},
       0, 0,
       {"***#####", "***#####", "***#####", "###.....", "###.....", "###.....", "###.....", "###....."}},
      {"a spiral, filled from its inner end",
       {"........", ".######.", ".#....#.", ".#.##.#.", ".#.#..#.", ".#.####.", ".#......", ".#######"},
       4, 4,
       {"********", "*######*", "*#****#*", "*#*##*#*", "*#*#**#*", "*#*####*", "*#******", "*#######"}},
      {"fill of a border colour",
       {"........", ".####...", ".#..#...", ".#..#...", ".####...", "........", "........", "........"},
       1, 1,
       {"........", ".****...", ".*..*...", ".*..*...", ".****...", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(A);
    DrawPicture(8, 16, c.picture);
    EXPECT_EQ(Fill(8 + c.sx, 16 + c.sy, 8, 16, 16, 24), 0) << c.name;
    for (int r = 0; r < 8; r++)
      for (int col = 0; col < 8; col++) {
        char want = c.result[r][col];
        uint32_t expected = want == '*' ? C : want == '#' ? B : A;
        EXPECT_EQ(SheetPixel(8 + col, 16 + r), expected) << c.name << " at " << col << "," << r;
      }
  }
}

TEST(FillSheet, StaysInsideTheRectangle) {
  ResetEditorState();
  MakeSheet(A);
  // A column of B splits the view; the area right of it only connects through pixels outside.
  for (int y = 16; y < 32; y++) SheetPixel(20, y) = B;
  EXPECT_EQ(Fill(16, 16, 16, 32, 16, 32), 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      uint32_t expected = (x == 20 && y >= 16 && y < 32) ? B : (x >= 16 && x < 20 && y >= 16 && y < 32) ? C : A;
      ASSERT_EQ(SheetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(FillSheet, CheckerboardBrushAndASecondFill) {
  ResetEditorState();
  MakeSheet(A);
  brush = 1;
  EXPECT_EQ(Fill(3, 2, 0, 8, 0, 8), 0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(SheetPixel(x, y), (x + y) % 2 == 0 ? C : A) << x << "," << y;
  EXPECT_EQ(SheetPixel(8, 0), A);
  EXPECT_EQ(SheetPixel(0, 8), A);

  // A pixel left at A is now cut off by its four neighbours: the same brush still leaves it...
  std::vector<uint32_t> before = SheetCopy();
  EXPECT_EQ(Fill(3, 4, 0, 8, 0, 8), 0);
  EXPECT_EQ(SheetCopy(), before);
  // ...and the other checkerboard paints that one pixel only.
  brush = 2;
  EXPECT_EQ(Fill(3, 4, 0, 8, 0, 8), 0);
  before[3 + (255 - 4) * 256] = C;
  EXPECT_EQ(SheetCopy(), before);
}

TEST(FillSheet, QuarterBrushPaintsEvenPixelsOfTheRegion) {
  ResetEditorState();
  MakeSheet(A);
  DrawPicture(0, 0, {"....#...", "....#...", "....#...", "#####...", "........", "........", "........", "........"});
  brush = 4;
  EXPECT_EQ(Fill(1, 1, 0, 8, 0, 8), 0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      bool region = x < 4 && y < 3;
      uint32_t original = (x == 4 && y < 4) || (y == 3 && x < 5) ? B : A;
      uint32_t expected = region && x % 2 == 0 && y % 2 == 0 ? C : original;
      ASSERT_EQ(SheetPixel(x, y), expected) << x << "," << y;
    }
}

// The largest view, uniform, filled from each corner: the nesting goes more than 16000 deep.
TEST(FillSheet, UniformLargestViewFromEveryCorner) {
  const int corners[][2] = {{0, 0}, {127, 0}, {0, 127}, {127, 127}};
  for (auto& s : corners) {
    ResetEditorState();
    MakeSheet(A);
    EXPECT_EQ(Fill(64 + s[0], 128 + s[1], 64, 192, 128, 256), 0);
    int wrong = 0;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        bool inView = x >= 64 && x < 192 && y >= 128;
        if (SheetPixel(x, y) != (inView ? C : A)) wrong++;
      }
    EXPECT_EQ(wrong, 0) << "corner " << s[0] << "," << s[1];
  }
}

// Small random pictures of two or three colours, every brush, random seeds: the same points are
// plotted in the same order as by the recursive fill, and the sheets end up equal.
TEST(FillSheet, SameOrderAsTheRecursiveFill) {
  uint32_t seed = 12345;
  auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  const uint32_t colours[] = {A, B, 0x445566};
  for (int t = 0; t < 200; t++) {
    ResetEditorState();
    MakeSheet(A);
    int side = t % 2 ? 16 : 8;
    int x0 = 8 * (int)(next() % 8), y0 = 8 * (int)(next() % 8);
    int ncol = 2 + (int)(next() % 2);
    int density = 1 + (int)(next() % 4);  // how often the other colours appear
    for (int y = y0 - 1; y < y0 + side + 1; y++)
      for (int x = x0 - 1; x < x0 + side + 1; x++)
        if (x >= 0 && y >= 0 && next() % 6 < (uint32_t)density) SheetPixel(x, y) = colours[1 + next() % (ncol - 1)];
    brush = t % 5;
    int sx = x0 + (int)(next() % side), sy = y0 + (int)(next() % side);
    uint32_t colour = next() % 8 == 0 ? SheetPixel(sx, sy) : C;

    std::vector<uint32_t> start = SheetCopy();
    ClearVisitMap();
    refPlots.clear();
    int refResult = RefFill(sx, sy, colour, x0, x0 + side, y0, y0 + side);
    std::vector<uint32_t> refSheet = SheetCopy();
    std::vector<int32_t> refVisit(VisitMap, VisitMap + 65536);

    memcpy(ChrSheet, start.data(), 4 * start.size());
    ClearVisitMap();
    plotTraceOn = 1;
    plotTraceCount = 0;
    int result = FillSheet(sx, sy, colour, x0, x0 + side, y0, y0 + side);
    plotTraceOn = 0;
    ASSERT_LT(refPlots.size(), (size_t)plotTraceSize);
    std::vector<std::pair<int, int>> plots;
    for (int i = 0; i < plotTraceCount; i++) plots.push_back({plotTrace[i][0], plotTrace[i][1]});

    EXPECT_EQ(result, refResult) << "case " << t;
    EXPECT_EQ(plots, refPlots) << "case " << t << " brush " << brush;
    EXPECT_EQ(SheetCopy(), refSheet) << "case " << t;
    EXPECT_TRUE(std::equal(refVisit.begin(), refVisit.end(), VisitMap)) << "case " << t;
  }
}

// The solid brush with nothing tracing the plots takes a span fill of its own. Random pictures of
// every size of view, blotchy and speckled, with seeds anywhere: it must leave the same sheet and
// the same visited flags as the nested fill (run with the trace on), also when flags in the
// rectangle are already set before the fill.
TEST(FillSheet, SolidFillMatchesTheNestedFill) {
  uint32_t seed = 777;
  auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  const uint32_t colours[] = {A, B, 0x445566};
  const int sides[] = {8, 16, 32, 64, 128};
  for (int t = 0; t < 300; t++) {
    ResetEditorState();
    MakeSheet(A);
    int side = sides[t % 5];
    int x0 = side * (int)(next() % (256 / side)), y0 = side * (int)(next() % (256 / side));
    int ncol = 2 + (int)(next() % 2);
    int density = (int)(next() % 7);  // 0: uniform ... 6: nearly all other colours
    int blob = 1 << (next() % 4);     // patches of 1, 2, 4 or 8 pixels a side
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        uint32_t h = (uint32_t)((x / blob) * 73856093u ^ (y / blob) * 19349663u ^ (uint32_t)t * 83492791u);
        h = h * 2654435761u >> 16;
        if (h % 6 < (uint32_t)density) SheetPixel(x, y) = colours[1 + (h >> 8) % (ncol - 1)];
      }
    int sx = x0 + (int)(next() % side), sy = y0 + (int)(next() % side);
    uint32_t colour = next() % 10 == 0 ? SheetPixel(sx, sy) : C;
    bool marked = t % 7 == 3;  // flags left set inside the rectangle
    std::vector<std::pair<int, int>> marks;
    for (int i = 0; marked && i < 5; i++) marks.push_back({x0 + (int)(next() % side), y0 + (int)(next() % side)});

    std::vector<uint32_t> start = SheetCopy();
    ClearVisitMap();
    for (auto& m : marks) VisitMap[m.first + m.second * 256] = 1;
    plotTraceOn = 1;
    plotTraceCount = 0;
    int nestedResult = FillSheet(sx, sy, colour, x0, x0 + side, y0, y0 + side);
    plotTraceOn = 0;
    std::vector<uint32_t> nestedSheet = SheetCopy();
    std::vector<int32_t> nestedVisit(VisitMap, VisitMap + 65536);

    memcpy(ChrSheet, start.data(), 4 * start.size());
    ClearVisitMap();
    for (auto& m : marks) VisitMap[m.first + m.second * 256] = 1;
    int result = FillSheet(sx, sy, colour, x0, x0 + side, y0, y0 + side);

    EXPECT_EQ(result, nestedResult) << "case " << t;
    ASSERT_EQ(SheetCopy(), nestedSheet) << "case " << t << " side " << side << " density " << density;
    ASSERT_TRUE(std::equal(nestedVisit.begin(), nestedVisit.end(), VisitMap)) << "case " << t;
  }
}

}  // namespace
