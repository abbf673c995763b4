// The character data file: tiles 0 to 127 of the sheet as 16384 bytes of 4-bit pixels, the byte
// form of the cChrBg array of the C source, written in one atomic step.
#include <cstdint>

#include "export/export.h"
#include "sheet/sheet.h"

// Exchanged index of sheet pixel (x, y); a pixel equal to no entry, or outside the sheet, is 0.
static int DataNibble(int x, int y) {
  if (!ChrSheet || x >= sheetWidth || y >= sheetHeight) return 0;
  int d = ExchangedDigit(SheetPixel(x, y));
  return d < 0 ? 0 : d;
}

void EncodeChrData(uint8_t* block) {
  int o = 0;
  // Tiles down each tile column; in a tile the four 8 x 8 blocks, each row by row.
  for (int tx = 0; tx < 128; tx += 16)
    for (int ty = 0; ty < 256; ty += 16)
      for (int by = ty; by < ty + 16; by += 8)
        for (int bx = tx; bx < tx + 16; bx += 8)
          for (int y = by; y < by + 8; y++)
            for (int x = bx; x < bx + 8; x += 2)
              block[o++] = (uint8_t)(DataNibble(x, y) * 16 + DataNibble(x + 1, y));
}

Report WriteChrData(const char* path) {
  static uint8_t block[chrDataSize];
  EncodeChrData(block);
  return WriteOutput(path, block, sizeof block, faultWrite);
}
