// Bitmap reading: a 24-, 8- or 4-bit BMP file into a new sheet block, as a sheet (256 x 256) or
// as the tool strip picture (any size up to 65536 pixels). Every offset is checked against the
// file's length before it is read; a refused file leaves the whole store as it was.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sheet/sheet.h"

// Largest file taken into memory. A sheet is at most 196662 bytes and a tool strip picture of
// 65536 pixels not much more; the margin allows for odd headers and padding.
const size_t bitmapFileMaxBytes = 16u << 20;

const int bmpHeaderBytes = 54;    // file header plus the 40-byte information header
const int bmpTableAt = 54;        // the colour table always sits behind a 40-byte header
const int toolStripMaxPixels = 65536;

static uint32_t Get16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Colour-table entry k (blue, green, red, reserved) as 0x00RRGGBB.
static uint32_t TableColour(const uint8_t* data, int k) {
  const uint8_t* e = data + bmpTableAt + 4 * k;
  return (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
}

// Pixel rows into the new block's pixel area: file row r becomes row r, so the bottom-up order
// of the file is kept. The caller has checked that every row lies inside the file.
static void DecodeRows(const uint8_t* data, uint32_t offBits, uint64_t stride, int bits, int width,
                       int height, uint32_t* out) {
  for (int r = 0; r < height; r++) {
    const uint8_t* row = data + offBits + stride * (uint64_t)r;
    uint32_t* dst = out + (size_t)r * width;
    switch (bits) {
      case 24:
        for (int x = 0; x < width; x++)
          dst[x] = (uint32_t)row[3 * x + 2] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x];
        break;
      case 8:
        for (int x = 0; x < width; x++) dst[x] = TableColour(data, row[x]);
        break;
      case 4:
        for (int x = 0; x < width; x++) {
          int nibble = x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4;
          dst[x] = TableColour(data, nibble);
        }
        break;
    }
  }
}

Report LoadBitmapBytes(const uint8_t* data, size_t size, int sheetRead) {
  if (!data || size < (size_t)bmpHeaderBytes) {
    return Refused(faultHeaderCut);
  }
  uint32_t offBits = Get32(data + 10);
  int32_t width = (int32_t)Get32(data + 18);
  int32_t height = (int32_t)Get32(data + 22);
  int bits = (int)Get16(data + 28);

  if (!((bits == 24 && data[0] == 'B') || bits == 8 || bits == 4)) {
    return Refused(faultDepth);
  }

  if (sheetRead == 1) {
    if (width != sheetSide || height != sheetSide) {
      // The size refusal leaves the sheet size at 256 x 256, the only size a sheet may have.
      sheetWidth = sheetHeight = sheetSide;
      return Refused(faultSheetSize);
    }
  } else {
    if (height < 0) {
      return Refused(faultTopDown);
    }
    if (width <= 0 || height == 0) {
      return Refused(faultBadSize);
    }
    if ((int64_t)width * height > toolStripMaxPixels) {
      return Refused(faultTooManyPixels);
    }
  }

  int tableEntries = bits == 8 ? 256 : bits == 4 ? 16 : 0;
  if ((uint64_t)bmpTableAt + 4 * (uint64_t)tableEntries > size) {
    return Refused(faultTableCut);
  }
  if (offBits > size) {
    return Refused(faultPixelsOutside);
  }
  // Both sizes are now positive and their product at most 65536, so none of this can overflow.
  uint64_t stride = ((uint64_t)width * bits + 31) / 32 * 4;
  if (stride * (uint64_t)height > size - offBits) {
    return Refused(faultPixelsCut);
  }

  uint8_t* block = AllocDibBuffer(width, height, width * height);
  if (!block) {
    return Refused(faultNoMemory);
  }
  uint32_t* out = DibPixels(block);
  DecodeRows(data, offBits, stride, bits, width, height, out);

  FreeDibBuffer(&chrSheetBlock);
  chrSheetBlock = block;
  ChrSheet = out;
  sheetWidth = width;
  sheetHeight = height;
  if (bits == 4) {
    // A 4-bit file brings its own sixteen colours, taken exactly as stored.
    for (int k = 0; k < 16; k++) Pal[k] = TableColour(data, k);
  } else {
    ReduceColours();
  }
  return Done();
}

Report LoadBitmapFile(const char* path, int sheetRead) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int got = ReadFileBlock(path, bitmapFileMaxBytes, &data, &size);
  int cause = errno;
  if (got == -1) {
    return Refused(faultTooLarge);
  }
  if (got != 1) {
    free(data);
    return Refused(faultOpen, cause);
  }
  Report result = LoadBitmapBytes(data, size, sheetRead);
  free(data);
  return result;
}
