// The map view: entering and leaving map mode, scrolling and zooming with their limits, the cell
// under the pointer, picking a tile, and the pixels the map window puts on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/edit.h"
#include "app/app.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// ---- navigation --------------------------------------------------------------------------------

struct NavCase {
  const char* name;
  int zoom, orgX, orgY;
  int op;  // 0..3 ScrollMap(direction), 4 ZoomMapIn, 5 ZoomMapOut
  int wantZoom, wantX, wantY, wantResult;
};

const std::vector<NavCase> navCases = {
    {"RightClampsAtLargestOrigin", 4, 60, 0, scrollRight, 4, 64, 0, -1},
    {"LeftStopsAtZero", 4, 0, 5, scrollLeft, 4, 0, 5, -1},
    {"LeftByQuarterWindow", 8, 20, 20, scrollLeft, 8, 12, 20, -1},
    {"UpClampsAtZero", 16, 0, 3, scrollUp, 16, 0, 0, -1},
    {"DownByQuarterWindow", 16, 0, 100, scrollDown, 16, 0, 104, -1},
    {"DownClampsAtZoom32", 32, 7, 119, scrollDown, 32, 7, 120, -1},
    {"RightAtZoom32", 32, 100, 0, scrollRight, 32, 102, 0, -1},
    {"ZoomInKeepsOrigin", 8, 96, 96, 4, 16, 96, 96, 1},
    {"ZoomInAt32ChangesNothing", 32, 120, 3, 4, 32, 120, 3, 0},
    {"ZoomOutMovesBackByOldWidth", 8, 96, 96, 5, 4, 64, 64, 1},
    {"ZoomOutClampsAtZero", 16, 2, 0, 5, 8, 0, 0, 1},
    {"ZoomOutAt4ChangesNothing", 4, 64, 10, 5, 4, 64, 10, 0},
};

class MapNavigation : public testing::TestWithParam<NavCase> {};

TEST_P(MapNavigation, MovesTheWindowInsideTheMap) {
  ResetEditorState();
  const NavCase& c = GetParam();
  mapMode = 1;
  mapZoom = (uint8_t)c.zoom;
  mapOrgX = c.orgX;
  mapOrgY = c.orgY;
  int result = -1;
  switch (c.op) {
    case 4: result = ZoomMapIn(); break;
    case 5: result = ZoomMapOut(); break;
    default: ScrollMap(c.op); break;
  }
  EXPECT_EQ(mapZoom, c.wantZoom);
  EXPECT_EQ(mapOrgX, c.wantX);
  EXPECT_EQ(mapOrgY, c.wantY);
  if (c.wantResult >= 0) {
    EXPECT_EQ(result, c.wantResult);
  }
}

INSTANTIATE_TEST_SUITE_P(Map, MapNavigation, testing::ValuesIn(navCases),
                         [](const testing::TestParamInfo<NavCase>& i) { return std::string(i.param.name); });

// Any sequence of scrolls and zooms keeps the whole window inside the map.
TEST(MapNavigation, RandomWalkKeepsTheInvariant) {
  ResetEditorState();
  unsigned s = 12345;
  for (int step = 0; step < 5000; step++) {
    s = s * 1103515245u + 12345u;
    int op = (int)((s >> 16) % 6);
    if (op < 4) ScrollMap(op);
    else if (op == 4) ZoomMapIn();
    else ZoomMapOut();
    int n = 256 / mapZoom;
    ASSERT_TRUE(mapZoom == 4 || mapZoom == 8 || mapZoom == 16 || mapZoom == 32);
    ASSERT_GE(mapOrgX, 0);
    ASSERT_GE(mapOrgY, 0);
    ASSERT_LE(mapOrgX, 128 - n);
    ASSERT_LE(mapOrgY, 128 - n);
  }
}

// ---- mode --------------------------------------------------------------------------------------

TEST(MapMode, EnteringSetsBrushAndZoomAndKeepsTheRest) {
  ResetEditorState();
  MakeSheet(0x102030);
  brush = 3;
  magZoom = 4;
  viewX0 = 40;
  viewY0 = 24;
  curTile = 77;
  mapOrgX = 8;
  mapCurY = 9;
  ToggleMapMode();
  EXPECT_EQ(mapMode, 1);
  EXPECT_EQ(brush, 0);
  EXPECT_EQ(magZoom, 16);
  EXPECT_EQ(viewX0, 40);
  EXPECT_EQ(viewY0, 24);
  EXPECT_EQ(curTile, 77);
  EXPECT_EQ(mapOrgX, 8);
  EXPECT_EQ(mapCurY, 9);
}

// The switch itself changes only the state; the mode command re-renders the magnifier on leaving.
TEST(MapMode, LeavingKeepsBrushAndZoomAndRendersTheMagnifier) {
  ResetEditorState();
  MakeSheet(0x102030);
  AllocMagnifier();
  ToggleMapMode();
  brush = 2;
  ToggleMapMode();
  EXPECT_EQ(mapMode, 0);
  EXPECT_EQ(brush, 2);
  EXPECT_EQ(magZoom, 16);
  EXPECT_EQ(DibPixels(magnifierBlock)[5 + (254 - 5) * 255], 0u);
  ToggleMapMode();
  ModeCommand();
  EXPECT_EQ(mapMode, 0);
  // The magnifier shows the sheet again: a pixel inside a cell (not a grid line) has its colour.
  EXPECT_EQ(DibPixels(magnifierBlock)[5 + (254 - 5) * 255], 0x102030u);
}

// ---- pointer -----------------------------------------------------------------------------------

TEST(MapPointer, CellAtDividesByZoomFromTheOrigin) {
  ResetEditorState();
  mapZoom = 8;
  mapOrgX = 10;
  mapOrgY = 90;
  POINT a = MapCellAt(0, 0);
  POINT b = MapCellAt(255, 17);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 90);
  EXPECT_EQ(b.x, 10 + 31);
  EXPECT_EQ(b.y, 92);
}

TEST(MapPointer, CursorFollowsOnlyInsideTheView) {
  ResetEditorState();
  mapMode = 1;
  mapZoom = 4;
  mapOrgX = 64;
  mapOrgY = 1;
  TrackMapCursor(255, 255);
  EXPECT_EQ(mapCurX, 127);
  EXPECT_EQ(mapCurY, 64);
  const int outside[4][2] = {{-1, 10}, {256, 10}, {10, -1}, {10, 256}};
  for (const auto& p : outside) {
    TrackMapCursor(p[0], p[1]);
    EXPECT_EQ(mapCurX, 127);
    EXPECT_EQ(mapCurY, 64);
  }
}

TEST(MapPointer, PickSetsTileAndViewRectangle) {
  ResetEditorState();
  MakeSheet(0);
  mapMode = 1;
  mapZoom = 16;
  mapOrgX = 100;
  mapOrgY = 4;
  MapCell(102, 7) = 37;
  PickMapTile(2 * 16 + 3, 3 * 16 + 15);
  EXPECT_EQ(curTile, 37);
  EXPECT_EQ(viewX0, 32);
  EXPECT_EQ(viewX1, 48);
  EXPECT_EQ(viewY0, 80);
  EXPECT_EQ(viewY1, 96);

  PickMapTile(256, 0);  // outside: nothing changes
  EXPECT_EQ(curTile, 37);
  EXPECT_EQ(viewX0, 32);
}

// ---- drawing -----------------------------------------------------------------------------------

LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakePlainWindow() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = PlainWindowProc;
  wc.lpszClassName = "MapViewTestWindow";
  RegisterClass(&wc);
  return CreateWindow("MapViewTestWindow", "map", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                      nullptr, nullptr, nullptr);
}

// Every sheet pixel its own colour: red is the column, green the row, blue a tag.
uint32_t SheetColour(int x, int y) { return (uint32_t)(x << 16 | y << 8 | 0x5A); }

void MakeCodedSheet() {
  MakeSheet(0);
  for (int x = 0; x < 256; x++)
    for (int y = 0; y < 256; y++) SheetPixel(x, y) = SheetColour(x, y);
}

// Tile numbers that differ by column and row, so a swap of x and y or of the layout shows.
void FillCodedMap() {
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)(x * 37 + y * 11 + 5);
}

void DrawIntoWindow(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  DrawMapView(dc);
  EndPaint(hwnd, &ps);
}

TEST(MapDraw, TileCornersLandOnTheirCells) {
  ResetEditorState();
  MakeCodedSheet();
  HWND hwnd = MakePlainWindow();
  ASSERT_NE(hwnd, nullptr);
  mapMode = 1;
  mapZoom = 16;
  mapOrgX = 3;
  mapOrgY = 5;
  MapCell(3, 5) = 37;   // window cell (0, 0): sheet tile at (32, 80)
  MapCell(4, 5) = 1;    // window cell (1, 0): sheet tile at (0, 16)
  MapCell(3, 6) = 240;  // window cell (0, 1): sheet tile at (240, 0)
  DrawIntoWindow(hwnd);
  EXPECT_EQ(HeadlessPixel(10, 20), SheetColour(32, 80));
  EXPECT_EQ(HeadlessPixel(25, 35), SheetColour(47, 95));
  EXPECT_EQ(HeadlessPixel(26, 20), SheetColour(0, 16));
  EXPECT_EQ(HeadlessPixel(10, 36), SheetColour(240, 0));
  // Nothing is drawn outside the 256 x 256 view area.
  const int outside[4][2] = {{9, 20}, {266, 20}, {10, 19}, {10, 276}};
  for (const auto& p : outside) EXPECT_EQ(HeadlessPixel(p[0], p[1]), 0xFFFFFFu) << p[0] << ", " << p[1];
}

TEST(MapDraw, EmptyMapShowsTileZeroEverywhere) {
  ResetEditorState();
  MakeCodedSheet();
  HWND hwnd = MakePlainWindow();
  mapMode = 1;
  mapZoom = 32;
  DrawIntoWindow(hwnd);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      ASSERT_EQ(HeadlessPixel(10 + x, 20 + y), SheetColour(x % 32 / 2, y % 32 / 2)) << x << ", " << y;
}

// The picture equals what one stretched copy per cell puts on the screen, at every zoom and
// with the window away from the map's corner.
TEST(MapDraw, SameAsOneStretchedCopyPerCell) {
  const int zooms[4] = {4, 8, 16, 32};
  for (int z : zooms) {
    ResetEditorState();
    MakeCodedSheet();
    FillCodedMap();
    HWND hwnd = MakePlainWindow();
    mapMode = 1;
    mapZoom = (uint8_t)z;
    int n = 256 / z;
    mapOrgX = 128 - n;
    mapOrgY = (128 - n) / 2;

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        int t = MapCell(mapOrgX + i, mapOrgY + j);
        StretchDIBits(dc, 10 + i * z, 20 + j * z, z, z, (t / 16) * 16, sheetHeight - (t % 16) * 16 - 16, 16, 16,
                      ChrSheet, DibInfo(chrSheetBlock), DIB_RGB_COLORS, SRCCOPY);
      }
    EndPaint(hwnd, &ps);
    std::vector<uint32_t> reference;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) reference.push_back(HeadlessPixel(10 + x, 20 + y));

    // Clear the area with a stretched white pixel, then draw the map view over it.
    BITMAPINFO white = {};
    white.bmiHeader.biSize = 40;
    white.bmiHeader.biWidth = white.bmiHeader.biHeight = 1;
    white.bmiHeader.biPlanes = 1;
    white.bmiHeader.biBitCount = 32;
    const uint32_t whitePixel = 0xFFFFFF;
    dc = BeginPaint(hwnd, &ps);
    StretchDIBits(dc, 10, 20, 256, 256, 0, 0, 1, 1, &whitePixel, &white, DIB_RGB_COLORS, SRCCOPY);
    ASSERT_EQ(HeadlessPixel(100, 100), 0xFFFFFFu);
    DrawMapView(dc);
    EndPaint(hwnd, &ps);
    int differ = 0;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) differ += HeadlessPixel(10 + x, 20 + y) != reference[y * 256 + x];
    EXPECT_EQ(differ, 0) << "zoom " << z;
  }
}

TEST(MapDraw, ShowsSheetEditsAtTheNextPaint) {
  ResetEditorState();
  MakeCodedSheet();
  HWND hwnd = MakePlainWindow();
  mapMode = 1;
  mapZoom = 16;
  MapCell(0, 0) = 18;  // sheet tile at (16, 32)
  DrawIntoWindow(hwnd);
  SheetPixel(16 + 4, 32 + 9) = 0x00FF00;
  DrawIntoWindow(hwnd);
  EXPECT_EQ(HeadlessPixel(10 + 4, 20 + 9), 0x00FF00u);
}

TEST(MapDraw, NoSheetDrawsNothing) {
  ResetEditorState();
  HWND hwnd = MakePlainWindow();
  mapMode = 1;
  DrawIntoWindow(hwnd);
  EXPECT_EQ(HeadlessPixel(100, 100), 0xFFFFFFu);
}

}  // namespace
