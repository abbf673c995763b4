// libFuzzer target for the bitmap reader: the input's first byte chooses a sheet read or a
// tool-strip read, the rest is the file. Each run starts from the program-load state with a
// sheet in the store, so that a refusal can be seen to leave it alone.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sheet/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ResetSharedState();
  ResetSheetState();
  const uint32_t fill = 0x102030;
  Pal[0] = fill;
  MakeBlankSheet(256, 256);
  uint32_t palBefore[16];
  memcpy(palBefore, Pal, sizeof Pal);
  uint8_t* blockBefore = chrSheetBlock;

  int sheetRead = data[0] & 1;
  int result = LoadBitmapBytes(data + 1, size - 1, sheetRead).result;
  if (result == 1) {
    // An accepted picture must be whole and every pixel one of Pal's colours.
    int64_t pixels = (int64_t)sheetWidth * sheetHeight;
    if (!chrSheetBlock || ChrSheet != DibPixels(chrSheetBlock) || sheetWidth <= 0 || sheetHeight <= 0 ||
        pixels > 65536)
      __builtin_trap();
    if (sheetRead == 1 && (sheetWidth != 256 || sheetHeight != 256)) __builtin_trap();
    for (int64_t i = 0; i < pixels; i++)
      if (PalIndexOf(ChrSheet[i]) < 0) __builtin_trap();
  } else {
    // A refused file leaves the store as it was (a sheet is 256 x 256 either way).
    if (result != 0 || chrSheetBlock != blockBefore || sheetWidth != 256 || sheetHeight != 256) __builtin_trap();
    if (memcmp(palBefore, Pal, sizeof Pal) != 0) __builtin_trap();
    for (int i = 0; i < 65536; i++)
      if (ChrSheet[i] != fill) __builtin_trap();
  }
  ResetSheetState();
  return 0;
}
