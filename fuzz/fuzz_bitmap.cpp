// libFuzzer target for the bitmap reader: the input's first byte chooses a sheet read or a
// tool-strip read, the rest is the file. Each run starts from the program-load state with a
// sheet in the store, so that a refusal can be seen to leave it alone.
#include <cstddef>
#include <cstdint>

#include "fuzz/sheet_store_check.h"
#include "sheet/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StoreBefore before = StartWithKnownSheet();
  int sheetRead = data[0] & 1;
  int result = LoadBitmapBytes(data + 1, size - 1, sheetRead).result;
  if (result == 1) {
    CheckAccepted(sheetRead);
  } else {
    // A refusal is 0; the store is as it was (a sheet is 256 x 256 either way).
    if (result != 0) __builtin_trap();
    CheckUnchanged(before);
  }
  ResetSheetState();
  return 0;
}
