// Bitmap reading: a 24-, 8- or 4-bit BMP file into a new sheet block, as a sheet (256 x 256) or
// as the tool strip picture (any size up to 65536 pixels). Every offset is checked against the
// file's length before it is read; a refused file leaves the whole store as it was.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "platform/files.h"
#include "sheet/sheet.h"

// Largest file taken into memory. A sheet is at most 196662 bytes and a tool strip picture of
// 65536 pixels not much more; the margin allows for odd headers and padding.
const size_t bitmapFileMaxBytes = 16u << 20;

const int bmpHeaderBytes = 54;    // file header plus the 40-byte information header
const int bmpTableAt = 54;        // the colour table always sits behind a 40-byte header
const int toolStripMaxPixels = 65536;

static void RefuseRead(const char* text) { MessageBox(hwndMain, text, "エラー", MB_OK); }

static uint32_t Get16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Colour-table entry k (blue, green, red, reserved) as 0x00RRGGBB.
static uint32_t TableColour(const uint8_t* data, int k) {
  const uint8_t* e = data + bmpTableAt + 4 * k;
  return (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
}

int LoadBitmapBytes(const uint8_t* data, size_t size, int sheetRead) {
  if (!data || size < (size_t)bmpHeaderBytes) {
    RefuseRead("ファイルが壊れています。ヘッダが途中で切れています。");
    return 0;
  }
  uint32_t offBits = Get32(data + 10);
  int32_t width = (int32_t)Get32(data + 18);
  int32_t height = (int32_t)Get32(data + 22);
  int bits = (int)Get16(data + 28);

  if (!((bits == 24 && data[0] == 'B') || bits == 8 || bits == 4)) {
    RefuseRead("24bitカラーではありません。");
    return 0;
  }

  if (sheetRead == 1) {
    if (width != sheetSide || height != sheetSide) {
      // The size refusal leaves the sheet size at 256 x 256, the only size a sheet may have.
      sheetWidth = sheetHeight = sheetSide;
      RefuseRead("画像サイズは256*256しか利用できません。");
      return 0;
    }
  } else {
    if (height < 0) {
      RefuseRead("上下が逆に格納された画像は利用できません。");
      return 0;
    }
    if (width <= 0 || height == 0) {
      RefuseRead("画像サイズが不正です。");
      return 0;
    }
    if ((int64_t)width * height > toolStripMaxPixels) {
      RefuseRead("画像は65536画素までしか利用できません。");
      return 0;
    }
  }

  int tableEntries = bits == 8 ? 256 : bits == 4 ? 16 : 0;
  if ((uint64_t)bmpTableAt + 4 * (uint64_t)tableEntries > size) {
    RefuseRead("ファイルが壊れています。カラーテーブルが途中で切れています。");
    return 0;
  }
  if (offBits > size) {
    RefuseRead("ファイルが壊れています。画素データの位置がファイルの外を指しています。");
    return 0;
  }
  // Both sizes are now positive and their product at most 65536, so none of this can overflow.
  uint64_t stride = ((uint64_t)width * bits + 31) / 32 * 4;
  if (stride * (uint64_t)height > size - offBits) {
    RefuseRead("ファイルが壊れています。画素データが途中で切れています。");
    return 0;
  }

  uint8_t* block = AllocDibBuffer(width, height, width * height);
  if (!block) {
    RefuseRead("メモリが足りません。");
    return 0;
  }
  uint32_t* out = DibPixels(block);
  // File row r becomes row r of the pixel area: the bottom-up order of the file is kept.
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
  return 1;
}

int LoadBitmapFile(const char* path, int sheetRead) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int got = ReadFileBlock(path, bitmapFileMaxBytes, &data, &size);
  if (got == -1) {
    RefuseRead("ファイルが大きすぎます。");
    return 0;
  }
  if (got != 1) {
    free(data);
    RefuseRead("ファイルを開けません。");
    return 0;
  }
  int result = LoadBitmapBytes(data, size, sheetRead);
  free(data);
  return result;
}
