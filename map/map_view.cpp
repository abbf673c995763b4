// The map view and its navigation: drawing the map window from the sheet's tiles, switching
// between sheet mode and map mode, scrolling, zooming, the map cursor and picking a tile.
#include <cstring>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"

alignas(4) uint8_t mapViewBlock[44 + 256 * 256 * 4];

// ---- drawing -----------------------------------------------------------------------------------

// One screen row of the map window at zoom z: each cell shows its 16 x 16 sheet tile by nearest
// neighbour, picking sheet pixel offset d * 16 / z for screen offset d, the same pick as a
// stretched copy of the tile alone. tile[i] is the tile row's first pixel for cell i.
static inline void ComposeMapRow(uint32_t* dst, const uint32_t* const* tile, int cells, int z) {
  for (int i = 0; i < cells; i++) {
    const uint32_t* src = tile[i];
    uint32_t* out = dst + i * z;
    switch (z) {
      case 4:
        out[0] = src[0];
        out[1] = src[4];
        out[2] = src[8];
        out[3] = src[12];
        break;
      case 8:
        for (int d = 0; d < 8; d++) out[d] = src[2 * d];
        break;
      case 16:
        memcpy(out, src, 16 * sizeof(uint32_t));
        break;
      default:
        for (int d = 0; d < 16; d++) out[2 * d] = out[2 * d + 1] = src[d];  // each pixel twice
        break;
    }
  }
}

void DrawMapView(HDC dc) {
  if (!chrSheetBlock || !ChrSheet || sheetWidth < sheetSide || sheetHeight < sheetSide) return;
  int z = mapZoom;
  if (z != 4 && z != 8 && z != 16 && z != 32) return;
  int cells = mapViewSide / z;
  if (mapOrgX < 0 || mapOrgY < 0 || mapOrgX > mapSide - cells || mapOrgY > mapSide - cells) return;

  BITMAPINFOHEADER* h = &DibInfo(mapViewBlock)->bmiHeader;
  memset(h, 0, sizeof *h);
  h->biSize = sizeof *h;
  h->biWidth = mapViewSide;
  h->biHeight = mapViewSide;
  h->biPlanes = 1;
  h->biBitCount = 32;
  h->biCompression = BI_RGB;
  uint32_t* pixels = DibPixels(mapViewBlock);
  const uint32_t* top[64];  // each cell's tile: its top row in the sheet
  const uint32_t* row[64];  // each cell's tile row shown on the current screen row
  for (int j = 0; j < cells; j++) {
    for (int i = 0; i < cells; i++) {
      int t = MapCell(mapOrgX + i, mapOrgY + j);
      top[i] = ChrSheet + (t / 16) * 16 + (sheetHeight - 1 - (t % 16) * 16) * sheetWidth;
    }
    for (int dy = 0; dy < z; dy++) {
      // Stored bottom-up: screen row y is stored row 255 - y, so the screen row above is the
      // stored row after it.
      uint32_t* dst = pixels + (mapViewSide - 1 - (j * z + dy)) * mapViewSide;
      int tileRow = dy * 16 / z;
      if (dy > 0 && tileRow == (dy - 1) * 16 / z) {  // the same tile row as the screen row above
        memcpy(dst, dst + mapViewSide, mapViewSide * sizeof(uint32_t));
        continue;
      }
      for (int i = 0; i < cells; i++) row[i] = top[i] - tileRow * sheetWidth;
      switch (z) {
        case 4: ComposeMapRow(dst, row, cells, 4); break;
        case 8: ComposeMapRow(dst, row, cells, 8); break;
        case 16: ComposeMapRow(dst, row, cells, 16); break;
        default: ComposeMapRow(dst, row, cells, 32); break;
      }
    }
  }
  StretchDIBits(dc, mapViewLeft, mapViewTop, mapViewSide, mapViewSide, 0, 0, mapViewSide, mapViewSide,
                pixels, DibInfo(mapViewBlock), DIB_RGB_COLORS, SRCCOPY);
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
  RenderMagnifier(viewX0, viewY0, magZoom);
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
  viewX0 = (t / 16) * 16;
  viewX1 = viewX0 + 16;
  viewY0 = (t % 16) * 16;
  viewY1 = viewY0 + 16;
}
