// The first step of the sheet readers, shared by the reads into the store (LoadBitmapBytes,
// LoadPngBytes) and the read into a caller's block (ReadSheetPicture): a file in memory decoded
// into a new picture block of its own colours, the store not looked at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/report.h"

// Largest picture file taken into memory. A sheet bitmap is at most 196662 bytes, a tool strip
// picture of 65536 pixels not much more, and a 256 x 256 PNG of 16-bit RGBA stored without
// compression about 526000 bytes; the margin allows for odd headers, padding and metadata chunks.
const size_t pictureFileMaxBytes = 16u << 20;

// A picture as the file holds it, before it takes the sheet's place.
struct DecodedPicture {
  uint8_t* block = nullptr;  // DibBuffer of width x height pixels in the file's own colours
  int width = 0, height = 0;
  int depth = 0;             // bits per pixel the file stores
  int keepsTable = 0;        // 1: the palette becomes table (at most 4 bits per pixel), else reduced
  uint32_t table[16] = {};
  int form = 0;              // the form of the file (readForm... of sheet.h): whether saving gives it back
};

// A picture file taken whole into memory (at most pictureFileMaxBytes): faultNone with *data
// (free it with free) and *size, or the refusal with nothing taken (too large, or the cause of a
// failed open or read).
Report ReadPictureFile(const char* path, uint8_t** data, size_t* size);

// A bitmap (sheetRead as for LoadBitmapBytes) and a 256 x 256 PNG. Result faultNone with the
// block in *out, or the fault of the refusal with nothing taken.
int DecodeBitmap(const uint8_t* data, size_t size, int sheetRead, DecodedPicture* out);
int DecodePngPicture(const uint8_t* data, size_t size, DecodedPicture* out);
int DecodeGifPicture(const uint8_t* data, size_t size, DecodedPicture* out);
// A sheet picture of any form LOAD reads, the reader chosen by the first bytes and the name
// (format.cpp); faultNone with the block in *out, or the fault of the refusal.
int DecodeSheetPicture(const uint8_t* data, size_t size, const char* path, DecodedPicture* out);

// The end of every read into the store: a decoded picture takes the sheet's place (its table as
// the palette, or reduced), with the form it came in; a refusal (fault) leaves the store as it
// was, but for the sheet size after a size refusal, which stays 256 x 256, the only size a sheet
// may have.
Report TakeDecodedPicture(int fault, const DecodedPicture& picture);
