// libFuzzer target for the bitmap reader: the input's first byte chooses a sheet read or a
// tool-strip read, the rest is the file. Each run starts from the program-load state.
#include <cstddef>
#include <cstdint>

#include "sheet/sheet.h"
#include "tests/fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ResetEditorState();
  int sheetRead = data[0] & 1;
  if (LoadBitmapBytes(data + 1, size - 1, sheetRead) == 1) {
    // An accepted picture must be whole and every pixel one of Pal's colours.
    int64_t pixels = (int64_t)sheetWidth * sheetHeight;
    if (!chrSheetBlock || sheetWidth <= 0 || sheetHeight <= 0 || pixels > 65536) __builtin_trap();
    if (sheetRead == 1 && (sheetWidth != 256 || sheetHeight != 256)) __builtin_trap();
    for (int64_t i = 0; i < pixels; i++)
      if (PalIndexOf(ChrSheet[i]) < 0) __builtin_trap();
  }
  ResetEditorState();
  return 0;
}
