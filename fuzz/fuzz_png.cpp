// libFuzzer target for the PNG reader: the input is the file. Each run starts from the
// program-load state with a sheet in the store, so that a refusal can be seen to leave it alone.
// libpng is not built for coverage, so most blind mutations would only ever meet its CRC check;
// three mutations in four therefore get every chunk's CRC made right again, so that changed
// lengths, fields and compressed data reach the decoder.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/sheet_store_check.h"
#include "sheet/sheet.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

static uint32_t Get32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Sets the CRC of every whole chunk behind the signature, up to the first that runs past the end.
static void FixCrcs(uint8_t* data, size_t size) {
  size_t at = 8;
  while (at + 12 <= size) {
    uint32_t length = Get32(data + at);
    if (length > size - at - 12) break;
    uint32_t crc = (uint32_t)crc32(0, data + at + 4, length + 4);
    uint8_t* p = data + at + 8 + length;
    p[0] = (uint8_t)(crc >> 24);
    p[1] = (uint8_t)(crc >> 16);
    p[2] = (uint8_t)(crc >> 8);
    p[3] = (uint8_t)crc;
    at += 12 + length;
  }
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 4 != 0) FixCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StoreBefore before = StartWithKnownSheet();
  Report r = LoadPngBytes(data, size);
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
