// libFuzzer target for the GIF reader: the input is the file. Each run starts from the
// program-load state with a sheet in the store, so that a refusal can be seen to leave it alone.
#include <cstddef>
#include <cstdint>

#include "fuzz/sheet_store_check.h"
#include "sheet/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StoreBefore before = StartWithKnownSheet();
  Report r = LoadGifBytes(data, size);
  if (r.result == 1) {
    if (r.fault != faultNone) __builtin_trap();
    CheckAccepted(1);
  } else {
    // A refused file leaves the store as it was, with a reason that has a text.
    if (r.result != 0 || r.fault <= faultNone || r.fault >= faultCount || !*ReportEnglish(r)) __builtin_trap();
    CheckUnchanged(before);
  }
  ResetSheetState();
  return 0;
}
