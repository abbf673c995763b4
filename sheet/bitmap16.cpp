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

// Colour to palette index in one look-up: the table holds, for each combination of the three
// channels' high nibbles, the first entry with those nibbles. A colour equal to that entry takes
// its index; any other (low bits that differ, or a later entry sharing the nibbles) is searched
// the long way, so the answer is always PalIndexOf's.
struct IndexLookup {
  int8_t first[4096];
};

static int NibbleKey(uint32_t c) { return (int)((c >> 12 & 0xF00) | (c >> 8 & 0xF0) | (c >> 4 & 0xF)); }

static void BuildIndexLookup(IndexLookup* t) {
  memset(t->first, -1, sizeof t->first);
  for (int k = 15; k >= 0; k--) t->first[NibbleKey(Pal[k])] = (int8_t)k;
}

static int LookUpIndex(const IndexLookup& t, uint32_t c) {
  int k = t.first[NibbleKey(c)];
  if (k >= 0 && Pal[k] == c) return k;
  return PalIndexOf(c);
}

Report SaveBitmap16(const char* path, uint8_t* sheetBlock) {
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
      int k = LookUpIndex(lookup, src[x]);
      if (k < 0) k = 0;
      row[x / 2] |= (uint8_t)(x % 2 ? k : k << 4);
    }
  }

  Report written = WriteOutput(path, file, fileSize, faultWrite);
  free(file);
  return written;
}
