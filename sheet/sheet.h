// The character sheet and palette: the shared store every subsystem works on, bitmap and PNG
// reading, the reduction to sixteen colours, the 16-colour bitmap and PNG writers and palette
// editing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"
#include "state/report.h"
#include "state/state.h"

// ---- picture blocks ----------------------------------------------------------------------------
// A DibBuffer is one zero-filled block: a 40-byte BITMAPINFOHEADER, one spare colour word, then
// 32-bit pixels 0x00RRGGBB in bottom-up rows, handed unchanged to StretchDIBits.

const int dibHeaderBytes = 44;  // header plus the spare colour entry

uint8_t* AllocDibBuffer(int width, int height, int pixelCount);  // header says width x height
inline BITMAPINFO* DibInfo(uint8_t* block) { return (BITMAPINFO*)block; }
inline uint32_t* DibPixels(uint8_t* block) { return (uint32_t*)(block + dibHeaderBytes); }
void FreeDibBuffer(uint8_t** block);  // frees and clears the pointer; null is fine
// A blank picture of width x height in the sheet block, every pixel Pal[0].
void MakeBlankSheet(int width, int height);

// ---- the store ---------------------------------------------------------------------------------

extern uint8_t* chrSheetBlock;    // the sheet's DibBuffer; null until the first accepted read
extern uint32_t* ChrSheet;        // its first pixel (null with the block)
extern int32_t sheetWidth;        // size of the picture in the sheet block
extern int32_t sheetHeight;
extern uint32_t Pal[16];          // palette, 0x00RRGGBB with 4-bit levels (value = level x 16)
extern uint32_t curColour;        // colour the drawing tools put down
extern int32_t curIndex;          // selected palette row, also the transparent index of outputs
extern int32_t VisitMap[65536];   // visited flags of the two fills and the colour reduction
extern int32_t sheetReadForm;     // form of the file last read into the sheet block (readForm...)

// Sheet pixel (x, y), y counted from the top, in the bottom-up pixel area.
inline uint32_t& SheetPixel(int x, int y) {
  return ChrSheet[x + (sheetHeight - 1 - y) * sheetWidth];
}

void ClearVisitMap();
// The store back to its state at program load: no sheet block, the starting palette.
void ResetSheetState();

// Lowest k with Pal[k] == colour, or -1 when no entry equals it.
int PalIndexOf(uint32_t colour);
// The transparent-index exchange: palette index e as written by the text and data outputs.
int ExchangedIndex(int e);
// Palette entry written at position j of a listing in those outputs.
uint32_t ExchangedPalEntry(int j);
// The palette index the 16-colour writers (bitmap and PNG) put down for a pixel: PalIndexOf,
// and 0 for a colour in no entry; found in one look-up for most pixels. The table holds, for
// each combination of the three channels' high nibbles, the first entry with those nibbles; a
// colour equal to that entry takes its index, any other (low bits that differ, or a later entry
// sharing the nibbles) is searched the long way, so the answer is always PalIndexOf's.
struct IndexLookup {
  int8_t first[4096];
};
void BuildIndexLookup(IndexLookup* t);  // for Pal as it is now
int WrittenIndex(const IndexLookup& t, uint32_t colour);

// ---- bitmap reading and colour reduction -------------------------------------------------------

// The form of the file the sheet block was last read from, which tells whether the 16-colour
// writer of its kind would give that file back: the same pixels at the same palette indices,
// written the same way. Set by every sheet reader on every accepted read (a GIF, a C source and
// character data are always readFormOther); a blank sheet and the program's load have none.
enum {
  readFormNone = 0,   // no file: nothing read yet, or a blank sheet
  readFormBitmap16,   // a bitmap as SaveBitmap16 writes it: 4 bits, the 40-byte information
                      // header, uncompressed rows, and every pixel at the first colour-table
                      // entry of its colour (the index the writer puts down)
  readFormPng16,      // a PNG as SavePng16 writes it: indexed of 4 bits, no transparency, every
                      // pixel at the first palette entry of its colour
  readFormOther,      // anything else: 24 or 8 bits, another header, run-length codes, a PNG of
                      // another kind; saving would reduce or rewrite it
};
// 1 when every palette index in use (used[k] non-zero) is the first of the sixteen entries that
// holds its colour, so that the 16-colour writers put each pixel down at the index it had.
int FirstEntriesOnly(const uint32_t table[16], const uint8_t used[16]);

// Reads a 24-, 8- or 4-bit bitmap into a new sheet block: any information header size in use
// (12-byte OS/2 core, 40, 52, 56, 108, 124), uncompressed rows or, at 8 and 4 bits, RLE8 and RLE4
// codes; bit fields, JPEG and PNG inside a bitmap are refused. sheetRead 1: must be 256 x 256;
// otherwise a tool strip picture of at most 65536 pixels, bottom-up. Result 1 done, 0 refused:
// the report says why and the store is left as it was, except that the refusal of a sheet's
// size sets sheetWidth and sheetHeight to 256.
Report LoadBitmapFile(const char* path, int sheetRead);
// The same read from a file already in memory (size bytes at data), as LoadBitmapFile does it.
Report LoadBitmapBytes(const uint8_t* data, size_t size, int sheetRead);
// Masks the sheet block to 4-bit levels, chooses Pal and remaps the pixels. Any picture size;
// VisitMap is not used.
void ReduceColours();
// The same reduction of any picture of pixels pixels, choosing pal; the store is not used.
void ReducePicture(uint32_t* picture, int64_t pixels, uint32_t pal[16]);
// A picture just read takes the place of the sheet block: block (width x height pixels, from
// AllocDibBuffer) becomes the store's, and the palette is keptTable as it is when given (a
// picture of at most 4 bits per pixel keeps its sixteen colours), otherwise ReduceColours
// chooses it. The bitmap and PNG readers both end here, so the same pixels give the same sheet.
void TakePicture(uint8_t* block, int width, int height, const uint32_t* keptTable);

// ---- 16-colour bitmap writing ------------------------------------------------------------------

Report SaveBitmap16(const char* path, uint8_t* sheetBlock);  // result 1 written, 0 failed
// The file SaveBitmap16 writes, built in memory: *fileBlock taken with malloc (free it with free)
// of *size bytes. Result 1 built, 0 failed (no sheet block, no pixels or more than 65536, no
// memory) with nothing taken.
Report EncodeBitmap16(uint8_t* sheetBlock, uint8_t** fileBlock, size_t* size);

// ---- PNG sheets --------------------------------------------------------------------------------
// A PNG is read as the bitmap of the same pixels: indexed of 1, 2 or 4 bits keeps its palette as
// the sixteen entries (missing ones black) like a 4-bit bitmap, indexed of 8 bits is reduced like
// an 8-bit bitmap, greyscale and truecolour of any depth, with or without alpha, interlaced or
// not, are reduced like a 24-bit bitmap of the same RGB (16-bit channels give their high byte,
// alpha is not used). Only 256 x 256; a refused file leaves the store as it was, except that the
// refusal of the size sets sheetWidth and sheetHeight to 256, as for a bitmap.

Report LoadPngFile(const char* path);
Report LoadPngBytes(const uint8_t* data, size_t size);
// The sheet as a 4-bit indexed PNG: PLTE of Pal in its own order, each 4-bit level as the byte
// level x 17 (the bitmap's colour table keeps Pal as it is), the indices of SaveBitmap16, no
// interlace, built whole in memory and written atomically. Result 1 written, 0 failed.
Report SavePng16(const char* path, uint8_t* sheetBlock);
// The file SavePng16 writes, built in memory as EncodeBitmap16 builds its own.
Report EncodePng16(uint8_t* sheetBlock, uint8_t** fileBlock, size_t* size);

// ---- GIF sheets --------------------------------------------------------------------------------
// The first picture of a 256 x 256 GIF, read as the PNG of the same indices and colours: a colour
// map of up to sixteen entries kept as the palette, a longer one reduced like an 8-bit bitmap.
Report LoadGifBytes(const uint8_t* data, size_t size);

// The kind of a file written follows its name: 1 when it ends in ".png" (any case), else a bitmap.
int IsPngName(const char* path);
// LOAD of a sheet picture: the reader chosen by the file's first bytes (PNG, GIF; JPEG, WebP,
// TIFF, QOI, ICO, Aseprite refused by name), then by its name (".png"), else the bitmap reader;
// a file that is none of these is refused as of unknown format.
Report LoadSheetFile(const char* path);
Report LoadSheetBytes(const uint8_t* data, size_t size, const char* path);
// The refusal of a format the editor does not read, known by its first bytes; faultNone otherwise.
int ForeignFormatFault(const uint8_t* data, size_t size);
Report SaveSheetFile(const char* path, uint8_t* sheetBlock);  // SavePng16 or SaveBitmap16

// ---- a sheet file read for a look only -------------------------------------------------------
// What LOAD would make of a file, read into a block of the caller's: the pixels and the palette
// the sheet would take (a picture of more than 4 bits per pixel reduced as a read reduces it),
// and what the file itself holds. The store, the sheet's size included, is left alone, also on a
// refusal; the report is the one LoadSheetFile would give.
struct SheetPicture {
  uint8_t* block = nullptr;  // DibBuffer of width x height; the caller frees it (FreeDibBuffer)
  int width = 0, height = 0;
  int depth = 0;             // bits per pixel the file stores (a PNG: channels times their depth)
  int colours = 0;           // distinct colours of the file's pixels, before any reduction
  uint32_t pal[16] = {};     // the palette the sheet would take
};
Report ReadSheetPicture(const char* path, SheetPicture* out);

// ---- palette editing ---------------------------------------------------------------------------
// These change the store only; the input and command handlers do the refreshes that follow.

enum { chanRed = 0, chanGreen = 1, chanBlue = 2 };
void SelectPalRow(int i);
void EditLevel(int channel, int level);
int SetPalEntry(uint32_t oldColour, uint32_t newColour);
int SwapPalEntries(int index, int target);
uint32_t PickColour(int x, int y);
// What the editor selects after a sheet is read (at start, LOAD, a drop, a restored copy, and in
// dottario-export): the colour of the top-left pixel, with the last palette entry that holds it.
void SelectAfterSheetRead();
