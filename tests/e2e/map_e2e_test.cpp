// The real program under Xvfb in map mode: a tile chosen on the sheet view, automatic edge tiles
// switched on from the tool strip, a pen stroke and a line on the map, and the map file written
// through the real save dialog.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_util.h"
#include "tests/fixtures.h"

namespace {

// At zoom 16 with the map origin at (0, 0), the middle of map cell (x, y) in the view area.
int MapCellX(int x) { return 10 + 16 * x + 8; }
int MapCellY(int y) { return 20 + 16 * y + 8; }

using MapCells = std::map<std::pair<int, int>, int>;  // (x, y) -> tile; cells not listed hold 0

// At zoom 16 the map view copies each cell's tile 1:1; the red guides are drawn over it.
int MapViewDiffers(const Shot& s, const Shot& sheet, const MapCells& cells, std::string* report = nullptr) {
  int wrong = 0;
  for (int cy = 0; cy < 16; cy++)
    for (int cx = 0; cx < 16; cx++) {
      auto it = cells.find({cx, cy});
      int t = it == cells.end() ? 0 : it->second;
      for (int j = 0; j < 16; j++)
        for (int i = 0; i < 16; i++) {
          uint32_t got = s.Get(10 + 16 * cx + i, 20 + 16 * cy + j);
          if (got == 0xFF0000 || got == sheet.At((t / 16) * 16 + i, (t % 16) * 16 + j)) continue;
          if (wrong++ == 0 && report)
            *report = "map cell " + std::to_string(cx) + "," + std::to_string(cy) + " does not show tile " +
                      std::to_string(t);
        }
    }
  return wrong;
}

}  // namespace

TEST(EndToEndMap, EdgeTilesFromPenAndLineReachTheMapFile) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));

  KeyPress(e, "m");
  // Map mode with the grid on shows the red screen-size guides over the view area.
  Shot s = WaitForShot(e, [](const Shot& s) { return s.Get(65, 100) == 0xFF0000; });
  ASSERT_EQ(s.Get(65, 100), 0xFF0000u) << "no map mode after M";

  // Tile 17 (sheet (16, 16)) from the sheet view: the green outline moves around it.
  ClickAt(e, sheetViewX + 16 + 5, sheetViewY + 16 + 5);
  WaitForShot(e, [](const Shot& s) { return s.Get(sheetViewX + 32, sheetViewY + 24) == 0x00FF00; });
  // A brush cell other than the first switches the edge tiles on; its mark turns black.
  ClickAt(e, 10 + 6 * 32 + 16, 335);
  WaitForShot(e, [](const Shot& s) { return s.Get(10 + 6 * 32 + 16, 358) == 0; });

  // Pen: press on cell (3, 3), move to (6, 3), release. Each placement of 17 on ground tile 0
  // turns its ground neighbours into border pieces; the later placements along the stroke turn
  // the borders between them back into centres.
  MoveTo(e, MapCellX(3), MapCellY(3));
  MouseDown();
  MoveTo(e, MapCellX(6), MapCellY(3));
  MouseUp();
  MapCells want;
  for (int x = 3; x <= 6; x++) {
    want[{x, 3}] = 17;
    want[{x, 2}] = 22;  // top border
    want[{x, 4}] = 23;  // bottom border
  }
  want[{2, 3}] = 24;  // left border
  want[{7, 3}] = 25;  // right border
  std::string report;
  s = WaitForShot(e, [&](const Shot& s) { return MapViewDiffers(s, st.sheet, want) == 0; });
  EXPECT_EQ(MapViewDiffers(s, st.sheet, want, &report), 0) << "after the pen: " << report;

  // Line tool: press on (10, 5), wander, release on (10, 9).
  ClickAt(e, 10 + 32 + 16, 335);
  WaitForShot(e, [](const Shot& s) { return s.Get(10 + 32 + 16, 358) == 0; });
  MoveTo(e, MapCellX(10), MapCellY(5));
  MouseDown();
  MoveTo(e, MapCellX(13), MapCellY(12));
  MoveTo(e, MapCellX(10), MapCellY(9));
  MouseUp();
  for (int y = 5; y <= 9; y++) {
    want[{10, y}] = 17;
    want[{9, y}] = 24;
    want[{11, y}] = 25;
  }
  want[{10, 4}] = 22;
  want[{10, 10}] = 23;
  s = WaitForShot(e, [&](const Shot& s) { return MapViewDiffers(s, st.sheet, want) == 0; });
  report.clear();
  EXPECT_EQ(MapViewDiffers(s, st.sheet, want, &report), 0) << "after the line: " << report;

  // SAVE in map mode: the map save dialog, then 16384 bytes, row by row.
  ClickAt(e, 104 + 40, 420 + 13);
  std::string path = st.dir + "/field.map";
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, path));
  ASSERT_TRUE(WaitForFile(path, 16384));
  std::vector<uint8_t> expected(16384, 0);
  for (const auto& [cell, tile] : want) expected[(size_t)cell.second * 128 + cell.first] = (uint8_t)tile;
  std::vector<uint8_t> got = ReadBytes(path);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++)
    if (got[i] != expected[i]) {
      ADD_FAILURE() << "map byte " << i << " (cell " << i % 128 << "," << i / 128 << "): " << (int)got[i]
                    << ", want " << (int)expected[i];
      break;
    }
}
