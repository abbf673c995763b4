// The hex panel's text: a square of the sheet packed two pixels to a byte in 8 x 8 blocks, or the
// tiles of the map window, as comma-separated hexadecimal bytes written character by character
// into textBuf. The C source export reuses the sheet text for each tile.
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DOTTARIO_HEX_WIDE 1
#endif

#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"

static const char hexDigits[] = "0123456789ABCDEF";

// ---- pixel digits ------------------------------------------------------------------------------
// A pixel's digit is the exchanged index of the lowest palette entry equal to it. Almost every
// pixel has zero low nibbles in each channel, so its three 4-bit levels key a table of
// digits built from Pal; other pixels are looked up entry by entry. The table is rebuilt
// whenever Pal or curIndex differ from the copy it was built from.

static uint8_t levelDigit[4096];      // digit of the colour with these levels; noDigit none
static uint32_t levelChar[4096];      // the same digit as its character; 0 none
static uint32_t levelDigitPal[16];    // Pal when the table was built
static int32_t levelDigitIndex = -1;  // curIndex when the table was built; -1 not built
const uint8_t noDigit = 0xFF;

const uint32_t levelMask = 0xFF0F0F0F;  // bits that are zero in a colour of pure 4-bit levels

// The three levels of a colour with zero low nibbles, packed into 12 bits by one multiplication:
// with colour = r << 20 | g << 12 | b << 4, colour << 8 puts r, g at bits 28 and 20 and colour << 20
// puts b at bit 24 (r and g fall off the top); the fields do not overlap, so the top 12 bits of
// the sum are r << 8 | b << 4 | g.
static inline int LevelKey(uint32_t colour) {
  return (int)((colour * 0x100100u) >> 20);
}

static void PrepareDigits() {
  if (levelDigitIndex == curIndex && memcmp(levelDigitPal, Pal, sizeof Pal) == 0) return;
  memset(levelDigit, noDigit, sizeof levelDigit);
  memset(levelChar, 0, sizeof levelChar);
  for (int k = 15; k >= 0; k--)  // downwards, so that the lowest equal entry stays
    if ((Pal[k] & levelMask) == 0) {
      levelDigit[LevelKey(Pal[k])] = (uint8_t)ExchangedIndex(k);
      levelChar[LevelKey(Pal[k])] = (uint8_t)hexDigits[ExchangedIndex(k)];
    }
  memcpy(levelDigitPal, Pal, sizeof Pal);
  levelDigitIndex = curIndex;
}

// The digit character of a colour, 0 when no entry equals it. PrepareDigits has run.
static inline char PixelChar(uint32_t colour) {
  if ((colour & levelMask) == 0) {
    uint8_t d = levelDigit[LevelKey(colour)];
    return d == noDigit ? 0 : hexDigits[d];
  }
  int e = PalIndexOf(colour);
  return e < 0 ? 0 : hexDigits[ExchangedIndex(e)];
}

int ExchangedDigit(uint32_t colour) {
  PrepareDigits();
  char c = PixelChar(colour);
  return c == 0 ? -1 : (c <= '9' ? c - '0' : c - 'A' + 10);
}

// ---- tokens ------------------------------------------------------------------------------------

// "0x" and the two digits of every tile number, made once.
static char tileText[256][4];
// The same as ",0x" and the two digits in the low five bytes of a word, so that a whole token
// with its comma is one store (the three bytes after it are overwritten by what follows).
static uint64_t byteToken[256];

static void PrepareTileText() {
  if (tileText[0][0] == '0') return;
  for (int t = 0; t < 256; t++) {
    tileText[t][0] = '0';
    tileText[t][1] = 'x';
    tileText[t][2] = hexDigits[t >> 4];
    tileText[t][3] = hexDigits[t & 0xF];
    char token[8] = {',', '0', 'x', hexDigits[t >> 4], hexDigits[t & 0xF], 0, 0, 0};
    memcpy(&byteToken[t], token, 8);
  }
}

// ---- sheet block text --------------------------------------------------------------------------

// Three uppercase digits: the high nibbles of red, green and blue.
static inline char* PutColour(char* out, uint32_t colour) {
  *out++ = '0';
  *out++ = 'x';
  *out++ = hexDigits[(colour >> 20) & 0xF];
  *out++ = hexDigits[(colour >> 12) & 0xF];
  *out++ = hexDigits[(colour >> 4) & 0xF];
  return out;
}

char* PutPalList(char* out) {
  for (int j = 0; j < 16; j++) {
    if (j != 0) *out++ = ',';
    out = PutColour(out, ExchangedPalEntry(j));
  }
  *out = 0;
  return out;
}

// The digit characters of the eight pixels of one block row starting at sheet pixel (x, y); 0 for
// a pixel that equals no entry or lies outside the sheet. Result: 1 when every pixel has a digit.
static inline int RowChars(int x, int y, char* ch) {
  if (ChrSheet && y >= 0 && y < sheetHeight && x >= 0 && x + 8 <= sheetWidth) {
    const uint32_t* row = &SheetPixel(x, y);
    for (int i = 0; i < 8; i++) ch[i] = PixelChar(row[i]);
  } else {
    for (int i = 0; i < 8; i++) {
      int px = x + i;
      bool in = ChrSheet && y >= 0 && y < sheetHeight && px >= 0 && px < sheetWidth;
      ch[i] = in ? PixelChar(SheetPixel(px, y)) : 0;
    }
  }
  int all = 1;
  for (int i = 0; i < 8; i++) all &= ch[i] != 0;
  return all;
}

// The four tokens of a block row, each preceded by its separator: ", " before the group and ","
// inside it; the very first token of the text has none. A missing digit is left out.
static inline char* PutRowTokens(char* out, const char* ch, bool first) {
  for (int t = 0; t < 4; t++) {
    if (!first || t > 0) {
      *out++ = ',';
      if (t == 0) *out++ = ' ';
    }
    *out++ = '0';
    *out++ = 'x';
    if (ch[2 * t]) *out++ = ch[2 * t];
    if (ch[2 * t + 1]) *out++ = ch[2 * t + 1];
  }
  return out;
}

// A block row of the sheet square wholly inside the sheet, not the first of the text: always the
// 21 characters ", 0xAB,0xCD,0xEF,0xGH", each token being the two pixels' digits as one byte.
// Written as four 8-byte token stores, so up to 3 bytes past the row are scratch. Result 0
// (nothing meant by what was written) when a pixel has no level key or equals no entry: the
// caller then writes the row the general way.
static inline int PutFullRow(char* out, const uint32_t* row) {
  uint32_t odd = 0;
  for (int i = 0; i < 8; i++) odd |= row[i];
  if ((odd & levelMask) != 0) return 0;
  uint32_t d[8];
  uint32_t missing = 0;
  for (int i = 0; i < 8; i++) {
    d[i] = levelDigit[LevelKey(row[i])];
    missing |= d[i];
  }
  if ((missing & 0xF0) != 0) return 0;
  uint64_t t0 = byteToken[d[0] << 4 | d[1]], t1 = byteToken[d[2] << 4 | d[3]];
  uint64_t t2 = byteToken[d[4] << 4 | d[5]], t3 = byteToken[d[6] << 4 | d[7]];
  memcpy(out + 1, &t0, 8);
  memcpy(out + 6, &t1, 8);
  memcpy(out + 11, &t2, 8);
  memcpy(out + 16, &t3, 8);
  out[0] = ',';
  out[1] = ' ';
  return 1;
}

#ifdef DOTTARIO_HEX_WIDE
// The eight rows of one 8 x 8 block wholly inside the sheet, none the first of the text, with
// AVX2: per row, the eight pixels' level keys ((colour | colour >> 12) & 0xFFF is LevelKey for a
// colour of pure levels) look their characters up in one gather, and two byte shuffles lay them
// into ", 0xAB,0xCD,0xEF,0xGH" (a 16-byte and an 8-byte store, nothing written past the row).
// Result: the end of the eight rows, or nullptr when a pixel has no level key or equals no entry
// (what was written then means nothing; the caller writes the block the general way).
__attribute__((target("avx2"))) static char* PutFullBlockWide(char* out, const uint32_t* row, long step) {
  const __m256i mask = _mm256_set1_epi32((int)levelMask), low12 = _mm256_set1_epi32(0xFFF);
  const __m128i head = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, -1, -1, -1, 2, 3, -1, -1, -1, 4, 5);
  const __m128i headText = _mm_setr_epi8(',', ' ', '0', 'x', 0, 0, ',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0);
  const __m128i tail = _mm_setr_epi8(-1, 4, 5, -1, -1, -1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i tailText = _mm_setr_epi8('x', 0, 0, ',', '0', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (int y = 0; y < 8; y++, row += step, out += 21) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    if (!_mm256_testz_si256(p, mask)) return nullptr;
    __m256i key = _mm256_and_si256(_mm256_or_si256(p, _mm256_srli_epi32(p, 12)), low12);
    __m256i ch = _mm256_i32gather_epi32(reinterpret_cast<const int*>(levelChar), key, 4);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(ch, _mm256_setzero_si256())) != 0) return nullptr;
    __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(ch), _mm256_extracti128_si256(ch, 1));
    __m128i chars = _mm_packus_epi16(words, words);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(chars, head), headText));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 13), _mm_or_si128(_mm_shuffle_epi8(chars, tail), tailText));
  }
  return out;
}

static bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Writes the block text and its NUL; the result points at the NUL.
static char* PutSheetHexText(int x0, int y0, int zoom, int unmatchedAsZero) {
  char* out = textBuf;
  int nb;
  switch (zoom) {
    case 2: case 4: case 8: case 16: case 32: nb = 32 / zoom; break;
    default: nb = 0; break;  // not a magnifier zoom: an empty text
  }
  PrepareDigits();
  PrepareTileText();
  int side = 8 * nb;
  bool inside = ChrSheet && x0 >= 0 && y0 >= 0 && x0 + side <= sheetWidth &&
                y0 + side <= sheetHeight;
  bool first = true;
  char ch[8];
  // Every store into the text may alias any global, so the sheet's layout is held in locals.
  const uint32_t* const pixels = inside ? ChrSheet : nullptr;
  const int width = sheetWidth, lastRow = sheetHeight - 1;
#ifdef DOTTARIO_HEX_WIDE
  const bool wide = pixels && HasAvx2();
#endif
  for (int r = 0; r < nb; r++) {
    for (int k = 0; k < nb; k++) {
      int bx = x0 + 8 * k, by = y0 + 8 * r;
#ifdef DOTTARIO_HEX_WIDE
      if (wide && !first) {
        char* end = PutFullBlockWide(out, pixels + bx + (lastRow - by) * width, -(long)width);
        if (end) {
          out = end;
          continue;
        }
      }
#endif
      for (int y = by; y < by + 8; y++) {
        if (pixels && !first && PutFullRow(out, pixels + bx + (lastRow - y) * width)) {
          out += 21;
          continue;
        }
        if (!RowChars(bx, y, ch) && unmatchedAsZero)
          for (int i = 0; i < 8; i++)
            if (!ch[i]) ch[i] = '0';
        out = PutRowTokens(out, ch, first);
        first = false;
      }
    }
  }
  *out = 0;
  return out;
}

void FormatSheetHexText(int x0, int y0, int zoom, int unmatchedAsZero) {
  PutSheetHexText(x0, y0, zoom, unmatchedAsZero);
}

void FormatSheetHex(int x0, int y0, int zoom) {
  char* out = PutSheetHexText(x0, y0, zoom, 0);
  if (gridOn == 0) {
    memcpy(out, " pal:", 5);
    PutPalList(out + 5);
  }
}

// ---- map window text ---------------------------------------------------------------------------

void FormatMapHex() {
  PrepareTileText();
  char* out = textBuf;
  int n = 0;
  switch (mapZoom) {
    case 4: case 8: case 16: case 32: n = 256 / mapZoom; break;
    default: break;  // not a map zoom: an empty text
  }
  // The window lies inside the map; cells beyond its edge would not exist, so none is read.
  int xEnd = mapOrgX + n < mapSide ? mapOrgX + n : mapSide;
  int yEnd = mapOrgY + n < mapSide ? mapOrgY + n : mapSide;
  int xBegin = mapOrgX > 0 ? mapOrgX : 0;
  int yBegin = mapOrgY > 0 ? mapOrgY : 0;
  // Each token with its separator: ", " before map columns 0, 8, 16, ... (of the map, not of the
  // window) and "," before the others; the first token has none. Within a row, the tokens after
  // the first of a group of eight columns are each one 8-byte store of byteToken (the three bytes
  // after it are overwritten by what follows, or by the NUL and the room behind it).
  bool first = true;
  for (int y = yBegin; y < yEnd; y++) {
    for (int x = xBegin; x < xEnd;) {
      if (!first) {
        *out++ = ',';
        if (x % 8 == 0) *out++ = ' ';  // a row of the window may start inside a group
      }
      first = false;
      memcpy(out, tileText[MapCell(x, y)], 4);
      out += 4;
      int groupEnd = (x / 8 + 1) * 8 < xEnd ? (x / 8 + 1) * 8 : xEnd;
      if (x % 8 == 0 && groupEnd == x + 8) {
        // A whole group: its seven further tokens at fixed places.
        const uint8_t* cell = &MapCell(x, y);
        for (int k = 1; k < 8; k++) memcpy(out + 5 * (k - 1), &byteToken[cell[k * mapSide]], 8);
        out += 35;
        x += 8;
        continue;
      }
      for (x++; x < groupEnd; x++) {
        memcpy(out, &byteToken[MapCell(x, y)], 8);
        out += 5;
      }
    }
  }
  *out = 0;
}
