// Pixel editing: the magnifier and the view rectangle, brush plotting with lines and boxes, the
// sheet flood fill, block shift and mirror, and the clipboard with one level of undo.
#pragma once

#include <cstdint>

#include "state/state.h"

// ---- magnifier and view rectangle --------------------------------------------------------------

extern uint8_t* magnifierBlock;  // DibBuffer 255 x 255 (room for 65536 pixels); null until made

const int magSide = 255;         // the magnifier picture is 255 x 255

int AllocMagnifier();
int RenderMagnifier(int x0, int y0, int8_t zoom);  // 0 and nothing drawn in map mode
// The same for the magnifier rows that show sheet rows first..last only.
int RenderMagnifierRows(int x0, int y0, int8_t zoom, int first, int last);
void KeepViewInSheet();          // view end from corner and zoom, kept inside the sheet
void ZoomMagnifierIn();          // zoom only; the caller re-renders, refreshes and repaints
void ZoomMagnifierOut();         // zoom and keep the view inside the sheet
// Moves the view to a click at sheet-view point (sx, sy) and sets curTile; the caller re-renders
// and refreshes (in sheet mode) and repaints.
void ChooseSheetTile(int sx, int sy);

// ---- plotting, lines and boxes -----------------------------------------------------------------

extern int32_t startX, startY;   // gesture anchor (sheet pixels, or map cells in map mode)
extern int32_t curX, curY;       // latest gesture point

void PlotPoint(int x, int y, uint32_t colour);  // map mode: PlaceTile(x, y)
int DrawLine(int x0, int x1, int y0, int y1, uint32_t colour);
int DrawBox(int x0, int x1, int y0, int y1, uint32_t colour, int filled);

#ifdef DOTTARIO_TEST_SEAMS
// Plot trace, in the tests' build of the layers only: while plotTraceOn is 1, PlotPoint records
// every point it is given (in both modes), in order, so that the order of lines, boxes and fills
// can be checked without a window.
const int plotTraceSize = 4096;
extern int32_t plotTraceOn;                    // 1: record the points PlotPoint receives
extern int32_t plotTrace[plotTraceSize][2];    // recorded points (x, y), oldest first
extern int32_t plotTraceCount;                 // points recorded; stops growing when full
#endif

// ---- sheet flood fill --------------------------------------------------------------------------

// Fills the region of the seed's colour inside [xmin, xmax) x [ymin, ymax) through PlotPoint.
// -1 when the seed already has the colour, else 0. The caller clears VisitMap first.
int FillSheet(int x, int y, uint32_t colour, int xmin, int xmax, int ymin, int ymax);

// ---- shift and mirror --------------------------------------------------------------------------

enum { shiftLeft = 0, shiftRight = 1, shiftUp = 2, shiftDown = 3 };
enum { mirrorTopBottom = 0, mirrorLeftRight = 1 };
void ShiftBlock(int dir, int x0, int x1, int y0, int y1);
void MirrorBlock(int mode, int x0, int x1, int y0, int y1);

// ---- clipboard and undo ------------------------------------------------------------------------

extern uint32_t clipboard[32768];  // 128 rows of stride sheetWidth
extern int32_t clipWidth;          // side of the block last copied; 0 = nothing copied
extern uint8_t* undoBlock;         // DibBuffer with room for 65536 pixels: the sheet snapshot
extern uint32_t undoPal[16];       // Pal at the sheet snapshot
extern uint8_t undoMap[16384];     // map_data at the map snapshot
extern int32_t undoSheetTaken;     // 1 once a sheet snapshot exists (UNDO before it does nothing)
extern int32_t undoMapTaken;       // 1 once a map snapshot exists

void AllocUndoBuffer();
void SaveUndo();
void RestoreUndo();
void CopyBlock(int x0, int x1, int y0, int y1);
void PasteBlock(int x0, int x1, int y0, int y1);

// The editing state back to its values at program load, its picture blocks freed.
void ResetEditState();
