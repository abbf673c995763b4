// The map flood fill: FillMap turns the 4-connected area of equal tiles around a cell into
// curTile, one horizontal run at a time, with an explicit stack of runs still to be entered.
#include "map/map.h"
#include "sheet/sheet.h"

// Each filled cell pushes at most one entry for the row above and one for the row below, so
// twice the number of cells bounds the stack whatever the shape of the area.
static const int fillStackSize = 2 * mapSide * mapSide;
static uint16_t fillStack[fillStackSize];  // cells still to enter, as y * 128 + x

int FillMap(int x, int y) {
  if (x < 0 || x >= mapSide || y < 0 || y >= mapSide) return -1;
  int seed = MapCell(x, y);
  int tile = curTile;
  if (seed == tile) return -1;

  int top = 0;
  fillStack[top++] = (uint16_t)(y * mapSide + x);
  while (top > 0) {
    int at = fillStack[--top];
    int ry = at / mapSide;
    int rx = at % mapSide;
    // Another run may have reached this cell since it was pushed.
    if (MapCell(rx, ry) != seed) continue;

    int xR = rx;
    while (xR < mapSide - 1 && MapCell(xR + 1, ry) == seed) xR++;
    // Each neighbour row is entered once per stretch of seed cells, at the stretch's rightmost
    // cell as seen from this run.
    int upArmed = 1, downArmed = 1;
    for (int col = xR; col >= 0 && MapCell(col, ry) == seed; col--) {
      MapCell(col, ry) = (uint8_t)tile;
      VisitMap[ry * mapSide + col] = 1;
      if (ry >= 1) {
        if (MapCell(col, ry - 1) == seed) {
          if (upArmed && !VisitMap[(ry - 1) * mapSide + col])
            fillStack[top++] = (uint16_t)((ry - 1) * mapSide + col);
          upArmed = 0;
        } else {
          upArmed = 1;
        }
      }
      if (ry <= mapSide - 2) {
        if (MapCell(col, ry + 1) == seed) {
          if (downArmed && !VisitMap[(ry + 1) * mapSide + col])
            fillStack[top++] = (uint16_t)((ry + 1) * mapSide + col);
          downArmed = 0;
        } else {
          downArmed = 1;
        }
      }
    }
  }
  return 0;
}
