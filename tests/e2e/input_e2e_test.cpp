// The real program under Xvfb, driven with the real pointer and keyboard: palette rows and level
// bars, the zoom buttons and keys as the magnifier grid shows them, and the pointer held inside
// the view area while a stroke is drawn.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

// Client points of the panels.
int PalRowY(int i) { return 20 + 16 * i + 8; }
const int palRowX = 560;
int LevelCellX(int k) { return 336 + 16 * k + 8; }
int LevelCellY(int channel) { return 308 + 30 * channel; }  // red, green, blue

// The inside of the current-colour swatch (its box is 545..586 x 278..293 with a black outline).
bool SwatchIs(const Shot& s, uint32_t colour) {
  for (int y = 279; y <= 292; y++)
    for (int x = 546; x <= 585; x++)
      if (s.Get(x, y) != colour) return false;
  return true;
}

// Level cell k of a channel: a shade 13k + 50 of that channel up to the entry's level, black above.
uint32_t ExpectedCell(uint32_t entry, int channel, int k) {
  int level = (int)(entry >> (20 - 8 * channel)) & 0xF;
  if (k > level) return 0;
  return (uint32_t)(13 * k + 50) << (16 - 8 * channel);
}

bool BarsShow(const Shot& s, uint32_t entry) {
  for (int channel = 0; channel < 3; channel++)
    for (int k = 0; k < 16; k++)
      if (s.Get(LevelCellX(k), LevelCellY(channel)) != ExpectedCell(entry, channel, k)) return false;
  return true;
}

std::string Hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06X", v);
  return buf;
}

}  // namespace

TEST(EndToEndInput, PaletteRowsSelectAndLevelCellsEditTheEntry) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));

  for (int row : {13, 0, 6, 15}) {
    SCOPED_TRACE("palette row " + std::to_string(row));
    ClickAt(e, palRowX, PalRowY(row));
    Shot s = WaitForShot(e, [&](const Shot& s) { return SwatchIs(s, st.pal[row]) && BarsShow(s, st.pal[row]); });
    EXPECT_TRUE(SwatchIs(s, st.pal[row])) << "swatch " << Hex(s.Get(560, 285)) << ", entry " << Hex(st.pal[row]);
    EXPECT_TRUE(BarsShow(s, st.pal[row]));
    // The selected row shows white beside its swatch, the others black.
    for (int i = 0; i < 16; i++) EXPECT_EQ(s.Get(547, PalRowY(i)), i == row ? 0xFFFFFFu : 0u) << "row " << i;
  }

  // Edit one entry channel by channel; the pixels of its colour follow it.
  const int row = 13;
  ClickAt(e, palRowX, PalRowY(row));
  WaitForShot(e, [&](const Shot& s) { return SwatchIs(s, st.pal[row]); });
  int pixelsOfEntry = 0;
  for (uint32_t p : st.sheet.px) pixelsOfEntry += p == st.pal[row];
  ASSERT_GT(pixelsOfEntry, 0) << "the starting sheet should use entry " << row;
  struct Edit {
    int channel, level;
    uint32_t entry;  // after the edit
  };
  const uint32_t start = st.pal[row];
  ASSERT_EQ(start, 0xD03030u) << "the edits below are written for the red of the starting palette";
  const Edit edits[] = {{0, 5, 0x503030}, {1, 9, 0x509030}, {2, 0, 0x509000}};
  uint32_t entry = start;
  for (const Edit& edit : edits) {
    SCOPED_TRACE("channel " + std::to_string(edit.channel) + " level " + std::to_string(edit.level));
    ClickAt(e, LevelCellX(edit.level), LevelCellY(edit.channel));
    Shot s = WaitForShot(e, [&](const Shot& s) { return SwatchIs(s, edit.entry) && BarsShow(s, edit.entry); });
    EXPECT_TRUE(SwatchIs(s, edit.entry)) << "swatch " << Hex(s.Get(560, 285)) << ", want " << Hex(edit.entry);
    EXPECT_TRUE(BarsShow(s, edit.entry));
    EXPECT_EQ(s.Get(566, PalRowY(row)), edit.entry) << "the row's own swatch";
    entry = edit.entry;
  }

  // The sheet view: every pixel of the old colour now has the new one, all others are as read.
  std::vector<uint32_t> want = st.sheet.px;
  for (uint32_t& p : want)
    if (p == start) p = entry;
  Shot s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, want, 0, 16, 0, 16) == 0; });
  std::string report;
  EXPECT_EQ(SheetViewDiffers(s, want, 0, 16, 0, 16, &report), 0) << report;
}

// The magnifier's grid in its top row: ordinary and inverse border columns at k * zoom - 1 for
// k = 1 .. 256 / zoom - 1, none at zoom 2.
std::set<int> GridColumns(const Shot& s, uint32_t inverse) {
  std::set<int> columns;
  for (int x = 0; x < 255; x++) {
    uint32_t p = s.Get(10 + x, 20);
    if (p == 0x0F0F0F || p == inverse) columns.insert(x);
  }
  return columns;
}

std::set<int> ExpectedGrid(int zoom) {
  std::set<int> columns;
  if (zoom == 2) return columns;
  for (int k = 1; k < 256 / zoom; k++) columns.insert(k * zoom - 1);
  return columns;
}

TEST(EndToEndInput, ZoomButtonsAndKeysChangeTheMagnifierGrid) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));
  int index = st.StartIndex();
  uint32_t inverse = 0xFFFFFF - st.pal[index];

  Shot s = Capture(e);
  EXPECT_EQ(GridColumns(s, inverse), ExpectedGrid(16)) << "at start";

  struct Step {
    const char* what;
    int button;       // command id, or -1 for a key
    const char* key;  // xdotool key name
    int zoom;         // expected afterwards
  };
  const Step steps[] = {
      {"拡大", 2, "", 32},  {"拡大 at 32", 2, "", 32}, {"縮小", 1, "", 16},
      {"O", -1, "o", 8},    {"O", -1, "o", 4},         {"O", -1, "o", 2},
      {"O at 2", -1, "o", 2}, {"I", -1, "i", 4},       {"拡大", 2, "", 8},
      {"I", -1, "i", 16},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.what) + " -> zoom " + std::to_string(step.zoom));
    if (step.button == 2) ClickAt(e, 138 + 32, 278 + 16);
    else if (step.button == 1) ClickAt(e, 74 + 32, 278 + 16);
    else KeyPress(e, step.key);
    int side = 256 / step.zoom;
    // The green outline of the view rectangle in the sheet view has its right edge at 276 + side.
    s = WaitForShot(e, [&](const Shot& s) {
      return GridColumns(s, inverse) == ExpectedGrid(step.zoom) && s.Get(276 + side, 20 + side / 2) == 0x00FF00;
    });
    std::set<int> got = GridColumns(s, inverse);
    EXPECT_EQ(got, ExpectedGrid(step.zoom)) << got.size() << " grid columns";
    EXPECT_EQ(s.Get(276 + side, 20 + side / 2), 0x00FF00u) << "view outline";
  }
}

TEST(EndToEndInput, PenStrokeKeepsThePointerInsideTheViewArea) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));
  int ox, oy;
  WindowOrigin(e, &ox, &oy);
  ASSERT_GE(ox, 0);

  // A colour that tile 0 does not hold, so the stroke shows.
  const uint32_t red = st.pal[13];
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) ASSERT_NE(st.sheet.At(x, y), red);
  ClickAt(e, palRowX, PalRowY(13));
  WaitForShot(e, [&](const Shot& s) { return SwatchIs(s, red); });

  // Press in the magnifier at sheet pixel (5, 5); the dot shows once the press is handled, and
  // the pointer is confined from then on.
  MoveTo(e, 100, 100);
  MouseDown();
  Shot s = WaitForShot(e, [&](const Shot& s) { return s.Get(100, 100) == red; });
  ASSERT_EQ(s.Get(100, 100), red) << "the press did not draw";

  struct Target {
    int x, y;            // where the pointer is sent, client coordinates
    int wantX, wantY;    // where it must end up
  } targets[] = {{600, 400, 264, 274}, {0, 0, 10, 20}, {-50, 150, 10, 150}, {120, 60, 120, 60}};
  for (const Target& t : targets) {
    SCOPED_TRACE("sent to " + std::to_string(t.x) + "," + std::to_string(t.y));
    MoveTo(e, t.x, t.y);
    int px, py;
    PointerLocation(&px, &py);
    EXPECT_EQ(px - ox, t.wantX);
    EXPECT_EQ(py - oy, t.wantY);
    EXPECT_TRUE(px - ox >= 10 && px - ox <= 264 && py - oy >= 20 && py - oy <= 274);
  }
  MouseUp();

  // Released: the pointer goes anywhere again (once the release is handled).
  int px = -1, py = -1;
  for (int waited = 0; waited < 5000; waited += 100) {
    MoveTo(e, 600, 400);
    PointerLocation(&px, &py);
    if (px - ox == 600 && py - oy == 400) break;
    SleepMs(100);
  }
  EXPECT_EQ(px - ox, 600);
  EXPECT_EQ(py - oy, 400);

  // The moves outside reached the pen clamped to the edge: it drew from (5, 5) to the corner
  // pixel (15, 15), back to (0, 0), then along to the last point.
  s = WaitForShot(e, [&](const Shot& s) { return s.Get(276 + 15, 20 + 15) == red && s.Get(276, 20) == red; });
  for (int i = 0; i < 16; i++) EXPECT_EQ(s.Get(276 + i, 20 + i), red) << "diagonal pixel " << i;
}
