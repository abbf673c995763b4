// Palette editing: selecting a row, setting one level of the selected entry (the sheet's pixels
// follow the entry's colour), exchanging two entries, and picking a sheet pixel's colour.
// These change the store only; the callers re-render, rebuild the hex text and repaint.
#include "sheet/sheet.h"

static int SheetPixelCount() {
  return ChrSheet && sheetWidth > 0 && sheetHeight > 0 ? sheetWidth * sheetHeight : 0;
}

void SelectPalRow(int i) {
  if (i < 0 || i > 15) return;
  curColour = Pal[i];
  curIndex = i;
}

void EditLevel(int channel, int level) {
  int s = curIndex;
  level &= 0xF;
  // The entry's own colour before the edit is the colour its pixels have; the current colour
  // may be stale after an undo, which restores Pal but not the selection.
  uint32_t before = Pal[s];
  uint32_t edited;
  switch (channel) {
    case chanRed: edited = (before & 0x00F0F0) + (uint32_t)level * 0x100000; break;
    case chanGreen: edited = (before & 0xF000F0) + (uint32_t)level * 0x1000; break;
    case chanBlue: edited = (before & 0xF0F000) + (uint32_t)level * 0x10; break;
    default: return;
  }
  Pal[s] = edited;
  if (SetPalEntry(before, edited) == -1)
    Pal[s] = before;
  else
    curColour = Pal[s];
}

int SetPalEntry(uint32_t oldColour, uint32_t newColour) {
  if (oldColour == newColour) return -1;
  int s = curIndex;
  // A colour may not be given to a second entry.
  for (int k = 0; k < 16; k++)
    if (k != s && Pal[k] == Pal[s]) return -1;
  // While two entries still hold the old colour it stays in the palette, and so do its pixels.
  int holders = 0;
  for (int k = 0; k < 16; k++)
    if (Pal[k] == oldColour) holders++;
  if (holders >= 2) return 1;
  int n = SheetPixelCount();
  for (int i = 0; i < n; i++)
    if (ChrSheet[i] == oldColour) ChrSheet[i] = newColour;
  return 1;
}

int SwapPalEntries(int index, int target) {
  if (index == target || index < 0 || index > 15 || target < 0 || target > 15) return -1;
  uint32_t a = Pal[index], b = Pal[target];
  // Each pixel keeps its index, so the two colours change places in the picture.
  int n = SheetPixelCount();
  for (int i = 0; i < n; i++) {
    if (ChrSheet[i] == a)
      ChrSheet[i] = b;
    else if (ChrSheet[i] == b)
      ChrSheet[i] = a;
  }
  Pal[index] = b;
  Pal[target] = a;
  curIndex = target;
  return 1;
}

uint32_t PickColour(int x, int y) {
  // Outside the sheet there is no pixel: the current colour and index stay.
  if (!SheetPixelCount() || x < 0 || x >= sheetWidth || y < 0 || y >= sheetHeight) return curColour;
  uint32_t colour = SheetPixel(x, y);
  for (int k = 0; k < 16; k++)
    if (Pal[k] == colour) curIndex = k;
  return colour;
}

void SelectAfterSheetRead() { curColour = PickColour(0, 0); }
