// Tile placement: the erasing and growing rules of the automatic edge tiles, the map edges and
// the placements that write only their own cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/edit.h"
#include "map/map.h"
#include "tests/fixtures.h"

namespace {

struct CellValue {
  int x, y, v;
};

struct PlaceCase {
  const char* name;
  int fill;                       // every cell holds this first
  std::vector<CellValue> setup;   // then these cells are set
  int block;                      // > 0: cells (8..12, 8..12) hold this value as well
  int brush;
  int tile;
  std::vector<CellValue> places;  // (x, y) placed in order; v unused
  std::vector<CellValue> expect;  // the cells that change; every other cell keeps its value
};

const std::vector<PlaceCase> placeCases = {
    {"GrowOnEmptyMap", 0, {}, 0, 1, 17, {{5, 5, 0}},
     {{4, 5, 24}, {6, 5, 25}, {5, 4, 22}, {5, 6, 23}, {5, 5, 17}}},
    {"GrowSecondCellToTheRight", 0, {}, 0, 1, 17, {{5, 5, 0}, {6, 5, 0}},
     {{4, 5, 24}, {5, 4, 22}, {5, 6, 23}, {5, 5, 17},
      {7, 5, 25}, {6, 4, 22}, {6, 6, 23}, {6, 5, 17}}},
    {"GrowThirdCellAboveMakesCorner", 0, {}, 0, 1, 17, {{5, 5, 0}, {6, 5, 0}, {5, 4, 0}},
     {{4, 5, 24}, {5, 6, 23}, {5, 5, 17}, {7, 5, 25}, {6, 6, 23}, {6, 5, 17},
      {4, 4, 24}, {6, 4, 19}, {5, 3, 22}, {5, 4, 17}}},
    {"EraseInBlockOfOnes", 0, {}, 1, 2, 0, {{10, 10, 0}},
     {{9, 10, 9}, {11, 10, 8}, {10, 9, 7}, {10, 11, 6}, {10, 10, 0}}},
    {"EraseTurnsBordersIntoCorners", 0,
     {{20, 20, 1}, {19, 20, 6}, {21, 20, 7}, {20, 19, 8}, {20, 21, 9}}, 0, 1, 0, {{20, 20, 0}},
     {{19, 20, 3}, {21, 20, 4}, {20, 19, 4}, {20, 21, 3}, {20, 20, 0}}},
    {"ZeroOnZeroWritesOnlyTheCell", 0,
     {{19, 20, 1}, {21, 20, 2}, {20, 19, 3}, {20, 21, 4}}, 0, 1, 0, {{20, 20, 0}}, {}},
    {"ZeroOnGrownSetWritesOnlyTheCell", 0,
     {{20, 20, 22}, {19, 20, 1}, {21, 20, 1}, {20, 19, 1}, {20, 21, 1}}, 0, 1, 0, {{20, 20, 0}},
     {{20, 20, 0}}},
    {"SixtyFiveOnZeroWritesOnlyTheCell", 0,
     {{19, 20, 64}, {21, 20, 66}, {20, 19, 64}, {20, 21, 70}}, 0, 1, 65, {{20, 20, 0}},
     {{20, 20, 65}}},
    {"SixtyFiveOnSixtyFourGrowsSetFortyEight", 0,
     {{20, 20, 64}, {19, 20, 64}, {21, 20, 66}, {20, 19, 0}, {20, 21, 70}}, 0, 1, 65, {{20, 20, 0}},
     {{19, 20, 72}, {21, 20, 73}, {20, 21, 71}, {20, 20, 65}}},
    {"EightyOneOnSixtyFourSurroundedBySixtyFour", 64, {}, 0, 3, 81, {{40, 50, 0}},
     {{39, 50, 88}, {41, 50, 89}, {40, 49, 86}, {40, 51, 87}, {40, 50, 81}}},
    {"EightyOneOnEightyIsNotGround", 80, {}, 0, 1, 81, {{40, 50, 0}}, {{40, 50, 81}}},
    {"ThirtyThreeGrowsOnZeroGround", 0, {{30, 30, 34}}, 0, 1, 33, {{31, 30, 0}},
     {{30, 30, 40}, {32, 30, 41}, {31, 29, 38}, {31, 31, 39}, {31, 30, 33}}},
    {"FortyNineOnOtherSetsPieceWritesOnlyTheCell", 0, {{31, 30, 34}}, 0, 1, 49, {{31, 30, 0}},
     {{31, 30, 49}}},
    {"SeventeenOnFiveWritesOnlyTheCell", 0, {{12, 7, 5}}, 0, 1, 17, {{12, 7, 0}}, {{12, 7, 17}}},
    {"BrushZeroGrowsNothing", 0, {}, 0, 0, 17, {{5, 5, 0}}, {{5, 5, 17}}},
    {"BrushZeroErasesNothing", 0, {}, 1, 0, 0, {{10, 10, 0}}, {{10, 10, 0}}},
    // At the edges the missing neighbour is neither read nor written: with every cell a member
    // of set 0, a neighbour reached through the column-major layout would show up as changed.
    {"TopLeftCorner", 0, {}, 0, 1, 17, {{0, 0, 0}}, {{1, 0, 25}, {0, 1, 23}, {0, 0, 17}}},
    {"BottomRightCorner", 0, {}, 0, 1, 17, {{127, 127, 0}},
     {{126, 127, 24}, {127, 126, 22}, {127, 127, 17}}},
    {"TopRow", 0, {}, 0, 1, 17, {{5, 0, 0}}, {{4, 0, 24}, {6, 0, 25}, {5, 1, 23}, {5, 0, 17}}},
    {"BottomRow", 0, {}, 0, 1, 17, {{5, 127, 0}},
     {{4, 127, 24}, {6, 127, 25}, {5, 126, 22}, {5, 127, 17}}},
    {"LeftColumn", 0, {}, 0, 1, 17, {{0, 5, 0}}, {{1, 5, 25}, {0, 4, 22}, {0, 6, 23}, {0, 5, 17}}},
    {"RightColumn", 0, {}, 0, 1, 17, {{127, 5, 0}},
     {{126, 5, 24}, {127, 4, 22}, {127, 6, 23}, {127, 5, 17}}},
    {"EraseAtTopLeftCorner", 0, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {127, 0, 1}, {0, 127, 1}}, 0, 1, 0,
     {{0, 0, 0}}, {{1, 0, 8}, {0, 1, 6}, {0, 0, 0}}},
};

class PlaceTileCase : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTileCase, ChangesExactlyTheExpectedCells) {
  ResetEditorState();
  const PlaceCase& c = GetParam();
  memset(map_data, c.fill, sizeof map_data);
  if (c.block > 0)
    for (int x = 8; x <= 12; x++)
      for (int y = 8; y <= 12; y++) MapCell(x, y) = (uint8_t)c.block;
  for (const CellValue& s : c.setup) MapCell(s.x, s.y) = (uint8_t)s.v;
  std::vector<uint8_t> want(map_data, map_data + sizeof map_data);
  for (const CellValue& e : c.expect) want[e.x * 128 + e.y] = (uint8_t)e.v;

  brush = c.brush;
  curTile = (uint8_t)c.tile;
  for (const CellValue& p : c.places) PlaceTile(p.x, p.y);

  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++)
      EXPECT_EQ(MapCell(x, y), want[x * 128 + y]) << "cell (" << x << ", " << y << ")";
  EXPECT_EQ(curTile, c.tile);
  EXPECT_EQ(brush, c.brush);
}

INSTANTIATE_TEST_SUITE_P(PlaceTile, PlaceTileCase, testing::ValuesIn(placeCases),
                         [](const testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// Every ring piece and the ground of each grown set, as left, right, upper and lower neighbour of
// a placed centre: the piece a neighbour becomes is the role the table names for it.
TEST(PlaceTile, GrowingRuleForEveryRoleOfEverySet) {
  const int bases[5] = {0, 16, 32, 48, 64};
  // Roles relative to the base: ground (0 means the ground tile), 18..25.
  const int roles[9] = {0, 18, 19, 20, 21, 22, 23, 24, 25};
  // Expected new role per side (left, right, up, down) for each old role.
  const int left[9] = {24, 24, 24, 24, 24, 18, 20, 24, 24};
  const int right[9] = {25, 25, 25, 25, 25, 19, 21, 25, 25};
  const int up[9] = {22, 22, 22, 22, 22, 22, 22, 18, 19};
  const int down[9] = {23, 23, 23, 23, 23, 23, 23, 20, 21};
  for (int b : bases) {
    int ground = b >= 48 ? 64 : 0;
    for (int r = 0; r < 9; r++) {
      ResetEditorState();
      int old = roles[r] == 0 ? ground : b + roles[r];
      memset(map_data, 200, sizeof map_data);  // 200 belongs to no set
      MapCell(60, 60) = (uint8_t)ground;
      MapCell(59, 60) = MapCell(61, 60) = MapCell(60, 59) = MapCell(60, 61) = (uint8_t)old;
      brush = 4;
      curTile = (uint8_t)(b + 17);
      PlaceTile(60, 60);
      SCOPED_TRACE("base " + std::to_string(b) + ", old " + std::to_string(old));
      EXPECT_EQ(MapCell(59, 60), b + left[r]);
      EXPECT_EQ(MapCell(61, 60), b + right[r]);
      EXPECT_EQ(MapCell(60, 59), b + up[r]);
      EXPECT_EQ(MapCell(60, 61), b + down[r]);
      EXPECT_EQ(MapCell(60, 60), b + 17);
      EXPECT_EQ(MapCell(59, 59), 200);
    }
  }
}

// Placing through PlotPoint in map mode is PlaceTile: the colour plays no part.
TEST(PlaceTile, PlotPointInMapModePlacesTheTile) {
  ResetEditorState();
  mapMode = 1;
  brush = 1;
  curTile = 17;
  PlotPoint(5, 5, 0x123456);
  EXPECT_EQ(MapCell(5, 5), 17);
  EXPECT_EQ(MapCell(4, 5), 24);
}

}  // namespace
