// The colour table of an 8- or 4-bit bitmap: blue, green, red (and a reserved byte behind every
// header but the OS/2 core header), as many entries as the header says; the rest are black.
#include "sheet/bitmap_parts.h"

void ReadColourTable(const uint8_t* data, const BmpHeader& h, uint32_t table[256]) {
  for (int k = 0; k < 256; k++) {
    if (k < h.tableEntries) {
      const uint8_t* e = data + h.tableAt + (uint64_t)h.entryBytes * k;
      table[k] = (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
    } else {
      table[k] = 0x000000;
    }
  }
}
