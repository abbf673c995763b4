// The map flood fill: which cells an area takes in, the map edges, a deep serpentine area, and
// agreement with a plain recursive scan-line fill on random maps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// Builds the map from rows of text, one character per cell from (0, 0): '.' is 0, '#' is 1,
// 'o' is 18 (a ring piece of set 0); cells not covered hold `rest`.
void DrawMap(const std::vector<std::string>& rows, int rest) {
  memset(map_data, rest, sizeof map_data);
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++) {
      char c = rows[y][x];
      MapCell((int)x, (int)y) = c == '.' ? 0 : c == 'o' ? 18 : 1;
    }
}

// Expected map after a fill: each 'F' in `filled` marks a cell that must hold curTile; every
// other cell must keep its value from `before`.
void ExpectFilled(const std::vector<uint8_t>& before, const std::vector<std::string>& filled, int tile) {
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) {
      bool f = y < (int)filled.size() && x < (int)filled[y].size() && filled[y][x] == 'F';
      EXPECT_EQ(MapCell(x, y), f ? tile : before[x * 128 + y]) << "cell (" << x << ", " << y << ")";
      EXPECT_EQ(VisitMap[y * 128 + x], f ? 1 : 0) << "visited flag of (" << x << ", " << y << ")";
    }
}

struct FillCase {
  const char* name;
  std::vector<std::string> map;     // drawn over a map of 1s
  int x, y;                         // the pressed cell
  std::vector<std::string> filled;  // 'F' where curTile must end up
};

const std::vector<FillCase> fillCases = {
    {"UShapeFromLeftArm",
     {"#######",
      "#.###.#",
      "#.###.#",
      "#.....#",
      "#######"},
     1, 1,
     {"       ",
      " F   F ",
      " F   F ",
      " FFFFF ",
      "       "}},
    // Entered at the bottom, the two arms are two separate stretches above one run.
    {"InvertedUFromRightArm",
     {"#######",
      "#.....#",
      "#.#.#.#",
      "#.#.#.#",
      "#######"},
     5, 3,
     {"       ",
      " FFFFF ",
      " F F F ",
      " F F F ",
      "       "}},
    // Two arms that meet again in a lower row after splitting around an island.
    {"RingAroundIsland",
     {"########",
      "#......#",
      "#.####.#",
      "#.#..#.#",
      "#.####.#",
      "#......#",
      "########"},
     3, 1,
     {"        ",
      " FFFFFF ",
      " F    F ",
      " F    F ",
      " F    F ",
      " FFFFFF ",
      "        "}},
    // Cells touching the area only at a corner keep their value.
    {"CornerContactsNotJoined",
     {"#####",
      "#.#.#",
      "##.##",
      "#.#.#",
      "#####"},
     2, 2,
     {"     ",
      "     ",
      "  F  ",
      "     ",
      "     "}},
    // The boundary holds ring pieces of set 0: the fill does not grow edge tiles.
    {"NoEdgeTilesAroundTheArea",
     {"ooooo",
      "o...o",
      "o...o",
      "ooooo"},
     2, 2,
     {"     ",
      " FFF ",
      " FFF ",
      "     "}},
};

class MapFillCase : public testing::TestWithParam<FillCase> {};

TEST_P(MapFillCase, FillsTheEdgeConnectedArea) {
  ResetEditorState();
  const FillCase& c = GetParam();
  DrawMap(c.map, 1);
  std::vector<uint8_t> before(map_data, map_data + sizeof map_data);
  brush = 1;
  curTile = 17;
  EXPECT_EQ(FillMap(c.x, c.y), 0);
  ExpectFilled(before, c.filled, 17);
}

INSTANTIATE_TEST_SUITE_P(MapFill, MapFillCase, testing::ValuesIn(fillCases),
                         [](const testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST(MapFill, CellAlreadyHoldingTheTileChangesNothing) {
  ResetEditorState();
  MapCell(3, 4) = 9;
  MapCell(4, 4) = 9;
  curTile = 9;
  EXPECT_EQ(FillMap(3, 4), -1);
  EXPECT_EQ(MapCell(3, 4), 9);
  EXPECT_EQ(MapCell(4, 4), 9);
  EXPECT_EQ(MapCell(2, 4), 0);
  for (int i = 0; i < 65536; i++) ASSERT_EQ(VisitMap[i], 0);
}

TEST(MapFill, EmptyMapTurnsEveryCellFromAnySeed) {
  const int seeds[4][2] = {{0, 0}, {127, 127}, {64, 3}, {0, 127}};
  for (const auto& s : seeds) {
    ResetEditorState();
    curTile = 5;
    EXPECT_EQ(FillMap(s[0], s[1]), 0);
    for (int i = 0; i < 16384; i++) {
      ASSERT_EQ(map_data[i], 5) << "seed (" << s[0] << ", " << s[1] << ") index " << i;
      ASSERT_EQ(VisitMap[i], 1);
    }
    for (int i = 16384; i < 65536; i++) ASSERT_EQ(VisitMap[i], 0);
  }
}

// An area made of the four edges of the map only: every edge cell is filled, the inside and
// nothing beyond the map is touched.
TEST(MapFill, FrameAlongTheMapEdges) {
  ResetEditorState();
  memset(map_data, 0, sizeof map_data);
  for (int x = 1; x < 127; x++)
    for (int y = 1; y < 127; y++) MapCell(x, y) = 3;
  curTile = 7;
  EXPECT_EQ(FillMap(127, 64), 0);
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) {
      bool edge = x == 0 || x == 127 || y == 0 || y == 127;
      ASSERT_EQ(MapCell(x, y), edge ? 7 : 3) << x << ", " << y;
    }
}

// A comb whose teeth are one cell wide, joined alternately at the top and the bottom: a single
// chain of about 8000 one-cell runs, the deepest nesting a 128 x 128 map allows.
TEST(MapFill, SerpentineCombOverTheWholeMap) {
  ResetEditorState();
  memset(map_data, 1, sizeof map_data);
  for (int x = 0; x < 128; x += 2)
    for (int y = 0; y < 128; y++) MapCell(x, y) = 0;
  for (int x = 1; x < 128; x += 2) MapCell(x, (x / 2) % 2 ? 127 : 0) = 0;
  std::vector<uint8_t> before(map_data, map_data + sizeof map_data);
  curTile = 2;
  EXPECT_EQ(FillMap(0, 127), 0);
  for (int i = 0; i < 16384; i++) ASSERT_EQ(map_data[i], before[i] == 0 ? 2 : 1) << i;
}

// The fill as a plain recursive scan line, transcribed directly, as the reference.
int RecursiveFill(int x, int y) {
  int seed = MapCell(x, y);
  if (seed == curTile) return -1;
  int xR = x;
  while (xR < 127 && MapCell(xR + 1, y) == seed) xR++;
  int upArmed = 1, downArmed = 1;
  for (int col = xR; col >= 0 && MapCell(col, y) == seed; col--) {
    MapCell(col, y) = curTile;
    VisitMap[y * 128 + col] = 1;
    if (y >= 1) {
      if (upArmed == 1 && MapCell(col, y - 1) == seed) {
        if (!VisitMap[(y - 1) * 128 + col]) RecursiveFill(col, y - 1);
        upArmed = 0;
      } else if (MapCell(col, y - 1) != seed) {
        upArmed = 1;
      }
    }
    if (y <= 126) {
      if (downArmed == 1 && MapCell(col, y + 1) == seed) {
        if (!VisitMap[(y + 1) * 128 + col]) RecursiveFill(col, y + 1);
        downArmed = 0;
      } else if (MapCell(col, y + 1) != seed) {
        downArmed = 1;
      }
    }
  }
  return 0;
}

TEST(MapFill, AgreesWithRecursiveFillOnRandomMaps) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 60; round++) {
    ResetEditorState();
    int values = 2 + round % 3;  // 2 to 4 tile values: large, tangled areas
    for (int i = 0; i < 16384; i++) map_data[i] = (uint8_t)(rng() % values);
    int x = (int)(rng() % 128), y = (int)(rng() % 128);
    curTile = (uint8_t)(rng() % (values + 1));
    std::vector<uint8_t> start(map_data, map_data + sizeof map_data);

    int got = FillMap(x, y);
    std::vector<uint8_t> gotMap(map_data, map_data + sizeof map_data);
    std::vector<int32_t> gotVisit(VisitMap, VisitMap + 16384);

    memcpy(map_data, start.data(), sizeof map_data);
    memset(VisitMap, 0, sizeof VisitMap);
    int want = RecursiveFill(x, y);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(got, want);
    EXPECT_EQ(gotMap, std::vector<uint8_t>(map_data, map_data + sizeof map_data));
    EXPECT_EQ(gotVisit, std::vector<int32_t>(VisitMap, VisitMap + 16384));
  }
}

}  // namespace
