// Palette files: the sixteen entries exchanged with the programs artists keep their palettes in.
// Five kinds, told by the file's extension (in any letter case):
//   .pal  JASC-PAL (Paint Shop Pro): "JASC-PAL", "0100", the count, then "R G B" lines
//   .gpl  GIMP palette: "GIMP Palette", optional Name:, Columns: and Channels: RGB or RGBA lines,
//         # comments, then "R G B name" lines (with Channels: RGBA, "R G B A name")
//   .txt  Paint.NET palette: ; comments, then one AARRGGBB (or RRGGBB) a line
//   .act  Adobe colour table: 256 RGB triples (768 bytes), or those and a big-endian colour count
//         and transparent index (772 bytes)
//   .hex  hex list: one RRGGBB a line (a leading # allowed)
// Reading takes the file's colours in order: each 8-bit channel becomes the 4-bit level of its
// high nibble (the level the colour reduction keeps), the first sixteen colours replace entries 0
// to 15, and entries the file has no colour for stay as they were. Alpha is not used. Writing
// gives each level as level x 17 (F as FF), so a written file reads back to the same levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/report.h"

enum {
  paletteFileNone = 0,  // not a palette file's extension
  paletteFileJasc,
  paletteFileGimp,
  paletteFilePaintNet,
  paletteFileAct,
  paletteFileHex,
};
int PaletteFileKind(const char* path);  // by the extension; paletteFileNone for any other

const size_t paletteFileMaxBytes = 1 << 20;  // larger files are refused before they are read

// What a palette file holds, as the store would take it.
struct PaletteColours {
  uint32_t colour[16] = {};  // 0x00RRGGBB with 4-bit levels (value = level x 16)
  int count = 0;             // colours taken, 1 to 16
  int total = 0;             // colours the file holds; more than count when over sixteen
  int line = 0;              // on a refusal of a text file, the line refused (1 the first); else 0
};

// Decodes a palette file of the kind given from size bytes at data. Result 1 done, 0 refused:
// the report says why (and out->line where), out's colours are then of no use.
Report DecodePaletteFile(int kind, const uint8_t* data, size_t size, PaletteColours* out);
// Reads the file path whole and decodes it by its extension's kind.
Report ReadPaletteFile(const char* path, PaletteColours* out);

// The colours become palette entries 0 to count - 1 and every pixel keeps its palette index, so
// the picture takes the new colours: a pixel's index is the one the 16-colour writers put down
// (the first entry of its colour, 0 for a colour in no entry). The selected row stays; the
// current colour becomes its entry's.
void ApplyPaletteColours(const PaletteColours& colours);

// The sixteen entries of Pal, in their order, as a file of the kind given. name is what a GIMP
// palette calls itself (its Name: line); the other kinds hold no name.
void EncodePaletteFile(int kind, const char* name, std::string* out);
// What a palette file at path calls itself: the file's name without its folder and extension,
// control characters as spaces ("dottario" for an empty name).
std::string PaletteNameOf(const char* path);
// Writes the palette to path in the kind of its extension, named after the file. Result 1
// written, 0 failed (an unknown extension, or the write: the report says why).
Report WritePaletteFile(const char* path);
