// Bitmap headers: the 14-byte file header, then an information header whose first field is its
// own size. Every field is read only once the bytes holding it are known to lie inside the file.
#include "sheet/bitmap_parts.h"
#include "state/report.h"

static uint32_t Get16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

const int bmpFileHeaderBytes = 14;
const int bmpCoreHeaderBytes = 12;  // OS/2 core header
const int bmpInfoHeaderBytes = 40;  // BITMAPINFOHEADER, the start of every longer header

int ParseBmpHeader(const uint8_t* data, size_t size, BmpHeader* h) {
  // The information header's size field sits right behind the file header.
  if (!data || size < (size_t)bmpFileHeaderBytes + 4) {
    return faultHeaderCut;
  }
  uint32_t infoBytes = Get32(data + bmpFileHeaderBytes);
  bool core = infoBytes == (uint32_t)bmpCoreHeaderBytes;

  // The bit count first: a file of a depth the reader does not take is told so, whatever else
  // its header says. It sits at byte 24 behind a core header, at byte 28 behind any other.
  size_t bitsAt = core ? 24 : 28;
  if (size < bitsAt + 2) {
    return faultHeaderCut;
  }
  h->bits = (int)Get16(data + bitsAt);
  if (!((h->bits == 24 && data[0] == 'B') || h->bits == 8 || h->bits == 4)) {
    return faultDepth;
  }

  // The header size places the colour table, and so matters only where there is one: a 24-bit
  // file's fields are read as those of a 40-byte header whatever the size field says (but 12).
  bool table = h->bits != 24;
  if (table && !core && infoBytes < (uint32_t)bmpInfoHeaderBytes) {
    return faultHeaderKind;
  }
  uint64_t headerEnd = (uint64_t)bmpFileHeaderBytes + (core ? bmpCoreHeaderBytes : bmpInfoHeaderBytes);
  h->tableAt = (uint64_t)bmpFileHeaderBytes + infoBytes;
  if (headerEnd > size || (table && h->tableAt > size)) {
    return faultHeaderCut;
  }
  h->offBits = Get32(data + 10);

  uint32_t clrUsed = 0;
  if (core) {
    // 16-bit unsigned sizes, no compression, no colour count.
    h->width = (int32_t)Get16(data + 18);
    h->height = (int32_t)Get16(data + 20);
    h->compression = bmpRgb;
    h->entryBytes = 3;
  } else {
    h->width = (int32_t)Get32(data + 18);
    h->height = (int32_t)Get32(data + 22);
    uint32_t compression = Get32(data + 30);
    clrUsed = Get32(data + 46);
    h->entryBytes = 4;
    switch (compression) {
      case bmpRgb:
      case bmpRle8:
      case bmpRle4:
        h->compression = (int)compression;
        break;
      case bmpBitFields:
        return faultBitFields;
      case bmpJpeg:
        return faultJpegInside;
      case bmpPng:
        return faultPngInside;
      default:
        return faultCompression;
    }
  }

  uint32_t maxEntries = h->bits == 8 ? 256 : h->bits == 4 ? 16 : 0;
  h->tableEntries = (int)(clrUsed >= 1 && clrUsed <= maxEntries ? clrUsed : maxEntries);
  return faultNone;
}
