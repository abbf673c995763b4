// What the two sheet readers' fuzz targets check around every read: the store starts as a known
// 256 x 256 sheet of one colour; an accepted picture must be whole and every pixel one of Pal's
// colours; a refused file must leave the store as it was. A failed check stops the fuzzer.
#pragma once

#include <cstdint>
#include <cstring>

#include "sheet/sheet.h"

const uint32_t storeFill = 0x102030;

struct StoreBefore {
  uint32_t pal[16];
  uint8_t* block;
};

// The program-load state with a sheet of storeFill in the store.
inline StoreBefore StartWithKnownSheet() {
  ResetSharedState();
  ResetSheetState();
  Pal[0] = storeFill;
  MakeBlankSheet(sheetSide, sheetSide);
  StoreBefore before;
  memcpy(before.pal, Pal, sizeof Pal);
  before.block = chrSheetBlock;
  return before;
}

// An accepted read: a whole picture (a sheet must be 256 x 256) whose every pixel is in Pal.
inline void CheckAccepted(int sheetRead) {
  int64_t pixels = (int64_t)sheetWidth * sheetHeight;
  if (!chrSheetBlock || ChrSheet != DibPixels(chrSheetBlock) || sheetWidth <= 0 || sheetHeight <= 0 ||
      pixels > 65536)
    __builtin_trap();
  if (sheetRead == 1 && (sheetWidth != sheetSide || sheetHeight != sheetSide)) __builtin_trap();
  for (int64_t i = 0; i < pixels; i++)
    if (PalIndexOf(ChrSheet[i]) < 0) __builtin_trap();
}

// A refused read: the same block, size, palette and pixels as before it.
inline void CheckUnchanged(const StoreBefore& before) {
  if (chrSheetBlock != before.block || sheetWidth != sheetSide || sheetHeight != sheetSide) __builtin_trap();
  if (memcmp(before.pal, Pal, sizeof Pal) != 0) __builtin_trap();
  for (int i = 0; i < sheetSide * sheetSide; i++)
    if (ChrSheet[i] != storeFill) __builtin_trap();
}
