// What a reader or writer tells its caller: the small-integer result it has always given, and on
// a refusal or failure which one it was and the system's cause. Readers and writers never show
// anything themselves; the window shows the report's text in a message box, the command line
// prints its English line.
#pragma once

#include <cstddef>

enum Fault {
  faultNone = 0,
  // opening and taking in a file
  faultOpen, faultTooLarge, faultNoMemory,
  // bitmaps
  faultHeaderCut, faultDepth, faultSheetSize, faultTopDown, faultBadSize, faultTooManyPixels,
  faultTableCut, faultPixelsOutside, faultPixelsCut, faultRleOutside,
  // bitmaps as other programs write them: header kinds and compressions not read
  faultHeaderKind, faultBitFields, faultJpegInside, faultPngInside, faultCompression, faultRleDepth,
  // map files
  faultMapTooLarge, faultMapShort,
  // PNG
  faultPngSignature, faultPngHeader, faultPngCrc, faultPngCut, faultPngData, faultPngTooMuchData,
  // writing
  faultWrite, faultCSourceWrite,
  // Tiled maps (those of a cell name it: cellX, cellY)
  faultTiledBroken, faultTiledTooDeep, faultTiledNoLayer, faultTiledMapSize, faultTiledChunkOutside,
  faultTiledEncoding, faultTiledData, faultTiledTooMuchData, faultTiledFlipped, faultTiledPastSheet,
  faultTiledOtherTileset, faultTiledTilesetName,
  // palette files
  faultPaletteKind, faultJascHeader, faultGimpHeader, faultPaletteCount, faultPaletteDecimalLine,
  faultPaletteHexLine, faultPaintNetLine, faultActSize, faultActCount, faultPaletteEmpty,
  faultPaletteOverSixteen,
  // the C source and character data read back
  faultCSourceForm, faultChrDataSize,
  // picture files of formats the editor does not read, known by their first bytes
  faultFormatJpeg, faultFormatWebp, faultFormatTiff, faultFormatQoi, faultFormatIco, faultFormatAseprite,
  faultFormatUnknown,
  // GIF
  faultGifData, faultGifNoImage, faultGifFrameOutside,
  faultCount
};

struct Report {
  int result;  // 1 done; 0 refused or failed (WriteCSource: -1)
  int fault;   // faultNone when done
  int cause;   // errno of the failure where the system gave one (or one of the causes of
               // platform/files.h the system has no errno for), else 0
  int cellX = -1;  // the map cell a refusal names, with cellY; -1 none
  int cellY = -1;
  // A text reader's refusal: the line (from 1) where the file leaves its form, and what was
  // expected there, in Japanese and in English (texts of the reader's own, never freed).
  int line = 0;
  const char* expected = nullptr;
  const char* expectedEnglish = nullptr;
};

inline Report Done() { return Report{1, faultNone, 0}; }
inline Report Refused(int fault, int cause = 0) { return Report{0, fault, cause}; }
inline Report RefusedAt(int fault, int x, int y) { return Report{0, fault, 0, x, y}; }
inline Report RefusedAtLine(int fault, int line, const char* expected, const char* expectedEnglish) {
  Report r{0, fault, 0};
  r.line = line;
  r.expected = expected;
  r.expectedEnglish = expectedEnglish;
  return r;
}

// The fault's own text, without the cause (a refusal of a cell holds "%d, %d" for it).
const char* ReportText(const Report& r);
const char* ReportTitle(const Report& r);    // the message box title
// The system's cause in words, Japanese and English; "" when the report carries none.
const char* ReportCause(const Report& r);
const char* ReportCauseEnglish(const Report& r);
// The message box text as the window shows it: the fault's text, then a line naming the cause,
// or for a text reader's refusal the line of the file and what was expected there.
// Kept in a buffer of its own, valid until the next call.
const char* ReportMessage(const Report& r);
// The reason in English for the command line, with the cause after a colon (or the line and what
// was expected). Kept in a buffer of
// its own, valid until the next call.
const char* ReportEnglish(const Report& r);

// Writes size bytes as the whole new content of path, atomically. On failure the report carries
// failFault (the writer's own failure text) and the system's cause; the target is untouched.
Report WriteOutput(const char* path, const void* data, size_t size, int failFault);
