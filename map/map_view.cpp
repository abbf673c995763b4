// The map view and its navigation: composing the map window's picture from the sheet's tiles,
// switching between sheet mode and map mode, scrolling, zooming, the map cursor and picking a
// tile.
#include <cstring>

#include "map/map.h"
#include "sheet/sheet.h"

// ---- the picture -------------------------------------------------------------------------------

// Pixels as the compiler's generic vectors, so that a row is written up to 64 bytes a store
// (SSE2 on x86-64, NEON on ARM, plain words elsewhere; AVX2 and AVX-512 in the clones below).
typedef uint32_t Pixels4 __attribute__((vector_size(16)));
typedef uint32_t Pixels8 __attribute__((vector_size(32)));
typedef uint32_t Pixels16 __attribute__((vector_size(64)));

// Loads and stores go through memcpy (no alignment asked). They are always inlined, so that each
// clone of the band composer keeps its vectors in its own registers.
template <typename V>
__attribute__((always_inline)) static inline void Load(V* v, const uint32_t* p) {
  memcpy(v, p, sizeof *v);
}

template <typename V>
__attribute__((always_inline)) static inline void Store(uint32_t* p, const V& v) {
  memcpy(p, &v, sizeof v);
}

// The band composer is built for the widest vectors the processor has, chosen when the program
// loads (x86-64 with GCC; one plain build elsewhere).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DOTTARIO_WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define DOTTARIO_WIDEST_VECTORS
#endif

// One screen row of the map window at zoom 8 or 16: each cell shows its 16 x 16 sheet tile by
// nearest neighbour, picking sheet pixel offset d * 16 / z for screen offset d, the same pick as
// a stretched copy of the tile alone (zoom 8: every second pixel). tile[i] is the tile row's
// first pixel for cell i.
static inline void ComposeMapRow(uint32_t* dst, const uint32_t* const* tile, int cells, int z) {
  for (int i = 0; i < cells; i++) {
    Pixels16 v;
    Load(&v, tile[i]);
    if (z == 8)
      Store(dst + i * 8, Pixels8(__builtin_shufflevector(v, v, 0, 2, 4, 6, 8, 10, 12, 14)));
    else
      Store(dst + i * 16, v);
  }
}

// At zoom 32 a tile row shows on two screen rows with each pixel twice: both rows are written in
// one pass.
static inline void ComposeDoubledRows(uint32_t* first, uint32_t* second, const uint32_t* const* tile, int cells) {
  for (int i = 0; i < cells; i++) {
    Pixels16 v;
    Load(&v, tile[i]);
    Pixels16 low = __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    Pixels16 high = __builtin_shufflevector(v, v, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    Store(first + i * 32, low);
    Store(first + i * 32 + 16, high);
    Store(second + i * 32, low);
    Store(second + i * 32 + 16, high);
  }
}

// At zoom 4 a tile shows every fourth pixel of every fourth row: those 4 x 4 pixels of every
// tile, gathered once per render tile by tile (tile t's at 16 * t, top row first, each row four
// pixels), are one 64-byte vector per cell and keep the picking in the nearest cache.
alignas(64) static uint32_t shrunkTiles[256 * 16];

// Along every fourth sheet row, top row first: each tile's row of 16 pixels gives its pixels 0, 4,
// 8 and 12 to the tile's shrunk row y / 4 % 4.
DOTTARIO_WIDEST_VECTORS static void GatherShrunkTiles() {
  for (int y = 0; y < sheetSide; y += 4) {
    const uint32_t* src = ChrSheet + (sheetHeight - 1 - y) * sheetWidth;
    for (int x = 0; x < sheetSide; x += tileSide) {
      Pixels16 row;
      Load(&row, src + x);
      Store(shrunkTiles + 16 * TileAt(x, y) + y % tileSide, Pixels4(__builtin_shufflevector(row, row, 0, 4, 8, 12)));
    }
  }
}

// Screen rows top .. top + mapViewBand - 1 of the picture into the band block px. The band is
// stored bottom-up like every picture block: screen row y is stored row top + mapViewBand - 1 - y,
// and the screen row below is the stored row before it.
DOTTARIO_WIDEST_VECTORS static void ComposeBand(uint32_t* px, int z, int cells, int top) {
  auto rowAt = [px, top](int y) { return px + (long)(top + mapViewBand - 1 - y) * mapViewSide; };
  if (z == 4) {
    // Four screen rows per row of cells. Four cells' vectors (each its 4 x 4 pixels, a row to a
    // quarter) are turned by quarters into the four screen rows' 16 pixels, one store each.
    for (int j = top / 4; j < (top + mapViewBand) / 4; j++) {
      uint32_t* dst[4] = {rowAt(4 * j), rowAt(4 * j + 1), rowAt(4 * j + 2), rowAt(4 * j + 3)};
      for (int i = 0; i < 64; i += 4) {
        Pixels16 a, b, c, d;
        Load(&a, shrunkTiles + 16 * MapCell(mapOrgX + i, mapOrgY + j));
        Load(&b, shrunkTiles + 16 * MapCell(mapOrgX + i + 1, mapOrgY + j));
        Load(&c, shrunkTiles + 16 * MapCell(mapOrgX + i + 2, mapOrgY + j));
        Load(&d, shrunkTiles + 16 * MapCell(mapOrgX + i + 3, mapOrgY + j));
        // Quarters a0 a1 b0 b1, a2 a3 b2 b3, c0 c1 d0 d1, c2 c3 d2 d3; then a0 b0 c0 d0 and so on.
        Pixels16 ab01 = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        Pixels16 ab23 = __builtin_shufflevector(a, b, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        Pixels16 cd01 = __builtin_shufflevector(c, d, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        Pixels16 cd23 = __builtin_shufflevector(c, d, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        Store(dst[0] + 4 * i,
              Pixels16(__builtin_shufflevector(ab01, cd01, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27)));
        Store(dst[1] + 4 * i,
              Pixels16(__builtin_shufflevector(ab01, cd01, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31)));
        Store(dst[2] + 4 * i,
              Pixels16(__builtin_shufflevector(ab23, cd23, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27)));
        Store(dst[3] + 4 * i,
              Pixels16(__builtin_shufflevector(ab23, cd23, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31)));
      }
    }
    return;
  }
  const uint32_t* tileTop[64];  // each cell's tile: its top row in the sheet
  const uint32_t* row[64];      // each cell's tile row shown on the current screen row
  int rows = z == 32 ? 2 : 1;   // screen rows that show the same tile row
  for (int y = top; y < top + mapViewBand; y += rows) {
    int j = y / z, dy = y % z;
    if (dy == 0 || y == top)
      for (int i = 0; i < cells; i++) {
        int t = MapCell(mapOrgX + i, mapOrgY + j);
        tileTop[i] = ChrSheet + TileOriginX(t) + (sheetHeight - 1 - TileOriginY(t)) * sheetWidth;
      }
    uint32_t* dst = rowAt(y);
    // Tile rows run down the sheet's bottom-up rows.
    int tileRow = dy * 16 / z;
    for (int i = 0; i < cells; i++) row[i] = tileTop[i] - (long)tileRow * sheetWidth;
    switch (z) {
      case 8: ComposeMapRow(dst, row, cells, 8); break;
      case 16: ComposeMapRow(dst, row, cells, 16); break;
      default: ComposeDoubledRows(dst, dst - mapViewSide, row, cells); break;  // the row below
    }
  }
}

int RenderMapView(void (*shown)(int top, void* context), void* context) {
  if (!chrSheetBlock || !ChrSheet || sheetWidth < sheetSide || sheetHeight < sheetSide) return 0;
  int z = mapZoom;
  if (z != 4 && z != 8 && z != 16 && z != 32) return 0;
  int cells = mapViewSide / z;
  if (mapOrgX < 0 || mapOrgY < 0 || mapOrgX > mapSide - cells || mapOrgY > mapSide - cells) return 0;
  if (!mapViewBlock) mapViewBlock = AllocDibBuffer(mapViewSide, mapViewBand, 0);
  if (!mapViewBlock) return 0;
  uint32_t* px = mapViewPixels;
  if (z == 4) GatherShrunkTiles();
  for (int top = 0; top < mapViewSide; top += mapViewBand) {
    ComposeBand(px, z, cells, top);
    shown(top, context);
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
