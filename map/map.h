// The map editor: the 128 x 128 map of tile numbers, its view and navigation, tile placement with
// automatic edge tiles, the map flood fill and the map file.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "state/report.h"
#include "state/state.h"

const int mapSide = 128;

extern uint8_t map_data[16384];  // tile numbers, column-major: cell (x, y) at x * 128 + y
extern uint8_t mapZoom;          // screen pixels per map cell: 4, 8, 16 or 32
extern int32_t mapOrgX, mapOrgY; // top-left cell of the map window
extern int32_t mapCurX, mapCurY; // map cell under the pointer

inline uint8_t& MapCell(int x, int y) { return map_data[x * mapSide + y]; }

// ---- view and navigation (state only; the handlers refresh and repaint) ------------------------

const int mapViewSide = 256;     // the map window's picture is 256 x 256 pixels
const int mapViewBand = 16;      // screen rows of the picture composed at a time
// The picture's band: the DibBuffer header of 256 x mapViewBand pixels (null until rendered) and
// the pixels, kept apart so that they start on a 64-byte line: every vector store of the
// composer and every read of the copy out then covers whole cache lines.
extern uint8_t* mapViewBlock;
extern uint32_t mapViewPixels[mapViewSide * mapViewBand];

// Composes the map window (mapZoom, mapOrgX, mapOrgY) from the sheet's tiles, one band of
// mapViewBand screen rows at a time, top first, into mapViewPixels, and after each band calls
// shown with the band's top screen row, for the caller to copy the band out while it is in the
// nearest cache. 1 done; 0 when there is nothing to show (no sheet, a zoom or origin out of
// range): shown is then not called.
int RenderMapView(void (*shown)(int top, void* context), void* context);
void ToggleMapMode();            // the caller re-renders the magnifier on leaving
enum { scrollLeft = 0, scrollRight = 1, scrollUp = 2, scrollDown = 3 };
void ScrollMap(int direction);
int ZoomMapIn();                 // 1 when the zoom changed
int ZoomMapOut();                // 1 when the zoom changed
POINT MapCellAt(int px, int py); // px, py relative to the view area, 0..255
void TrackMapCursor(int px, int py);
void PickMapTile(int px, int py);

// ---- placement, fill and file ------------------------------------------------------------------

void PlaceTile(int x, int y);
int FillMap(int x, int y);       // -1 when the cell already holds curTile; caller clears VisitMap
Report WriteMapFile(const char* path);  // result 1 written, 0 failed
Report ReadMapFile(const char* path);   // result 1 read, 0 refused (map unchanged)
// The same from a file already in memory: its first mapFileBytes are the map; shorter is refused.
Report ReadMapBytes(const uint8_t* data, size_t size);
const size_t mapFileBytes = 16384;      // the cells row by row, no header
void EncodeMapFile(uint8_t* block);     // the mapFileBytes WriteMapFile writes, at block

// The map and its view back to their state at program load.
void ResetMapState();
