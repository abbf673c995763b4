// Tile placement with automatic edge tiles: PlaceTile writes curTile into one map cell and, with
// edge tiles on (brush != 0), turns the four direct neighbours into border and corner pieces.
#include "map/map.h"

// Neighbours in the order the rules visit them.
enum { sideLeft = 0, sideRight = 1, sideUp = 2, sideDown = 3 };

// Erasing set E: a neighbour holding 1..9 beside an erased cell becomes the value in the row of
// its side and the column of its old value (1..9).
static const uint8_t eraseTable[4][9] = {
    {9, 9, 9, 9, 9, 3, 5, 9, 9},  // left neighbour: right border, or a right corner
    {8, 8, 8, 8, 8, 2, 4, 8, 8},  // right neighbour: left border, or a left corner
    {7, 7, 7, 7, 7, 7, 7, 4, 5},  // upper neighbour: bottom border, or a bottom corner
    {6, 6, 6, 6, 6, 6, 6, 2, 3},  // lower neighbour: top border, or a top corner
};

// Growing sets, relative to the base b. Column 0 is the ground tile, columns 1..8 the ring
// pieces b+18..b+25.
static const uint8_t growTable[4][9] = {
    {24, 24, 24, 24, 24, 18, 20, 24, 24},  // left neighbour: left border, or a left corner
    {25, 25, 25, 25, 25, 19, 21, 25, 25},  // right neighbour: right border, or a right corner
    {22, 22, 22, 22, 22, 22, 22, 18, 19},  // upper neighbour: top border, or a top corner
    {23, 23, 23, 23, 23, 23, 23, 20, 21},  // lower neighbour: bottom border, or a bottom corner
};

static const int growBases[5] = {0, 16, 32, 48, 64};

// Ground tile of the grown set with base b: 0 for the first three sets, 64 for the last two.
static int GroundOf(int base) { return base >= 48 ? 64 : 0; }

// Column of growTable for a value of set b, or -1 when the value is not a member (the centre
// piece b+17 is not one).
static int GrowColumn(int base, int value) {
  if (value == GroundOf(base)) return 0;
  if (value >= base + 18 && value <= base + 25) return value - (base + 17);
  return -1;
}

void PlaceTile(int x, int y) {
  if (x < 0 || x >= mapSide || y < 0 || y >= mapSide) return;
  int tile = curTile;
  int centre = MapCell(x, y);

  // The neighbours that lie in the map, with the values they hold before the call.
  int nx[4] = {x - 1, x + 1, x, x};
  int ny[4] = {y, y, y - 1, y + 1};
  int inside[4] = {x != 0, x != mapSide - 1, y != 0, y != mapSide - 1};
  int old[4] = {0, 0, 0, 0};
  for (int s = 0; s < 4; s++)
    if (inside[s]) old[s] = MapCell(nx[s], ny[s]);

  if (brush != 0) {
    if (tile == 0 && centre >= 1 && centre <= 9) {
      for (int s = 0; s < 4; s++)
        if (inside[s] && old[s] >= 1 && old[s] <= 9)
          MapCell(nx[s], ny[s]) = eraseTable[s][old[s] - 1];
    } else {
      for (int k = 0; k < 5; k++) {
        int base = growBases[k];
        if (tile != base + 17 || GrowColumn(base, centre) < 0) continue;
        for (int s = 0; s < 4; s++) {
          if (!inside[s]) continue;
          int column = GrowColumn(base, old[s]);
          if (column >= 0) MapCell(nx[s], ny[s]) = (uint8_t)(base + growTable[s][column]);
        }
      }
    }
  }
  MapCell(x, y) = (uint8_t)tile;
}
