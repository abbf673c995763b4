// Magnifier: the rendered picture against a pixel-by-pixel reading of the rendering rule, the
// grid colours, zoom limits and moving the view by a click on the sheet view.
#include <gtest/gtest.h>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// Every sheet pixel a different colour, so a cell showing the wrong pixel is seen.
void MakeDistinctSheet() {
  MakeSheet(0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = 0x400000u | (uint32_t)(x << 8) | (uint32_t)y;
}

uint32_t MagPixel(int x, int y) { return DibPixels(magnifierBlock)[x + (254 - y) * 255]; }

// The rendering rule read one pixel at a time.
uint32_t ExpectedMagPixel(int x, int y, int x0, int y0, int n) {
  int X = x + 1, Y = y + 1;
  int i = X / n, j = Y / n;
  bool gridPixel = gridOn == 1 && n != 2 && (X % n == 0 || Y % n == n - 1);
  if (gridPixel) {
    bool inverse = (X % n == 0 && i % 8 == 0) || (Y % n == n - 1 && j % 8 == 7);
    return inverse ? 0xFFFFFF - Pal[curIndex] : 0x0F0F0F;
  }
  return ChrSheet[(x0 + i) + (sheetHeight - 1 - (y0 + j)) * sheetWidth];
}

TEST(MagnifierRender, EveryPixelFollowsTheRuleAtEveryZoomWithAndWithoutGrid) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocMagnifier();
  curIndex = 5;
  Pal[5] = 0x305070;
  struct Case { int zoom, grid, x0, y0; };
  const Case cases[] = {
      {2, 1, 8, 112},  {2, 0, 128, 0},  {4, 1, 192, 8}, {4, 0, 16, 40},  {8, 1, 224, 224},
      {8, 0, 8, 16},   {16, 1, 240, 0}, {16, 0, 48, 8}, {32, 1, 248, 248}, {32, 0, 0, 8},
  };
  for (const Case& c : cases) {
    gridOn = c.grid;
    ASSERT_EQ(RenderMagnifier(c.x0, c.y0, (int8_t)c.zoom), 1);
    int wrong = 0;
    for (int y = 0; y < 255 && wrong < 5; y++)
      for (int x = 0; x < 255 && wrong < 5; x++)
        if (MagPixel(x, y) != ExpectedMagPixel(x, y, c.x0, c.y0, c.zoom)) {
          ADD_FAILURE() << "zoom " << c.zoom << " grid " << c.grid << " at (" << x << ", " << y
                        << "): " << std::hex << MagPixel(x, y) << " expected "
                        << ExpectedMagPixel(x, y, c.x0, c.y0, c.zoom);
          wrong++;
        }
  }
}

TEST(MagnifierRender, ListedPointsAtZoom16) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocMagnifier();
  curIndex = 2;  // Pal[2] = 0xF0C090
  const uint32_t inverse = 0xFFFFFF - 0xF0C090;
  ASSERT_EQ(RenderMagnifier(32, 64, 16), 1);
  EXPECT_EQ(MagPixel(0, 0), SheetPixel(32, 64));
  EXPECT_EQ(MagPixel(15, 0), 0x0F0F0Fu);
  EXPECT_EQ(MagPixel(127, 0), inverse);
  EXPECT_EQ(MagPixel(0, 14), 0x0F0F0Fu);
  EXPECT_EQ(MagPixel(0, 15), SheetPixel(32, 65));
  EXPECT_EQ(MagPixel(0, 126), inverse);
  EXPECT_EQ(MagPixel(0, 254), inverse);
  EXPECT_EQ(MagPixel(254, 253), SheetPixel(47, 79));
}

TEST(MagnifierRender, GridColours) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocMagnifier();
  // With the selected entry at 0xF0F0F0 the inverse lines have the ordinary grid colour.
  curIndex = 0;
  ASSERT_EQ(Pal[0], 0xF0F0F0u);
  RenderMagnifier(0, 0, 16);
  EXPECT_EQ(MagPixel(127, 0), 0x0F0F0Fu);
  // At zoom 32 no inverse vertical line is in view and the bottom row is inverse.
  curIndex = 15;  // black: inverse is white
  RenderMagnifier(0, 0, 32);
  for (int x = 0; x < 255; x++) EXPECT_EQ(MagPixel(x, 254), 0xFFFFFFu) << x;
  for (int y = 0; y < 254; y++) EXPECT_EQ(MagPixel(31, y), 0x0F0F0Fu) << y;
  // At zoom 2 there is never a grid.
  gridOn = 1;
  RenderMagnifier(0, 0, 2);
  for (int y = 0; y < 255; y++)
    for (int x = 0; x < 255; x++)
      ASSERT_EQ(MagPixel(x, y), SheetPixel((x + 1) / 2, (y + 1) / 2)) << x << "," << y;
}

TEST(MagnifierRender, DrawsNothingInMapModeOrForAViewOffTheSheet) {
  ResetEditorState();
  MakeDistinctSheet();
  AllocMagnifier();
  mapMode = 1;
  EXPECT_EQ(RenderMagnifier(0, 0, 16), 0);
  mapMode = 0;
  EXPECT_EQ(RenderMagnifier(200, 0, 2), 0);   // 128 wide from 200 leaves the sheet
  EXPECT_EQ(RenderMagnifier(0, 0, 3), 0);     // not a zoom step
  for (int i = 0; i < 65536; i++) ASSERT_EQ(DibPixels(magnifierBlock)[i], 0u);
  const BITMAPINFOHEADER& h = DibInfo(magnifierBlock)->bmiHeader;
  EXPECT_EQ(h.biWidth, 255);
  EXPECT_EQ(h.biHeight, 255);
  EXPECT_EQ(h.biBitCount, 32);
}

TEST(MagnifierZoom, StepsAndLimits) {
  ResetEditorState();
  const int in[] = {16, 32, 32};
  magZoom = 8;
  for (int expected : in) {
    ZoomMagnifierIn();
    EXPECT_EQ(magZoom, expected);
  }
  const int out[] = {16, 8, 4, 2, 2};
  for (int expected : out) {
    ZoomMagnifierOut();
    EXPECT_EQ(magZoom, expected);
    EXPECT_EQ(viewX1 - viewX0, 256 / expected);
  }
}

TEST(MagnifierZoom, ZoomOutKeepsTheViewInsideTheSheet) {
  ResetEditorState();
  magZoom = 16;
  viewX0 = 240;
  viewY0 = 96;
  ZoomMagnifierOut();
  EXPECT_EQ(magZoom, 8);
  EXPECT_EQ(viewX0, 224);
  EXPECT_EQ(viewX1, 256);
  EXPECT_EQ(viewY0, 96);  // the corner stays where the larger view still fits
  EXPECT_EQ(viewY1, 128);
}

TEST(MagnifierChooseSheetTile, SnapClampAndTile) {
  struct Case { int mapMode, zoom, sx, sy, x0, y0, tile; };
  const Case cases[] = {
      {0, 4, 250, 3, 192, 0, 192},      // snaps to (240, 0), then pushed back to fit 64 pixels
      {0, 32, 13, 21, 8, 16, 1},        // 8-pixel snap at zoom 32
      {0, 16, 37, 200, 32, 192, 44},
      {0, 2, 200, 255, 128, 128, 136},
      {1, 16, 255, 255, 240, 240, 255}, // map mode: one tile
      {1, 32, 13, 21, 0, 16, 1},        // map mode snaps to tiles whatever the zoom says
  };
  for (const Case& c : cases) {
    ResetEditorState();
    mapMode = c.mapMode;
    magZoom = (int8_t)c.zoom;
    ChooseSheetTile(c.sx, c.sy);
    EXPECT_EQ(viewX0, c.x0) << c.sx << "," << c.sy;
    EXPECT_EQ(viewY0, c.y0) << c.sx << "," << c.sy;
    EXPECT_EQ(viewX1, c.x0 + 256 / c.zoom);
    EXPECT_EQ(viewY1, c.y0 + 256 / c.zoom);
    EXPECT_EQ(curTile, c.tile) << c.sx << "," << c.sy;
  }
}

}  // namespace
