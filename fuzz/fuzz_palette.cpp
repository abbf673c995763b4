// libFuzzer target for the palette file readers: the first byte picks the kind (JASC-PAL, GIMP,
// Paint.NET, Adobe colour table, hex list), the rest is the file. An accepted file gives 1 to 16
// colours of pure 4-bit levels and counts every colour it holds; a refused one names a fault of
// its own and, for a text file, a line the file has.
#include <cstdint>
#include <cstdlib>

#include "sheet/palette_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int kind = paletteFileJasc + data[0] % 5;
  PaletteColours read;
  Report r = DecodePaletteFile(kind, data + 1, size - 1, &read);
  if (r.result == 1) {
    if (read.count < 1 || read.count > 16 || read.total < read.count) abort();
    if (read.total > 16 ? read.count != 16 : read.count != read.total) abort();
    for (int k = 0; k < read.count; k++)
      if (read.colour[k] & 0xFF0F0F0F) abort();
    if (read.line != 0) abort();
  } else {
    if (r.fault < faultPaletteKind || r.fault > faultPaletteOverSixteen || r.fault == faultPaletteOverSixteen) abort();
    size_t lines = 1;
    for (size_t i = 1; i < size; i++) lines += data[i] == '\n' || data[i] == '\r';
    if (read.line < 0 || (size_t)read.line > lines) abort();
  }
  return 0;
}
