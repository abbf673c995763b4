// PNG sheets through libpng: reading a 256 x 256 PNG into a new sheet block exactly as the bitmap
// of the same pixels is read, and writing the sheet as a 4-bit indexed PNG with the pixel indices
// of the 16-colour bitmap. libpng reports a refusal by a long jump out of its calls; the functions
// that set the jump point hold only plain data, and every block they take is kept in a record of
// the caller's, so that a refusal frees all of it and leaves the store as it was.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sheet/decode.h"
#include "sheet/sheet.h"
// Largest ancillary chunk libpng may take into memory (text, colour profiles), and the most
// such chunks it keeps; the sheet uses none of them.
const png_alloc_size_t pngChunkMaxBytes = 1u << 20;
const png_uint_32 pngChunkMaxCount = 128;

// What the image data may hold beyond what its rows need. The zlib stream inflates to exactly
// the filtered rows; the allowance lets an encoder's stray bytes through, and nothing more, so
// that a stream that goes on inflating (gigabytes of zeros behind the last row) is refused before
// any of it is taken. Compressed, the rows may take more than their own size: stored blocks add
// 5 bytes in 65535, fixed Huffman codes spend 9 bits on half the byte values; a quarter over and
// the allowance covers both with room to spare.
const uint64_t pngDataAllowance = 64u << 10;

#ifdef DOTTARIO_TEST_SEAMS
long long pngBoundInflated = 0;
#endif

// ---- reading -----------------------------------------------------------------------------------

// The file being read and what libpng said about it.
struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
  int cut;          // 1 when libpng asked for bytes behind the end of the file
  int overLimit;    // 1 when IHDR gave a size beyond 256 x 256
  int badHeader;    // 1 when IHDR was wrong in any other way
  int fault;        // the fault of the refusal
};

// The decoded picture: top-down rows of one index per pixel (indexed) or of RGB bytes.
struct PngPicture {
  uint8_t* rows;
  int indexed;       // 1 for colour type 3
  int bitDepth;
  int pixelBits;     // bits per pixel as stored: the depth times the channels
  int entries;       // PLTE entries present
  int transparent;   // 1 when the file has a tRNS chunk (not kept by the sheet)
  uint32_t table[256];  // PLTE as 0x00RRGGBB, entries behind `entries` black
};

static void PngRead(png_structp png, png_bytep out, png_size_t n) {
  PngSource* src = (PngSource*)png_get_io_ptr(png);
  if (n > src->size - src->at) {
    src->cut = 1;
    png_error(png, "file cut short");
  }
  memcpy(out, src->data + src->at, n);
  src->at += n;
}

// The type of the chunk libpng is reading, as png_get_io_chunk_type gives it.
const png_uint_32 chunkIHDR = (png_uint_32)'I' << 24 | (png_uint_32)'H' << 16 | (png_uint_32)'D' << 8 | 'R';

// libpng's own checks of IHDR come as warnings, followed by one error "Invalid IHDR data".
static void PngWarning(png_structp png, png_const_charp message) {
  PngSource* src = (PngSource*)png_get_error_ptr(png);
  if (strstr(message, "exceeds user limit"))
    src->overLimit = 1;
  else if (strstr(message, "IHDR") || png_get_io_chunk_type(png) == chunkIHDR)
    src->badHeader = 1;
}

// Any fault found while IHDR is read is a fault of the header (libpng's own checks name it,
// a field out of range does not).
static void PngError(png_structp png, png_const_charp message) {
  PngSource* src = (PngSource*)png_get_error_ptr(png);
  if (src->cut)
    src->fault = faultPngCut;
  else if (strstr(message, "CRC"))  // names its chunk ("IHDR: CRC error"), so it comes first
    src->fault = faultPngCrc;
  else if (strstr(message, "IHDR") || png_get_io_chunk_type(png) == chunkIHDR)
    // A header whose only fault is a size beyond the sheet's is a picture of another size.
    src->fault = src->overLimit && !src->badHeader ? faultSheetSize : faultPngHeader;
  else if (strstr(message, "emory"))  // "Out of memory", "insufficient memory"
    src->fault = faultNoMemory;
  else
    src->fault = faultPngData;
  png_longjmp(png, 1);
}

static uint32_t Get32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The bytes the zlib stream of a picture inflates to: each row of each pass behind its filter
// byte (one pass, or the seven of Adam7).
static uint64_t FilteredRowBytes(uint32_t width, uint32_t height, int bitsPerPixel, int interlaced) {
  uint64_t total = 0;
  for (int pass = 0; pass < (interlaced ? 7 : 1); pass++) {
    uint64_t cols = interlaced ? PNG_PASS_COLS((uint64_t)width, pass) : width;
    uint64_t rows = interlaced ? PNG_PASS_ROWS((uint64_t)height, pass) : height;
    if (cols == 0 || rows == 0) continue;
    total += rows * (1 + (cols * (uint64_t)bitsPerPixel + 7) / 8);
  }
  return total;
}

// The image data against what its rows need: the IDAT chunks from the one whose data starts at
// `at` on, which libpng has not read yet. First their lengths, so that a file holding far more
// compressed data than the rows could take is refused before anything is inflated; then the
// stream is inflated into a scratch buffer until it ends or passes the rows and the allowance.
// Result faultNone or faultPngTooMuchData; a stream damaged in any other way, or cut short, is
// left to libpng, which names it.
static int CheckImageDataBound(const uint8_t* data, size_t size, size_t at, uint64_t rowBytes) {
  uint64_t maxCompressed = rowBytes + rowBytes / 4 + pngDataAllowance;
  uint64_t maxInflated = rowBytes + pngDataAllowance;
  const size_t first = at - 8;
  if (at < 16 || at > size || memcmp(data + first + 4, "IDAT", 4) != 0) return faultNone;
  uint64_t compressed = 0;
  for (size_t c = first; size - c >= 12 && memcmp(data + c + 4, "IDAT", 4) == 0;) {
    uint32_t length = Get32(data + c);
    compressed += length;
    if (compressed > maxCompressed) return faultPngTooMuchData;
    if (length > size - c - 12) break;
    c += 12 + (size_t)length;
  }

  z_stream z;
  memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return faultNone;  // libpng will meet the same want of memory
  uint8_t scratch[16384];
  uint64_t inflated = 0;
  int fault = faultNone;
  bool more = true;
  for (size_t c = first; more && size - c >= 8 && memcmp(data + c + 4, "IDAT", 4) == 0;) {
    uint32_t length = Get32(data + c);
    size_t present = std::min((size_t)length, size - c - 8);
    z.next_in = const_cast<uint8_t*>(data + c + 8);
    z.avail_in = (uInt)present;
    while (more && z.avail_in > 0) {
      z.next_out = scratch;
      z.avail_out = sizeof scratch;
      int ret = inflate(&z, Z_NO_FLUSH);
      inflated += sizeof scratch - z.avail_out;
      if (inflated > maxInflated) {
        fault = faultPngTooMuchData;
        more = false;
      } else if (ret != Z_OK) {
        more = false;  // the end of the stream, or damage that libpng will name
      }
    }
    if (present < length || size - c - 8 - present < 4) break;
    c += 12 + (size_t)length;
  }
#ifdef DOTTARIO_TEST_SEAMS
  pngBoundInflated += (long long)inflated;
#endif
  inflateEnd(&z);
  return fault;
}

// Decodes the whole file into pic (pic->rows taken with malloc, freed by the caller in every
// case). Result: faultNone, or the fault of the refusal.
static int DecodePng(PngSource* src, PngPicture* pic) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, PngError, PngWarning);
  if (!png) return faultNoMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return faultNoMemory;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return src->fault;
  }
  png_set_read_fn(png, src, PngRead);
  // A picture larger than a sheet is refused while IHDR is read, before anything is allocated
  // for it; a smaller one is refused below, after IHDR and before the pixels.
  png_set_user_limits(png, sheetSide, sheetSide);
  // Every ancillary chunk but tRNS (text, colour profiles, gamma, ...) is passed over unread:
  // the sheet uses none of them, and a chunk whose length claims gigabytes would otherwise be
  // taken into memory (libpng only warns about a chunk beyond the limit below). What libpng
  // still reads in full, PLTE and tRNS, is at most 768 bytes.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, pngChunkMaxBytes);
  png_set_chunk_cache_max(png, pngChunkMaxCount);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
  if (width != (png_uint_32)sheetSide || height != (png_uint_32)sheetSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return faultSheetSize;
  }
  // The image data is checked against what the rows need before libpng inflates a byte of it.
  int interlace = png_get_interlace_type(png, info);
  int bound = CheckImageDataBound(src->data, src->size, src->at,
                                  FilteredRowBytes(width, height, png_get_channels(png, info) * depth,
                                                   interlace != PNG_INTERLACE_NONE));
  if (bound != faultNone) {
    png_destroy_read_struct(&png, &info, nullptr);
    return bound;
  }
  pic->bitDepth = depth;
  pic->pixelBits = depth * png_get_channels(png, info);
  pic->indexed = type == PNG_COLOR_TYPE_PALETTE;
  pic->transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (pic->indexed) {
    png_colorp plte = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &plte, &n) && plte) {
      pic->entries = n < 256 ? n : 256;
      for (int k = 0; k < pic->entries; k++)
        pic->table[k] = (uint32_t)plte[k].red << 16 | (uint32_t)plte[k].green << 8 | plte[k].blue;
    }
    png_set_packing(png);  // one index per byte, values unchanged
  } else {
    // RGB of 8 bits: the high byte of 16-bit channels, grey spread to three channels, alpha
    // dropped (not composed with anything), no gamma.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) {
      png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
    }
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != (size_t)sheetSide * (pic->indexed ? 1 : 3)) png_error(png, "unexpected row layout");

  pic->rows = (uint8_t*)malloc(rowBytes * sheetSide);
  if (!pic->rows) png_error(png, "Out of memory");
  png_bytep rowPointers[sheetSide];
  for (int y = 0; y < sheetSide; y++) rowPointers[y] = pic->rows + rowBytes * y;
  png_read_image(png, rowPointers);
  // The rest of the file up to IEND: a file cut short or with a damaged chunk behind the pixels
  // is refused too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return faultNone;
}

// The form of a PNG just read: the 16-colour writer's own only for indexed of 4 bits without
// transparency whose every index is the first palette entry of its colour.
static int PngForm(const PngPicture* pic) {
  if (!pic->indexed || pic->bitDepth != 4 || pic->transparent) return readFormOther;
  uint8_t used[16] = {};
  for (size_t i = 0; i < (size_t)sheetSide * sheetSide; i++) used[pic->rows[i] & 15] = 1;
  return FirstEntriesOnly(pic->table, used) ? readFormPng16 : readFormOther;
}

int DecodePngPicture(const uint8_t* data, size_t size, DecodedPicture* out) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return faultPngSignature;
  PngSource src = {data, size, 0, 0, 0, 0, faultNone};
  PngPicture* pic = (PngPicture*)calloc(1, sizeof(PngPicture));
  if (!pic) return faultNoMemory;
  int fault = DecodePng(&src, pic);
  uint8_t* block = fault == faultNone ? AllocDibBuffer(sheetSide, sheetSide, sheetSide * sheetSide) : nullptr;
  if (fault == faultNone && !block) fault = faultNoMemory;
  if (fault != faultNone) {
    free(pic->rows);
    free(pic);
    return fault;
  }

  // File row y (top-down) becomes pixel-area row 255 - y (bottom-up).
  uint32_t* pixels = DibPixels(block);
  for (int y = 0; y < sheetSide; y++) {
    uint32_t* dst = pixels + (size_t)(sheetSide - 1 - y) * sheetSide;
    if (pic->indexed) {
      const uint8_t* row = pic->rows + (size_t)sheetSide * y;
      for (int x = 0; x < sheetSide; x++) dst[x] = pic->table[row[x]];
    } else {
      const uint8_t* row = pic->rows + (size_t)3 * sheetSide * y;
      for (int x = 0; x < sheetSide; x++)
        dst[x] = (uint32_t)row[3 * x] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2];
    }
  }
  out->block = block;
  out->width = out->height = sheetSide;
  out->depth = pic->pixelBits;
  // As a 4-bit bitmap, a palette of at most 4 bits per pixel is kept; any other picture is
  // reduced, as an 8- or 24-bit bitmap.
  out->keepsTable = pic->indexed && pic->bitDepth <= 4;
  memcpy(out->table, pic->table, sizeof out->table);
  out->form = PngForm(pic);
  free(pic->rows);
  free(pic);
  return faultNone;
}

Report LoadPngBytes(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  return TakeDecodedPicture(DecodePngPicture(data, size, &picture), picture);
}

Report LoadPngFile(const char* path) {
  uint8_t* data;
  size_t size;
  Report read = ReadPictureFile(path, &data, &size);
  if (read.result != 1) return read;
  Report result = LoadPngBytes(data, size);
  free(data);
  return result;
}

// ---- writing -----------------------------------------------------------------------------------

// The PNG being built in memory.
struct PngSink {
  uint8_t* data;
  size_t size;
  size_t capacity;
};

static void PngWrite(png_structp png, png_bytep bytes, png_size_t n) {
  PngSink* sink = (PngSink*)png_get_io_ptr(png);
  if (n > sink->capacity - sink->size) {
    size_t want = sink->capacity ? sink->capacity : 4096;
    while (want - sink->size < n) want *= 2;
    uint8_t* grown = (uint8_t*)realloc(sink->data, want);
    if (!grown) png_error(png, "Out of memory");
    sink->data = grown;
    sink->capacity = want;
  }
  memcpy(sink->data + sink->size, bytes, n);
  sink->size += n;
}

static void PngFlush(png_structp) {}
static void PngWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PngWriteWarning(png_structp, png_const_charp) {}

// Encodes packed top-down rows of 4-bit indices (two pixels a byte, high nibble first) with the
// sixteen entries of Pal. Result 1 done (sink holds the file), 0 failed.
static int EncodePng(PngSink* sink, uint8_t* const* rows, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, PngWriteWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, sink, PngWrite, PngFlush);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Each channel's 4-bit level as the byte level x 17, so that level F is FF and white is white;
  // a reader of the file takes each byte's high nibble back as the level.
  png_color plte[16];
  for (int k = 0; k < 16; k++) {
    plte[k].red = (png_byte)((Pal[k] >> 20 & 0xF) * 17);
    plte[k].green = (png_byte)((Pal[k] >> 12 & 0xF) * 17);
    plte[k].blue = (png_byte)((Pal[k] >> 4 & 0xF) * 17);
  }
  png_set_PLTE(png, info, plte, 16);
  // Fixed settings, so that the same sheet always gives the same bytes.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, (png_bytepp)rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

Report EncodePng16(uint8_t* sheetBlock, uint8_t** fileBlock, size_t* size) {
  *fileBlock = nullptr;
  *size = 0;
  if (!sheetBlock) return Refused(faultWrite);
  const BITMAPINFOHEADER* h = &DibInfo(sheetBlock)->bmiHeader;
  int32_t w = h->biWidth, ht = h->biHeight;
  if (w <= 0 || ht <= 0 || (int64_t)w * ht > 65536) return Refused(faultWrite);
  const uint32_t* px = DibPixels(sheetBlock);

  size_t stride = ((size_t)w + 1) / 2;
  uint8_t* packed = (uint8_t*)calloc(stride, (size_t)ht);
  uint8_t** rows = (uint8_t**)malloc(sizeof(uint8_t*) * (size_t)ht);
  if (!packed || !rows) {
    free(packed);
    free(rows);
    return Refused(faultWrite);
  }
  // Top-down rows from the bottom-up pixel area, each pixel the index the bitmap writer uses.
  IndexLookup lookup;
  BuildIndexLookup(&lookup);
  for (int y = 0; y < ht; y++) {
    uint8_t* row = packed + stride * y;
    const uint32_t* src = px + (size_t)(ht - 1 - y) * w;
    for (int x = 0; x < w; x++) row[x / 2] |= (uint8_t)(WrittenIndex(lookup, src[x]) << (x % 2 ? 0 : 4));
    rows[y] = row;
  }
  PngSink sink = {nullptr, 0, 0};
  int encoded = EncodePng(&sink, rows, w, ht);
  free(rows);
  free(packed);
  if (!encoded) {
    free(sink.data);
    return Refused(faultWrite);
  }
  *fileBlock = sink.data;
  *size = sink.size;
  return Done();
}


// ---- the kind of a sheet file ------------------------------------------------------------------

int IsPngName(const char* path) {
  size_t n = path ? strlen(path) : 0;
  if (n < 4) return 0;
  const char* ext = path + n - 4;
  return ext[0] == '.' && tolower((unsigned char)ext[1]) == 'p' && tolower((unsigned char)ext[2]) == 'n' &&
         tolower((unsigned char)ext[3]) == 'g';
}


// The 16-colour writers: the file built by its encoder, then written whole through WriteOutput.
static Report SaveSheetAs(const char* path, uint8_t* sheetBlock, int png) {
  uint8_t* file = nullptr;
  size_t size = 0;
  Report encoded = png ? EncodePng16(sheetBlock, &file, &size) : EncodeBitmap16(sheetBlock, &file, &size);
  if (encoded.result != 1) return encoded;
  Report written = WriteOutput(path, file, size, faultWrite);
  free(file);
  return written;
}

Report SaveBitmap16(const char* path, uint8_t* sheetBlock) { return SaveSheetAs(path, sheetBlock, 0); }
Report SavePng16(const char* path, uint8_t* sheetBlock) { return SaveSheetAs(path, sheetBlock, 1); }

Report SaveSheetFile(const char* path, uint8_t* sheetBlock) {
  return IsPngName(path) ? SavePng16(path, sheetBlock) : SaveBitmap16(path, sheetBlock);
}
