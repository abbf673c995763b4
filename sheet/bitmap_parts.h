// The parts of bitmap reading, shared by its files: the headers (bitmap_header.cpp), the colour
// table (bitmap_table.cpp), uncompressed rows (bitmap_rows.cpp) and run-length codes
// (bitmap_rle.cpp). bitmap_read.cpp puts them together in LoadBitmapBytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Compression codes of the information header.
enum { bmpRgb = 0, bmpRle8 = 1, bmpRle4 = 2, bmpBitFields = 3, bmpJpeg = 4, bmpPng = 5 };

// What a file's two headers say. The information header is a BITMAPINFOHEADER of 40 bytes or one
// of its longer successors (52, 56, 108, 124 bytes: the first 40 bytes are the same), or the OS/2
// core header of 12 bytes with 16-bit sizes and 3-byte colour-table entries.
struct BmpHeader {
  uint32_t offBits;     // position of the pixel data
  int32_t width;
  int32_t height;       // negative: rows stored top-down
  int bits;             // bits per pixel: 24, 8 or 4 once ParseBmpHeader has accepted it
  int compression;      // bmpRgb, bmpRle8 or bmpRle4 once ParseBmpHeader has accepted it
  uint64_t tableAt;     // first colour-table entry, right behind the information header
  int entryBytes;       // 4 (blue, green, red, reserved), or 3 behind a core header
  int tableEntries;     // entries stored: biClrUsed when between 1 and the depth's maximum, else
                        // the maximum (0 for 24 bits)
};

// Reads the headers of the size bytes at data into h. The checks, in this order: the file is cut
// before its bit count; the bit count is not 24 (with "B" as the first byte), 8 or 4; an 8- or
// 4-bit file's information header is of unknown size (below 40 bytes but 12), since that size
// places its colour table (a 24-bit file has none, and its size field is not consulted); the
// file is cut inside its headers; the compression is one the reader does not decode (bit fields,
// JPEG, PNG, any other code). Result: faultNone, or the fault of the first check that fails.
int ParseBmpHeader(const uint8_t* data, size_t size, BmpHeader* h);

// The colour table as 0x00RRGGBB: the stored entries, then black up to 256. The caller has
// checked that the stored entries lie inside the file.
void ReadColourTable(const uint8_t* data, const BmpHeader& h, uint32_t table[256]);

// Bytes of one uncompressed row: width pixels of bits each, padded to a multiple of four bytes.
inline uint64_t RowStride(int32_t width, int bits) { return ((uint64_t)width * bits + 31) / 32 * 4; }

// Uncompressed rows, file row r into row r of out (width x height pixels): the bottom-up order
// of the file is kept. The caller has checked that every row lies inside the file.
void DecodeRows(const uint8_t* data, const BmpHeader& h, const uint32_t table[256], uint32_t* out);

// Run-length codes (bits 8: RLE8, bits 4: RLE4) of the n bytes at codes into out, width x height
// pixels in the same order as DecodeRows; pixels the codes skip or leave out are table entry 0.
// A row of the codes may run into the padding of a stored row; those pixels are dropped.
// Result 1 when the codes end with the end-of-bitmap code and stay inside the picture; 0 when
// they end early (cut short); -1 when a run, stored pixels, a delta or an end of line would go
// past the padded row or the picture. Nothing outside out is ever written.
int DecodeRle(const uint8_t* codes, size_t n, int bits, int width, int height, const uint32_t table[256],
              uint32_t* out);
