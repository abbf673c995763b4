// GIF sheets through giflib: the first picture of a 256 x 256 GIF read into a new sheet block as
// the PNG of the same indices and colours is read. A colour map of up to sixteen entries is kept
// as the palette (missing entries black), a longer one is reduced like an 8-bit bitmap; the
// transparent index keeps the colour its entry holds. Only the records up to the first picture
// are read, each bounded by the file: the screen's size is checked before anything is taken for
// pixels, and the picture must lie on the screen, so no file makes the reader decode more than
// one sheet.
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>

#include "sheet/decode.h"
#include "sheet/sheet.h"

namespace {

// The file being read.
struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  GifSource* src = (GifSource*)gif->UserData;
  if (n < 0) return 0;
  size_t left = src->size - src->at;
  size_t take = (size_t)n < left ? (size_t)n : left;
  memcpy(out, src->data + src->at, take);
  src->at += take;
  return (int)take;
}

int FaultOf(int gifError) { return gifError == D_GIF_ERR_NOT_ENOUGH_MEM ? faultNoMemory : faultGifData; }

// Passes over one extension record and its sub-blocks.
int SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return FaultOf(gif->Error);
  while (block)
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return FaultOf(gif->Error);
  return faultNone;
}

// The first picture's indices into index (256 x 256, top-down), the screen's background index
// where the picture does not cover it, and its colour map into table. Result faultNone or the
// fault of the refusal.
int ReadFirstPicture(GifFileType* gif, uint8_t* index, uint32_t table[256], int* entries) {
  if (gif->SWidth != sheetSide || gif->SHeight != sheetSide) return faultSheetSize;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return FaultOf(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return faultGifNoImage;
    if (type == EXTENSION_RECORD_TYPE) {
      int fault = SkipExtension(gif);
      if (fault != faultNone) return fault;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return faultGifData;
    if (DGifGetImageDesc(gif) != GIF_OK) return FaultOf(gif->Error);
    const GifImageDesc& d = gif->Image;
    if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 || d.Left + d.Width > sheetSide ||
        d.Top + d.Height > sheetSide)
      return faultGifFrameOutside;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256) return faultGifData;
    *entries = map->ColorCount;
    for (int k = 0; k < 256; k++) {
      const GifColorType* c = k < map->ColorCount ? &map->Colors[k] : nullptr;
      table[k] = c ? (uint32_t)c->Red << 16 | (uint32_t)c->Green << 8 | c->Blue : 0;
    }
    memset(index, gif->SColorMap && gif->SBackGroundColor < 256 ? gif->SBackGroundColor : 0,
           (size_t)sheetSide * sheetSide);
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
    // every 2nd from 1.
    static const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
    int passes = d.Interlace ? 4 : 1;
    for (int p = 0; p < passes; p++)
      for (int y = d.Interlace ? passStart[p] : 0; y < d.Height; y += d.Interlace ? passStep[p] : 1)
        if (DGifGetLine(gif, index + (size_t)(d.Top + y) * sheetSide + d.Left, d.Width) != GIF_OK)
          return FaultOf(gif->Error);
    return faultNone;
  }
}

}  // namespace

int DecodeGifPicture(const uint8_t* data, size_t size, DecodedPicture* out) {
  if (!data || size < 6 || (memcmp(data, "GIF87a", 6) != 0 && memcmp(data, "GIF89a", 6) != 0))
    return faultFormatUnknown;
  GifSource src = {data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) return FaultOf(error);
  uint8_t* index = (uint8_t*)malloc((size_t)sheetSide * sheetSide);
  uint32_t* table = (uint32_t*)calloc(256, sizeof(uint32_t));
  int entries = 0;
  int fault = index && table ? ReadFirstPicture(gif, index, table, &entries) : faultNoMemory;
  DGifCloseFile(gif, &error);
  uint8_t* block = fault == faultNone ? AllocDibBuffer(sheetSide, sheetSide, sheetSide * sheetSide) : nullptr;
  if (fault == faultNone && !block) fault = faultNoMemory;
  if (fault != faultNone) {
    free(index);
    free(table);
    return fault;
  }
  // File row y (top-down) becomes pixel-area row 255 - y (bottom-up).
  uint32_t* pixels = DibPixels(block);
  for (int y = 0; y < sheetSide; y++) {
    const uint8_t* row = index + (size_t)sheetSide * y;
    uint32_t* dst = pixels + (size_t)(sheetSide - 1 - y) * sheetSide;
    for (int x = 0; x < sheetSide; x++) dst[x] = table[row[x]];
  }
  out->block = block;
  out->width = out->height = sheetSide;
  int bits = 1;
  while ((1 << bits) < entries) bits++;
  out->depth = bits;
  out->keepsTable = entries <= 16;
  memcpy(out->table, table, sizeof out->table);
  // Saving writes a bitmap or a PNG, never the GIF back.
  out->form = readFormOther;
  free(index);
  free(table);
  return faultNone;
}
