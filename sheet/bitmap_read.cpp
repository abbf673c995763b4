// Bitmap reading: a 24-, 8- or 4-bit BMP file into a new sheet block, as a sheet (256 x 256) or
// as the tool strip picture (any size up to 65536 pixels). The headers may be any of those other
// programs write (bitmap_header.cpp), the pixels uncompressed rows or, in 8- and 4-bit files,
// run-length codes. Every offset is checked against the file's length before it is read; a
// refused file leaves the whole store as it was.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sheet/bitmap_parts.h"
#include "sheet/decode.h"
#include "sheet/sheet.h"

const int toolStripMaxPixels = 65536;

// The form of a bitmap just read: the 16-colour writer's own only for 4 bits behind a file header
// and the 40-byte information header, in uncompressed bottom-up rows whose every index is the
// first colour-table entry of its colour. The rows were checked to lie inside the file.
static int BitmapForm(const uint8_t* data, const BmpHeader& h, const uint32_t table[256]) {
  if (h.bits != 4 || h.compression != bmpRgb || h.tableAt != 14 + 40 || h.height <= 0) return readFormOther;
  uint8_t used[16] = {};
  uint64_t stride = RowStride(h.width, 4);
  for (int32_t r = 0; r < h.height; r++) {
    const uint8_t* row = data + h.offBits + stride * r;
    for (int32_t x = 0; x < h.width; x++) used[x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4] = 1;
  }
  return FirstEntriesOnly(table, used) ? readFormBitmap16 : readFormOther;
}

int DecodeBitmap(const uint8_t* data, size_t size, int sheetRead, DecodedPicture* out) {
  BmpHeader h;
  int fault = ParseBmpHeader(data, size, &h);
  if (fault != faultNone) {
    return fault;
  }
  int32_t width = h.width;
  int32_t height = h.height;
  int bits = h.bits;

  if ((h.compression == bmpRle8 && bits != 8) || (h.compression == bmpRle4 && bits != 4)) {
    return faultRleDepth;
  }

  if (sheetRead == 1) {
    if (width != sheetSide || height != sheetSide) {
      return faultSheetSize;
    }
  } else {
    if (height < 0) {
      return faultTopDown;
    }
    if (width <= 0 || height == 0) {
      return faultBadSize;
    }
    if ((int64_t)width * height > toolStripMaxPixels) {
      return faultTooManyPixels;
    }
  }

  if (h.tableEntries > 0 && h.tableAt + (uint64_t)h.entryBytes * h.tableEntries > size) {
    return faultTableCut;
  }
  if (h.offBits > size) {
    return faultPixelsOutside;
  }
  // Both sizes are now positive and their product at most 65536, so none of this can overflow.
  if (h.compression == bmpRgb && RowStride(width, bits) * (uint64_t)height > size - h.offBits) {
    return faultPixelsCut;
  }

  uint8_t* block = AllocDibBuffer(width, height, width * height);
  if (!block) {
    return faultNoMemory;
  }
  uint32_t* pixels = DibPixels(block);
  uint32_t table[256];
  ReadColourTable(data, h, table);
  if (h.compression == bmpRgb) {
    DecodeRows(data, h, table, pixels);
  } else {
    int decoded = DecodeRle(data + h.offBits, size - h.offBits, bits, width, height, table, pixels);
    if (decoded != 1) {
      FreeDibBuffer(&block);
      return decoded < 0 ? faultRleOutside : faultPixelsCut;
    }
  }

  out->block = block;
  out->width = width;
  out->height = height;
  out->depth = bits;
  // A 4-bit file brings its own sixteen colours, taken exactly as stored.
  out->keepsTable = bits == 4;
  out->form = BitmapForm(data, h, table);
  memcpy(out->table, table, sizeof out->table);
  return faultNone;
}

Report LoadBitmapBytes(const uint8_t* data, size_t size, int sheetRead) {
  DecodedPicture picture;
  return TakeDecodedPicture(DecodeBitmap(data, size, sheetRead, &picture), picture);
}

Report ReadPictureFile(const char* path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  int got = ReadFileBlock(path, pictureFileMaxBytes, data, size);
  int cause = errno;
  if (got == 1) return Done();
  free(*data);
  *data = nullptr;
  return got == -1 ? Refused(faultTooLarge) : Refused(faultOpen, cause);
}

Report LoadBitmapFile(const char* path, int sheetRead) {
  uint8_t* data;
  size_t size;
  Report read = ReadPictureFile(path, &data, &size);
  if (read.result != 1) return read;
  Report result = LoadBitmapBytes(data, size, sheetRead);
  free(data);
  return result;
}
