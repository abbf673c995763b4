// Whole-block operations on the view rectangle of the sheet: the one-pixel rotating shift in four
// directions and the flips top to bottom and left to right.
#include "edit/edit.h"
#include "sheet/sheet.h"

const int lineBufferSize = 128;  // the largest side of a view rectangle

static uint32_t lineBuffer[lineBufferSize];

// A block that is empty, wider or taller than the line buffer, or not inside the sheet would be
// moved through memory that is not its own; such a block is left alone.
static int BlockFits(int x0, int x1, int y0, int y1) {
  if (!ChrSheet) return 0;
  if (x0 < 0 || y0 < 0 || x1 > sheetWidth || y1 > sheetHeight) return 0;
  if (x1 <= x0 || y1 <= y0) return 0;
  return x1 - x0 <= lineBufferSize && y1 - y0 <= lineBufferSize;
}

// The pixels pushed out at one edge come back in at the opposite edge. The moves run toward the
// saved edge, so no pixel is read after it has been overwritten.
void ShiftBlock(int dir, int x0, int x1, int y0, int y1) {
  if (!BlockFits(x0, x1, y0, y1)) return;
  int xl = x1 - 1, yl = y1 - 1;
  switch (dir) {
    case shiftLeft:
      for (int y = y0; y <= yl; y++) lineBuffer[y - y0] = SheetPixel(x0, y);
      for (int x = x0; x <= xl - 1; x++)
        for (int y = y0; y <= yl; y++) SheetPixel(x, y) = SheetPixel(x + 1, y);
      for (int y = y0; y <= yl; y++) SheetPixel(xl, y) = lineBuffer[y - y0];
      break;
    case shiftRight:
      for (int y = y0; y <= yl; y++) lineBuffer[y - y0] = SheetPixel(xl, y);
      for (int x = xl; x >= x0 + 1; x--)
        for (int y = y0; y <= yl; y++) SheetPixel(x, y) = SheetPixel(x - 1, y);
      for (int y = y0; y <= yl; y++) SheetPixel(x0, y) = lineBuffer[y - y0];
      break;
    case shiftUp:
      for (int x = x0; x <= xl; x++) lineBuffer[x - x0] = SheetPixel(x, y0);
      for (int x = x0; x <= xl; x++)
        for (int y = y0; y <= yl - 1; y++) SheetPixel(x, y) = SheetPixel(x, y + 1);
      for (int x = x0; x <= xl; x++) SheetPixel(x, yl) = lineBuffer[x - x0];
      break;
    case shiftDown:
      for (int x = x0; x <= xl; x++) lineBuffer[x - x0] = SheetPixel(x, yl);
      for (int x = x0; x <= xl; x++)
        for (int y = yl; y >= y0 + 1; y--) SheetPixel(x, y) = SheetPixel(x, y - 1);
      for (int x = x0; x <= xl; x++) SheetPixel(x, y0) = lineBuffer[x - x0];
      break;
    default:
      break;
  }
}

// Each column (top to bottom) or each row (left to right) goes through the line buffer and is
// written back reversed.
void MirrorBlock(int mode, int x0, int x1, int y0, int y1) {
  if (!BlockFits(x0, x1, y0, y1)) return;
  int xl = x1 - 1, yl = y1 - 1;
  switch (mode) {
    case mirrorTopBottom:
      for (int x = x0; x <= xl; x++) {
        for (int y = y0; y <= yl; y++) lineBuffer[y - y0] = SheetPixel(x, y);
        for (int y = y0; y <= yl; y++) SheetPixel(x, y0 + yl - y) = lineBuffer[y - y0];
      }
      break;
    case mirrorLeftRight:
      for (int y = y0; y <= yl; y++) {
        for (int x = x0; x <= xl; x++) lineBuffer[x - x0] = SheetPixel(x, y);
        for (int x = x0; x <= xl; x++) SheetPixel(x0 + xl - x, y) = lineBuffer[x - x0];
      }
      break;
    default:
      break;
  }
}
