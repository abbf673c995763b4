// The UNDO button's one level of undo, a snapshot per mode (the sheet with its palette, or the
// map), and the program's own clipboard of one square block of sheet pixels.
#include <cstring>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"

const int undoPixelRoom = 65536;  // the undo block has room for a full 256 x 256 sheet

// The undo stores are made at window creation, after the start-up files: the snapshot block, and
// the history, which starts from the sheet and map as they are then.
void AllocUndoBuffer() {
  FreeDibBuffer(&undoBlock);
  undoBlock = AllocDibBuffer(magSide, magSide, undoPixelRoom);
  StartHistory();
}

// Whether the sheet's pixels fit the undo block (both exist and the sheet is not larger).
static int SheetFitsUndo() {
  return ChrSheet && undoBlock && sheetWidth > 0 && sheetHeight > 0 &&
         (int64_t)sheetWidth * sheetHeight <= undoPixelRoom;
}

void SaveUndo() {
  if (mapMode != 0) {
    memcpy(undoMap, map_data, sizeof undoMap);
    undoMapTaken = 1;
    return;
  }
  if (!SheetFitsUndo()) return;
  memcpy(undoPal, Pal, sizeof undoPal);
  memcpy(DibPixels(undoBlock), ChrSheet, 4 * (size_t)sheetWidth * sheetHeight);
  undoSheetTaken = 1;
}

// Puts back the snapshot of the current mode; before the first snapshot of that mode there is
// nothing to put back, and the sheet or map stays as it is. The current colour and index stay.
void RestoreUndo() {
  if (mapMode != 0) {
    if (undoMapTaken) memcpy(map_data, undoMap, sizeof map_data);
    return;
  }
  if (!undoSheetTaken || !SheetFitsUndo()) return;
  memcpy(Pal, undoPal, sizeof Pal);
  memcpy(ChrSheet, DibPixels(undoBlock), 4 * (size_t)sheetWidth * sheetHeight);
}

// The clipboard keeps the block at a row stride of sheetWidth, 128 rows: a block of side up to
// 128 at offset (dx, dy) is entry dy * sheetWidth + dx.
const int clipRows = 128;

// A block outside the sheet, or one that would not fit the clipboard's rows, is not copied.
static int ClipFits(int x0, int x1, int y0, int y1) {
  if (!ChrSheet) return 0;
  if (x0 < 0 || y0 < 0 || x1 > sheetWidth || y1 > sheetHeight) return 0;
  if (x1 <= x0 || y1 <= y0) return 0;
  return y1 - y0 <= clipRows && (int64_t)(y1 - y0) * sheetWidth <= (int64_t)(sizeof clipboard / 4);
}

void CopyBlock(int x0, int x1, int y0, int y1) {
  if (!ClipFits(x0, x1, y0, y1)) return;
  clipWidth = x1 - x0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) clipboard[(y - y0) * sheetWidth + (x - x0)] = SheetPixel(x, y);
}

// The target is the view, trimmed to the stored block when that is the smaller one (a block is
// square, so its height is its width).
void PasteBlock(int x0, int x1, int y0, int y1) {
  int w = clipWidth;
  if (w <= 0) return;
  if (w < x1 - x0) {
    x1 = x0 + w;
    y1 = y0 + w;
  }
  if (!ClipFits(x0, x1, y0, y1)) return;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) SheetPixel(x, y) = clipboard[(y - y0) * sheetWidth + (x - x0)];
}
