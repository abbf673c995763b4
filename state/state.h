// The state shared by the editor's subsystems: which mode the view area is in, the drawing tool
// and brush, the tile the map tools place, the view rectangle with the magnifier's zoom, and the
// grid switch. Each subsystem keeps the rest of its state to itself; these are the variables that
// more than one of them reads and writes, declared once here, below all of them.
#pragma once

#include <cstdint>

extern int32_t mapMode;          // 1 while the view area shows the map
extern int32_t tool;             // the drawing tool, one of the tool names below
extern int32_t brush;            // brush pattern 0..4 (map mode: non-zero = automatic edge tiles)
extern uint8_t curTile;          // tile the map tools place
extern int8_t magZoom;           // screen pixels per sheet pixel: 2, 4, 8, 16 or 32
extern int32_t viewX0, viewY0;   // top-left sheet pixel of the view rectangle (multiples of 8)
extern int32_t viewX1, viewY1;   // exclusive end, re-derived before every message
extern int32_t gridOn;           // 1: magnifier grid, map guides, no palette list in the hex text

// The tools in the order of their cells in the tool strip.
enum { toolPen = 0, toolLine = 1, toolFilledBox = 2, toolBoxOutline = 3, toolFill = 4 };
const int toolCount = 5;         // cells 0..4 of the strip are tools, 5..9 brushes

const int sheetSide = 256;       // a sheet is always 256 x 256 after start-up
const int tileSide = 16;         // a tile is 16 x 16 sheet pixels, the sheet 16 x 16 tiles

// Tile t lies in tile column t / 16 and tile row t % 16: tiles are numbered down the columns.
inline int TileAt(int x, int y) { return x / tileSide * tileSide + y / tileSide; }
inline int TileOriginX(int t) { return t / tileSide * tileSide; }
inline int TileOriginY(int t) { return t % tileSide * tileSide; }

// Every variable above back to its value at program load.
void ResetSharedState();
