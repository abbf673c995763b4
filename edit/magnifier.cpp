// The magnifier: its picture block, rendering the view rectangle enlarged with the optional grid,
// zooming in and out, and moving the view rectangle by a click on the sheet view.
#include <algorithm>
#include <cstring>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"

const int magPixelRoom = 65536;     // the block has room for a full 256 x 256 picture
const uint32_t gridColour = 0x0F0F0F;
const int blockSide = 8;            // inverse grid lines fall on the 8 x 8 blocks of the outputs

int AllocMagnifier() {
  FreeDibBuffer(&magnifierBlock);
  magnifierBlock = AllocDibBuffer(magSide, magSide, magPixelRoom);
  return 1;
}

// One picture row of a cell row that is not its border row: cell i covers grid columns i*n to
// i*n+n-1, that is magnifier columns i*n-1 to i*n+n-2, and its left column is its border.
__attribute__((always_inline)) static inline void BuildCellRow(uint32_t* row, const uint32_t* src,
                                                               int n, int grid, uint32_t inverse) {
  int s = sheetSide / n;
  for (int x = 0; x < n - 1; x++) row[x] = src[0];
  for (int i = 1; i < s; i++) {
    uint32_t v = src[i];
    uint32_t* cell = row + i * n - 1;
    cell[0] = grid ? (i % blockSide == 0 ? inverse : gridColour) : v;
    for (int x = 1; x < n; x++) cell[x] = v;
  }
}

// The magnifier picture lays a 256 x 256 grid of n x n cells over the 255 x 255 pixels, shifted
// so that the top row and the left column of the grid are not shown: magnifier pixel (x, y) is
// grid point (x + 1, y + 1). The left column and the bottom row of every cell are its border.
// The rows of one cell row that are not its border row are all alike, so each cell row builds
// one picture row cell by cell and copies it down.
//
// Only the cell rows of sheet rows first..last (clamped to the view) are built: the rows of one
// cell row depend on its sheet row alone, so a part renders exactly as the whole would there.
int RenderMagnifierRows(int x0, int y0, int8_t zoom, int first, int last) {
  if (mapMode) return 0;
  int n = zoom;
  switch (n) {
    case 2: case 4: case 8: case 16: case 32: break;
    default: return 0;
  }
  int s = sheetSide / n;
  // A missing block or a view reaching outside the sheet would read or write past the pixels.
  if (!magnifierBlock || !ChrSheet) return 0;
  if (x0 < 0 || y0 < 0 || x0 + s > sheetWidth || y0 + s > sheetHeight) return 0;

  uint32_t* mag = DibPixels(magnifierBlock);
  int grid = gridOn == 1 && n != 2;
  uint32_t inverse = 0xFFFFFF - Pal[curIndex & 15];

  // The border row of a cell row: inverse where a vertical block line crosses it.
  uint32_t borderRow[magSide];
  for (int x = 0; x < magSide; x++) {
    int X = x + 1;
    borderRow[x] = (X % n == 0 && (X / n) % blockSide == 0) ? inverse : gridColour;
  }

  uint32_t cellRow[magSide];
  // At zoom 2 (never a grid) the cell row is every sheet pixel twice, shifted left by one: picture
  // pixel x is sheet pixel (x + 1) / 2. It is written four pixels a vector straight into its
  // two picture rows at once (the last three one by one, so that nothing past the view's row is
  // read).
  typedef uint32_t Pixels4 __attribute__((vector_size(16)));
  // The rows are copied by the C library's memcpy: with the size known here the compiler would
  // write a string move in its place, whose start-up costs more than the row's vector moves.
  size_t rowBytes = sizeof cellRow;
  __asm__("" : "+r"(rowBytes));
  for (int j = std::max(first - y0, 0); j < std::min(last - y0 + 1, s); j++) {
    const uint32_t* src = &ChrSheet[(sheetHeight - 1 - (y0 + j)) * sheetWidth + x0];
    if (n == 2) {
      int top = std::max(2 * j - 1, 0);
      uint32_t* dst = &mag[(magSide - 1 - top) * magSide];
      uint32_t* below = &mag[(magSide - 1 - 2 * j) * magSide];  // the same row at the top
      int x = 0;
      for (; x + 4 <= magSide - 3; x += 4) {
        Pixels4 v, out;
        memcpy(&v, src + x / 2, sizeof v);
        out = __builtin_shufflevector(v, v, 0, 1, 1, 2);
        memcpy(dst + x, &out, sizeof out);
        memcpy(below + x, &out, sizeof out);
      }
      for (; x < magSide; x++) dst[x] = below[x] = src[(x + 1) / 2];
      continue;
    }
    // The zoom is passed as a constant so that each cell's inner loop is unrolled.
    switch (n) {
      case 4: BuildCellRow(cellRow, src, 4, grid, inverse); break;
      case 8: BuildCellRow(cellRow, src, 8, grid, inverse); break;
      case 16: BuildCellRow(cellRow, src, 16, grid, inverse); break;
      default: BuildCellRow(cellRow, src, 32, grid, inverse); break;
    }
    int top = j * n - 1 < 0 ? 0 : j * n - 1;
    int bottom = j * n + n - 2;
    for (int y = top; y <= bottom; y++) {
      uint32_t* dst = &mag[(magSide - 1 - y) * magSide];
      if (grid && y == bottom) {
        if (j % blockSide == blockSide - 1) {
          for (int x = 0; x < magSide; x++) dst[x] = inverse;
        } else {
          memcpy(dst, borderRow, rowBytes);
        }
      } else {
        memcpy(dst, cellRow, rowBytes);
      }
    }
  }
  return 1;
}

int RenderMagnifier(int x0, int y0, int8_t zoom) { return RenderMagnifierRows(x0, y0, zoom, y0, y0 + 255); }

// Re-derives the view's end from its corner and the zoom, and pushes a view that would reach past
// column or row 256 back to end there.
void KeepViewInSheet() {
  int s = sheetSide / magZoom;
  viewX1 = viewX0 + s;
  viewY1 = viewY0 + s;
  if (viewX1 > sheetSide) {
    viewX0 = sheetSide - s;
    viewX1 = sheetSide;
  }
  if (viewY1 > sheetSide) {
    viewY0 = sheetSide - s;
    viewY1 = sheetSide;
  }
}

void ZoomMagnifierIn() {
  if (magZoom != 32) magZoom = (int8_t)(magZoom * 2);
}

void ZoomMagnifierOut() {
  if (magZoom != 2) magZoom = (int8_t)(magZoom / 2);
  KeepViewInSheet();
}

// The clicked point becomes the view's top-left corner, rounded down to a tile corner (to an
// 8 x 8 block at zoom 32 in sheet mode), then the view is pushed back inside the sheet.
void ChooseSheetTile(int sx, int sy) {
  if (sx < 0 || sx >= sheetSide || sy < 0 || sy >= sheetSide) return;
  int snap = (mapMode == 1 || magZoom < 32) ? 16 : 8;
  viewX0 = sx / snap * snap;
  viewY0 = sy / snap * snap;
  KeepViewInSheet();
  curTile = (uint8_t)TileAt(viewX0, viewY0);
}
