// The character sheet and palette: the shared store every subsystem works on, bitmap reading,
// the reduction to sixteen colours, the 16-colour bitmap writer and palette editing.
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

// ---- bitmap reading and colour reduction -------------------------------------------------------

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

// ---- 16-colour bitmap writing ------------------------------------------------------------------

Report SaveBitmap16(const char* path, uint8_t* sheetBlock);  // result 1 written, 0 failed

// ---- palette editing ---------------------------------------------------------------------------
// These change the store only; the input and command handlers do the refreshes that follow.

enum { chanRed = 0, chanGreen = 1, chanBlue = 2 };
void SelectPalRow(int i);
void EditLevel(int channel, int level);
int SetPalEntry(uint32_t oldColour, uint32_t newColour);
int SwapPalEntries(int index, int target);
uint32_t PickColour(int x, int y);
