// Brush plotting, the one primitive of every drawing tool, and the lines and boxes built on it:
// a sheet pixel through the brush pattern in sheet mode, a tile placement in map mode.
#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"

#ifdef DOTTARIO_TEST_SEAMS
int32_t plotTraceOn = 0;
int32_t plotTrace[plotTraceSize][2];
int32_t plotTraceCount = 0;
#endif

// Whether brush pattern b lets sheet pixel (x, y) be set.
static int BrushAdmits(int b, int x, int y) {
  switch (b) {
    case 0: return 1;
    case 1: return (x + y) % 2 == 0;
    case 2: return (x + y) % 2 != 0;
    case 3: return x % 2 != 0 || y % 2 != 0;
    case 4: return x % 2 == 0 && y % 2 == 0;
    default: return 0;
  }
}

void PlotPoint(int x, int y, uint32_t colour) {
#ifdef DOTTARIO_TEST_SEAMS
  if (plotTraceOn && plotTraceCount < plotTraceSize) {
    plotTrace[plotTraceCount][0] = x;
    plotTrace[plotTraceCount][1] = y;
    plotTraceCount++;
  }
#endif
  if (mapMode != 0) {
    PlaceTile(x, y);
    return;
  }
  // A point off the sheet would be written outside the pixel area; it is dropped.
  if (!ChrSheet || x < 0 || y < 0 || x >= sheetWidth || y >= sheetHeight) return;
  if (BrushAdmits(brush, x, y)) SheetPixel(x, y) = colour;
}

static int Sign(int v) { return (v > 0) - (v < 0); }
static int Abs(int v) { return v < 0 ? -v : v; }

// Two pens walk from the two ends toward the middle, A from (x0, y0) and B from (x1, y1), one
// step of the major coordinate each time; B's half mirrors A's through the middle of the line.
int DrawLine(int x0, int x1, int y0, int y1, uint32_t colour) {
  int sx = Sign(x1 - x0), sy = Sign(y1 - y0);
  int ax = Abs(x1 - x0), ay = Abs(y1 - y0);
  int penAx = x0, penAy = y0, penBx = x1, penBy = y1;
  if (ax >= ay) {
    int e = -ax;
    for (int step = (ax + 1) / 2; step > 0; step--) {
      PlotPoint(penAx, penAy, colour);
      PlotPoint(penBx, penBy, colour);
      penAx += sx;
      penBx -= sx;
      e += 2 * ay;
      if (e >= 0) {
        penAy += sy;
        penBy -= sy;
        e -= 2 * ax;
      }
    }
    if (ax % 2 == 0) PlotPoint(penAx, penAy, colour);
  } else {
    int e = -ay;
    for (int step = (ay + 1) / 2; step > 0; step--) {
      PlotPoint(penAx, penAy, colour);
      PlotPoint(penBx, penBy, colour);
      penAy += sy;
      penBy -= sy;
      e += 2 * ax;
      if (e >= 0) {
        penAx += sx;
        penBx -= sx;
        e -= 2 * ay;
      }
    }
    if (ay % 2 == 0) PlotPoint(penAx, penAy, colour);
  }
  return 0;
}

// Column by column from the left, each column top to bottom; the outline keeps only the points
// on the four edges.
int DrawBox(int x0, int x1, int y0, int y1, uint32_t colour, int filled) {
  if (x1 < x0) {
    int t = x0;
    x0 = x1;
    x1 = t;
  }
  if (y1 < y0) {
    int t = y0;
    y0 = y1;
    y1 = t;
  }
  for (int x = x0; x <= x1; x++)
    for (int y = y0; y <= y1; y++)
      if (filled == 1 || x == x0 || y == y0 || x == x1 || y == y1) PlotPoint(x, y, colour);
  return 0;
}
