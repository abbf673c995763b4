// Text output and export: the hex text of the view block and of the map window, the C source
// export and the character data file.
#pragma once

#include <cstdint>
#include <string>

#include "state/report.h"
#include "state/state.h"

const int textBufSize = 262144;
extern char textBuf[textBufSize];  // the hex panel's text, NUL-terminated; reused by the C export

// ---- hex panel text ----------------------------------------------------------------------------

// The widest vector instructions the hex texts are written with, where the processor has them:
// 2 AVX-512 (the default), 1 AVX2, 0 none (the plain way alone). The text is the same either way.
extern int hexVectorWriting;

// The hex text of the sheet square at (x0, y0), 256 / zoom pixels a side, with the palette list
// when gridOn is 0. x0 and y0 are multiples of 8; zoom is 2, 4, 8, 16 or 32.
void FormatSheetHex(int x0, int y0, int zoom);
// The hex text of the map window (mapOrgX, mapOrgY, mapZoom).
void FormatMapHex();

// The pixel part of FormatSheetHex. A pixel equal to no palette entry writes no digit, or with
// unmatchedAsZero the digit 0 (the C source, which must stay valid C and equal the data file).
void FormatSheetHexText(int x0, int y0, int zoom, int unmatchedAsZero);
// Exchanged index of the lowest palette entry equal to colour; -1 when none is.
int ExchangedDigit(uint32_t colour);
// Writes the 16 exchanged palette entries "0xRGB" joined by "," and a NUL; returns the NUL's place.
char* PutPalList(char* out);

// ---- files -------------------------------------------------------------------------------------

Report WriteCSource(const char* path);  // result 1 written, -1 failed
Report WriteChrData(const char* path);  // result 1 written, 0 failed

// The bytes those two write, built in memory. EncodeCSource sets gridOn to 1 and leaves in
// textBuf what it built last, as every C source export does (WriteCSource gives both back when
// the write fails). EncodeChrData fills chrDataSize bytes at block.
const int chrDataSize = 16384;  // 128 tiles of 128 bytes
void EncodeCSource(std::string* text);
void EncodeChrData(uint8_t* block);

// ---- C source for a game's build ---------------------------------------------------------------
// The command line's forms of the C source. The window's form (no name, no types) is the file
// EncodeCSource builds. A name gives the arrays NAME_chr, NAME_pal and NAME_map, so that the C
// sources of several sheets link into one program; typed gives them const unsigned char, const
// unsigned short and const unsigned char (the same values), declared first with external C
// linkage, so that the file compiles warning-free as C and as C++.
struct CSourceForm {
  std::string name;  // "" for the window's array names
  int typed = 0;     // 1: const unsigned types
};
// 1 when name makes C identifiers NAME_chr ...: letters, digits and underscores, not beginning
// with a digit nor with an underscore and an upper-case letter or a second underscore (names the
// compiler keeps for itself), at most 200 characters.
int IsCSourceName(const std::string& name);
void EncodeCSourceForm(const CSourceForm& form, std::string* text);
// The header of that C source: an include guard made from guardFrom (the header's file name)
// and the extern declarations of the three arrays with their sizes.
void EncodeCHeader(const CSourceForm& form, const char* guardFrom, std::string* text);

// ---- reading them back --------------------------------------------------------------------------
// LOAD of a file the editor wrote (readback.cpp). A C source in EncodeCSource's form (whitespace,
// comments and line ends aside) gives the left half of the sheet, Pal and the map; character data
// (16384 bytes) the left half, with the palette as the outputs list it (entry 0 and curIndex
// exchanged). The digits index the palette in that order; the right half is cleared to entry 0.
// Result 1 read, 0 refused (a C source's refusal carries the line and what was expected): the
// store and the map are left as they were.
int IsCSourceFile(const char* path);   // ends in ".c", any case
int IsChrDataFile(const char* path);   // ends in ".dat", any case
Report ReadCSourceBytes(const uint8_t* data, size_t size);
Report ReadChrDataBytes(const uint8_t* data, size_t size);
// LOAD's read of any sheet file: a C source or character data by its name, else LoadSheetFile.
Report LoadSheetOrExport(const char* path);

void ResetExportState();                // the text buffer emptied
