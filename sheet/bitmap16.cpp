// Sixteen-colour bitmap writing: the sheet as a 4-bit BMP whose colour table is Pal in its own
// order (no transparent-index exchange), built whole in memory and written atomically, so a
// failed save leaves any earlier file of that name as it was.
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sheet/sheet.h"

const int bmp16DataAt = 118;      // 14 + 40 header bytes and 16 colour entries

static void Put16(uint8_t* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8 & 0xFF;
}
static void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

static Report WriteFailed() { return Refused(faultWrite); }

Report EncodeBitmap16(uint8_t* sheetBlock, uint8_t** fileBlock, size_t* size) {
  *fileBlock = nullptr;
  *size = 0;
  if (!sheetBlock) return WriteFailed();
  const BITMAPINFOHEADER* h = &DibInfo(sheetBlock)->bmiHeader;
  int32_t w = h->biWidth, ht = h->biHeight;
  if (w <= 0 || ht <= 0 || (int64_t)w * ht > 65536) return WriteFailed();
  const uint32_t* px = DibPixels(sheetBlock);

  // Rows of 4-bit pixels padded to whole 32-bit words; 128 bytes for the 256-pixel sheet.
  size_t stride = ((size_t)w * 4 + 31) / 32 * 4;
  size_t fileSize = bmp16DataAt + stride * ht;
  uint8_t* file = (uint8_t*)calloc(1, fileSize);
  if (!file) return WriteFailed();

  file[0] = 'B';
  file[1] = 'M';
  Put32(file + 2, (uint32_t)fileSize);
  Put32(file + 10, bmp16DataAt);
  Put32(file + 14, 40);
  Put32(file + 18, (uint32_t)w);
  Put32(file + 22, (uint32_t)ht);
  Put16(file + 26, 1);
  Put16(file + 28, 4);
  for (int k = 0; k < 16; k++) {
    file[54 + 4 * k] = Pal[k] & 0xFF;
    file[55 + 4 * k] = Pal[k] >> 8 & 0xFF;
    file[56 + 4 * k] = Pal[k] >> 16 & 0xFF;
  }
  // Pixel rows in the pixel area's own bottom-up order; a colour in no entry is written as 0.
  IndexLookup lookup;
  BuildIndexLookup(&lookup);
  for (int r = 0; r < ht; r++) {
    uint8_t* row = file + bmp16DataAt + stride * r;
    const uint32_t* src = px + (size_t)r * w;
    for (int x = 0; x < w; x++) {
      int k = WrittenIndex(lookup, src[x]);
      row[x / 2] |= (uint8_t)(x % 2 ? k : k << 4);
    }
  }

  *fileBlock = file;
  *size = fileSize;
  return Done();
}

