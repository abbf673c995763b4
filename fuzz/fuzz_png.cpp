// libFuzzer target for the PNG reader: the input is the file. Each run starts from the
// program-load state with a sheet in the store, so that a refusal can be seen to leave it alone.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sheet/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetSharedState();
  ResetSheetState();
  const uint32_t fill = 0x102030;
  Pal[0] = fill;
  MakeBlankSheet(256, 256);
  uint32_t palBefore[16];
  memcpy(palBefore, Pal, sizeof Pal);
  uint8_t* blockBefore = chrSheetBlock;

  Report r = LoadPngBytes(data, size);
  if (r.result == 1) {
    // An accepted picture is a whole sheet and every pixel one of Pal's colours.
    if (r.fault != faultNone || !chrSheetBlock || ChrSheet != DibPixels(chrSheetBlock) || sheetWidth != 256 ||
        sheetHeight != 256)
      __builtin_trap();
    for (int i = 0; i < 65536; i++)
      if (PalIndexOf(ChrSheet[i]) < 0) __builtin_trap();
  } else {
    // A refused file leaves the store as it was, with a reason that has a text.
    if (r.result != 0 || r.fault <= faultNone || r.fault >= faultCount || !*ReportEnglish(r)) __builtin_trap();
    if (chrSheetBlock != blockBefore || sheetWidth != 256 || sheetHeight != 256) __builtin_trap();
    if (memcmp(palBefore, Pal, sizeof Pal) != 0) __builtin_trap();
    for (int i = 0; i < 65536; i++)
      if (ChrSheet[i] != fill) __builtin_trap();
  }
  ResetSheetState();
  return 0;
}
