// Pixel editing: the magnifier and the view rectangle, brush plotting with lines and boxes, the
// sheet flood fill, block shift and mirror, the clipboard with the UNDO button's snapshots, and
// the history of changes to the sheet and to the map.
#pragma once

#include <cstddef>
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

void AllocUndoBuffer();            // the snapshot block; the history starts from the store now
void SaveUndo();
void RestoreUndo();
void CopyBlock(int x0, int x1, int y0, int y1);
void PasteBlock(int x0, int x1, int y0, int y1);

// ---- history -----------------------------------------------------------------------------------
// The sheet (pixels and palette) and the map each keep a history of steps. The history holds a
// copy of both as of its newest step (the recorded state); RecordStep, called once after a change,
// compares the store with it and keeps only what differs: the runs of changed pixels or cells and,
// when it changed, the palette. A step holds the other side of its change, so taking it back and
// doing it again are one exchange of its runs with the store.

enum { historySheet = 0, historyMap = 1 };
// What a step was, for its name in the window.
enum {
  stepNone = 0, stepPen, stepLine, stepBox, stepFill, stepPaste, stepShift, stepMirror,
  stepPalette, stepPalSwap, stepLoad, stepRestore, stepUndoButton, stepPaletteFile, stepKindCount,
};

const int historyStepRoom = 4096;              // steps each history holds at most
const size_t historyByteBudget = 32u << 20;    // bytes the steps of both histories hold at most

// One step: this header in one heap block, then (with palSaved) the 16 palette entries, then
// runCount runs, each its first element's offset and its length (uint32 each) and its elements
// (4-byte pixels as stored, or 1-byte map cells in map_data's order), padded to 4 bytes.
struct HistoryStep {
  uint32_t bytes;     // size of the whole block
  uint32_t serial;    // order of recording across both histories; the lowest goes first
  uint16_t kind;      // step kind
  uint16_t palSaved;  // sheet steps: 1 when the palette changed
  uint32_t runCount;
};

extern HistoryStep* historySteps[2][historyStepRoom];  // each history's ring of steps
extern int32_t historyFirst[2];    // ring index of the oldest step held
extern int32_t historyCount[2];    // steps held, done and taken back
extern int32_t historyDone[2];     // steps in effect; those after them can be done again
extern size_t historyBytes;        // bytes the held steps take, both histories
extern uint32_t historySerial;     // serial of the next step
extern int32_t historyStarted;     // 1 once the recorded state was taken
extern int32_t recordedSheetSize;  // pixels of the recorded sheet; 0: no sheet then
extern uint32_t recordedSheet[65536];  // the sheet's pixels as of the newest step, as stored
extern uint32_t recordedPal[16];   // Pal as of the newest step
extern uint8_t recordedMap[16384]; // map_data as of the newest step
extern int32_t keptSheetShared;    // 1: the kept sheet and Pal are the recorded ones, not copied
extern int32_t keptMapShared;      // 1: the kept map is the recorded one, not copied
extern uint32_t keptSheetCopy[65536];  // the kept sheet's pixels once it and the recorded part
extern uint32_t keptPalCopy[16];   // the kept Pal then
extern uint8_t keptMapCopy[16384]; // the kept map_data once it and the recorded map part

// The store as it is now becomes the recorded state; both histories start empty.
void StartHistory();
// The kept state (the session's sheet or map as last loaded or saved) becomes the store as it is
// now. While it is also the recorded state it is that state itself, and no copy is made: the copy
// is taken only when a step, a step taken back or done again, or a new start moves the recorded
// state on. So the start costs one copy of the sheet and map, not two.
void KeepSheetState();
void KeepMapState();
const uint32_t* KeptSheetPixels();  // 65536 pixels, rows as stored
const uint32_t* KeptPalette();
const uint8_t* KeptMapCells();
// After a change: what differs from the recorded state becomes a step of that kind in the
// history it belongs to (the sheet's, the map's, or one in each); nothing when nothing differs.
// A new step drops the steps that were taken back. 1 when a step was recorded.
int RecordStep(int kind);
// A drawing gesture's step: begun at the press with the tool the gesture draws with (its kind:
// ペン, 直線, 矩形, 塗りつぶし), recorded at the release, or before a command or a new press that
// comes while the gesture is still going (the change so far becomes its step).
void BeginGestureStep(int tool);
void RecordGestureStep();
void EndGestureStep();                 // RecordGestureStep, and no gesture goes on
// Take back the newest step in effect of a history, or do again the next one taken back. 1 when
// a step was applied. After a step that changed the palette the current colour is selected again:
// its row, when an entry still holds it, else the selected row's colour.
int UndoStep(int history);
int RedoStep(int history);
// The kind of the step UndoStep or RedoStep would apply; stepNone when there is none.
int UndoStepKind(int history);
int RedoStepKind(int history);
// Every step freed, the recorded state dropped.
void FreeHistory();

// The editing state back to its values at program load, its picture blocks freed.
void ResetEditState();
