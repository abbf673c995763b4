// The map view and its navigation: composing the map window's picture from the sheet's tiles,
// switching between sheet mode and map mode, scrolling, zooming, the map cursor and picking a
// tile.
#include <cstring>

#include "map/map.h"
#include "sheet/sheet.h"

// ---- the picture -------------------------------------------------------------------------------

// Four pixels as one vector, so that a row is written 16 bytes a store (the compiler's generic
// vectors: SSE2 on x86-64, NEON on ARM, plain words elsewhere).
typedef uint32_t Pixels4 __attribute__((vector_size(16)));

static inline Pixels4 Load4(const uint32_t* p) {
  Pixels4 v;
  memcpy(&v, p, sizeof v);
  return v;
}

static inline void Store4(uint32_t* p, Pixels4 v) { memcpy(p, &v, sizeof v); }

// One screen row of the map window at zoom 8 or 16: each cell shows its 16 x 16 sheet tile by
// nearest neighbour, picking sheet pixel offset d * 16 / z for screen offset d, the same pick as
// a stretched copy of the tile alone (zoom 8: every second pixel). tile[i] is the tile row's
// first pixel for cell i.
static inline void ComposeMapRow(uint32_t* dst, const uint32_t* const* tile, int cells, int z) {
  for (int i = 0; i < cells; i++) {
    const uint32_t* src = tile[i];
    uint32_t* out = dst + i * z;
    if (z == 8) {
      for (int k = 0; k < 2; k++) {
        Pixels4 a = Load4(src + 8 * k), b = Load4(src + 8 * k + 4);
        Store4(out + 4 * k, __builtin_shufflevector(a, b, 0, 2, 4, 6));
      }
    } else {
      memcpy(out, src, 16 * sizeof(uint32_t));
    }
  }
}

// At zoom 32 a tile row shows on two screen rows with each pixel twice: both rows are written in
// one pass.
static inline void ComposeDoubledRows(uint32_t* first, uint32_t* second, const uint32_t* const* tile, int cells) {
  for (int i = 0; i < cells; i++) {
    const uint32_t* src = tile[i];
    uint32_t* a = first + i * 32;
    uint32_t* b = second + i * 32;
    for (int k = 0; k < 4; k++) {
      Pixels4 v = Load4(src + 4 * k);
      Pixels4 low = __builtin_shufflevector(v, v, 0, 0, 1, 1), high = __builtin_shufflevector(v, v, 2, 2, 3, 3);
      Store4(a + 8 * k, low);
      Store4(a + 8 * k + 4, high);
      Store4(b + 8 * k, low);
      Store4(b + 8 * k + 4, high);
    }
  }
}

int RenderMapView() {
  if (!chrSheetBlock || !ChrSheet || sheetWidth < sheetSide || sheetHeight < sheetSide) return 0;
  int z = mapZoom;
  if (z != 4 && z != 8 && z != 16 && z != 32) return 0;
  int cells = mapViewSide / z;
  if (mapOrgX < 0 || mapOrgY < 0 || mapOrgX > mapSide - cells || mapOrgY > mapSide - cells) return 0;
  if (!mapViewBlock) mapViewBlock = AllocDibBuffer(mapViewSide, mapViewSide, mapViewSide * mapViewSide);
  if (!mapViewBlock) return 0;
  // The picture is stored bottom-up like every picture block: screen row y is stored row
  // mapViewSide - 1 - y, and the screen row above is the stored row after it.
  uint32_t* px = DibPixels(mapViewBlock);

  // At zoom 4 a tile shows every fourth pixel of every fourth row: the sheet shrunk that way
  // once per render (64 x 64 pixels, top row first) keeps the picking in the nearest cache.
  static uint32_t shrunk[64 * 64];
  if (z == 4) {
    for (int r = 0; r < 64; r++) {
      const uint32_t* src = ChrSheet + (sheetHeight - 1 - 4 * r) * sheetWidth;
      for (int c = 0; c < 64; c++) shrunk[r * 64 + c] = src[4 * c];
    }
    // Four screen rows per row of cells: each cell's 4 x 4 pixels are four rows of the shrunk
    // copy, 64 pixels apart, copied straight to the four screen rows.
    for (int j = 0; j < cells; j++) {
      uint32_t* dst = px + (mapViewSide - 1 - 4 * j) * mapViewSide;
      for (int i = 0; i < cells; i++) {
        int t = MapCell(mapOrgX + i, mapOrgY + j);
        const uint32_t* src = shrunk + TileOriginY(t) / 4 * 64 + TileOriginX(t) / 4;
        for (int k = 0; k < 4; k++) Store4(dst - k * mapViewSide + 4 * i, Load4(src + 64 * k));
      }
    }
    return 1;
  }
  const uint32_t* top[64];  // each cell's tile: its top row in the sheet
  const uint32_t* row[64];  // each cell's tile row shown on the current screen row
  int rows = z == 32 ? 2 : 1;  // screen rows that show the same tile row
  for (int y = 0; y < mapViewSide; y += rows) {
    int j = y / z, dy = y % z;
    if (dy == 0)
      for (int i = 0; i < cells; i++) {
        int t = MapCell(mapOrgX + i, mapOrgY + j);
        top[i] = ChrSheet + TileOriginX(t) + (sheetHeight - 1 - TileOriginY(t)) * sheetWidth;
      }
    uint32_t* dst = px + (mapViewSide - 1 - y) * mapViewSide;
    // Tile rows run down the sheet's bottom-up rows.
    int tileRow = dy * 16 / z;
    for (int i = 0; i < cells; i++) row[i] = top[i] - (long)tileRow * sheetWidth;
    switch (z) {
      case 8: ComposeMapRow(dst, row, cells, 8); break;
      case 16: ComposeMapRow(dst, row, cells, 16); break;
      default: ComposeDoubledRows(dst, dst - mapViewSide, row, cells); break;  // the row below
    }
  }
  return 1;
}

// ---- mode, scrolling and zoom ------------------------------------------------------------------

void ToggleMapMode() {
  if (mapMode == 0) {
    mapMode = 1;
    brush = 0;      // automatic edge tiles start off
    magZoom = 16;   // the view rectangle becomes one tile
    return;
  }
  mapMode = 0;
}

void ScrollMap(int direction) {
  int step = 64 / mapZoom;
  int largest = mapSide - mapViewSide / mapZoom;
  switch (direction) {
    case scrollLeft:
      mapOrgX -= step;
      if (mapOrgX < 0) mapOrgX = 0;
      break;
    case scrollRight:
      mapOrgX += step;
      if (mapOrgX > largest) mapOrgX = largest;
      break;
    case scrollUp:
      mapOrgY -= step;
      if (mapOrgY < 0) mapOrgY = 0;
      break;
    case scrollDown:
      mapOrgY += step;
      if (mapOrgY > largest) mapOrgY = largest;
      break;
  }
}

int ZoomMapIn() {
  if (mapZoom >= 32) return 0;
  mapZoom = (uint8_t)(mapZoom * 2);  // the origin stays: the window only shrinks
  return 1;
}

int ZoomMapOut() {
  if (mapZoom <= 4) return 0;
  // Moving back by the old window width keeps the doubled window inside the map.
  int cells = mapViewSide / mapZoom;
  mapOrgX -= cells;
  if (mapOrgX < 0) mapOrgX = 0;
  mapOrgY -= cells;
  if (mapOrgY < 0) mapOrgY = 0;
  mapZoom = (uint8_t)(mapZoom / 2);
  return 1;
}

// ---- pointer -----------------------------------------------------------------------------------

static int InsideView(int px, int py) {
  return px >= 0 && px < mapViewSide && py >= 0 && py < mapViewSide;
}

POINT MapCellAt(int px, int py) {
  // Positions are clamped to the view area, so the cell always lies in the map window.
  if (px < 0) px = 0;
  if (px > mapViewSide - 1) px = mapViewSide - 1;
  if (py < 0) py = 0;
  if (py > mapViewSide - 1) py = mapViewSide - 1;
  POINT cell = {mapOrgX + px / mapZoom, mapOrgY + py / mapZoom};
  return cell;
}

void TrackMapCursor(int px, int py) {
  if (!InsideView(px, py)) return;
  POINT cell = MapCellAt(px, py);
  mapCurX = cell.x;
  mapCurY = cell.y;
}

void PickMapTile(int px, int py) {
  if (!InsideView(px, py)) return;
  POINT cell = MapCellAt(px, py);
  int t = MapCell(cell.x, cell.y);
  curTile = (uint8_t)t;
  viewX0 = TileOriginX(t);
  viewX1 = viewX0 + tileSide;
  viewY0 = TileOriginY(t);
  viewY1 = viewY0 + tileSide;
}
