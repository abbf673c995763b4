// Run-length codes of 8-bit (RLE8) and 4-bit (RLE4) bitmaps. The codes come in byte pairs:
//   n > 0, c     a run of n pixels: c in RLE8; in RLE4 the two nibbles of c in turn, high first
//   0, 0         end of line: on to the start of the next row
//   0, 1         end of bitmap
//   0, 2, dx, dy delta: dx pixels right and dy rows on
//   0, n >= 3    n pixels stored as they are (bytes in RLE8, nibbles high first in RLE4), their
//                bytes padded to an even count
// Rows run bottom-up as in an uncompressed file. A row of the codes is as long as a stored row
// with its padding to four bytes: ImageMagick writes the padding of an odd-width row as pixels,
// and pixels that fall in the padding are dropped. The position only moves forward, and every
// run is checked against the row before a pixel is written.
#include "sheet/bitmap_parts.h"

// The index of pixel k of a run or of stored pixels: byte k in RLE8, nibble k in RLE4.
static int RunIndex(const uint8_t* p, int bits, int k) {
  if (bits == 8) return p[k];
  return k % 2 ? p[k / 2] & 0xF : p[k / 2] >> 4;
}

int DecodeRle(const uint8_t* codes, size_t n, int bits, int width, int height, const uint32_t table[256],
              uint32_t* out) {
  for (int64_t i = 0; i < (int64_t)width * height; i++) out[i] = table[0];
  // Pixels in a row of the codes, the padding included (width is at most 65536).
  int rowPixels = (int)(RowStride(width, bits) * 8 / bits);
  size_t at = 0;
  int x = 0;  // column of the next pixel, 0 to rowPixels
  int y = 0;  // file row of the next pixel, 0 to height (height: past the last row)
  while (n - at >= 2) {
    int count = codes[at];
    int code = codes[at + 1];
    at += 2;
    if (count > 0) {
      if (y >= height || count > rowPixels - x) return -1;
      uint32_t* row = out + (size_t)y * width;
      uint8_t pair[2] = {(uint8_t)code, (uint8_t)code};  // RLE8 repeats one byte, RLE4 its nibbles
      for (int k = 0; k < count && x + k < width; k++) row[x + k] = table[RunIndex(pair, bits, k % 2)];
      x += count;
      continue;
    }
    switch (code) {
      case 0:  // end of line
        if (y >= height) return -1;
        x = 0;
        y++;
        break;
      case 1:  // end of bitmap
        return 1;
      case 2:  // delta: it must land inside the picture
        if (n - at < 2) return 0;
        x += codes[at];
        y += codes[at + 1];
        at += 2;
        if (x > rowPixels || y >= height) return -1;
        break;
      default: {  // stored pixels
        size_t bytes = bits == 8 ? (size_t)code : ((size_t)code + 1) / 2;
        size_t padded = bytes + bytes % 2;
        if (y >= height || code > rowPixels - x) return -1;
        if (padded > n - at) return 0;
        uint32_t* row = out + (size_t)y * width;
        for (int k = 0; k < code && x + k < width; k++) row[x + k] = table[RunIndex(codes + at, bits, k)];
        x += code;
        at += padded;
        break;
      }
    }
  }
  return 0;  // the codes ended without the end-of-bitmap code
}
