// Uncompressed pixel rows: each row padded to a multiple of four bytes, the first row stored the
// bottom row of the picture.
#include "sheet/bitmap_parts.h"

void DecodeRows(const uint8_t* data, const BmpHeader& h, const uint32_t table[256], uint32_t* out) {
  int width = h.width;
  uint64_t stride = RowStride(width, h.bits);
  for (int r = 0; r < h.height; r++) {
    const uint8_t* row = data + h.offBits + stride * (uint64_t)r;
    uint32_t* dst = out + (size_t)r * width;
    switch (h.bits) {
      case 24:
        for (int x = 0; x < width; x++)
          dst[x] = (uint32_t)row[3 * x + 2] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x];
        break;
      case 8:
        for (int x = 0; x < width; x++) dst[x] = table[row[x]];
        break;
      case 4:
        for (int x = 0; x < width; x++) dst[x] = table[x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4];
        break;
    }
  }
}
