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

int hexVectorWriting = 2;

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

// For the AVX-512 writing: the distinct level keys of the palette placed by a multiplicative hash,
// slot (key * levelSlotFactor) >> 27, into 32 slots with no two in one, so that one table
// permute looks up sixteen pixels. A slot holds its key's digit character | key << 8, or
// slotEmpty, which no key matches. levelSlotFactor is 0 when no factor of the ones tried places
// the keys apart (or the palette has no colour of pure levels): the table is then not used.
static uint32_t levelSlot[32];
static uint32_t levelSlotFactor;
const uint32_t slotEmpty = 0xFF000000;

static inline int LevelSlot(int key, uint32_t factor) { return (int)(((uint32_t)key * factor) >> 27); }

static void PrepareLevelSlots() {
  int keys[16], n = 0;
  for (int k = 0; k < 16; k++) {
    if ((Pal[k] & levelMask) != 0) continue;
    int key = LevelKey(Pal[k]), seen = 0;
    for (int i = 0; i < n; i++) seen |= keys[i] == key;
    if (!seen) keys[n++] = key;
  }
  // Sixteen keys fall into 32 slots apart for about one factor in a hundred; the factors tried
  // are a fixed sequence, so a palette always gets the same table.
  levelSlotFactor = 0;
  uint32_t factor = 0x9E3779B1u;
  for (int attempt = 0; attempt < 4096 && n > 0 && levelSlotFactor == 0; attempt++) {
    uint32_t used = 0, clash = 0;
    for (int i = 0; i < n; i++) {
      uint32_t bit = 1u << LevelSlot(keys[i], factor);
      clash |= used & bit;
      used |= bit;
    }
    if (clash == 0) levelSlotFactor = factor;
    factor = (factor * 1664525u + 1013904223u) | 1u;
  }
  for (uint32_t& slot : levelSlot) slot = slotEmpty;
  if (levelSlotFactor != 0)
    for (int i = 0; i < n; i++) levelSlot[LevelSlot(keys[i], levelSlotFactor)] = levelChar[keys[i]] | (uint32_t)keys[i] << 8;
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
  PrepareLevelSlots();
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

// The same eight rows with AVX-512, two rows a step: the sixteen pixels' level keys find their
// slots of levelSlot by one multiplication and one permute across the 32-slot table, and a slot
// that does not hold the pixel's key (another key, or none) sends the block to the general way;
// the low bytes of the slots are the sixteen digit characters, laid out as above. Result as for
// PutFullBlockWide. levelSlotFactor is not 0.
__attribute__((target("avx512f"))) static char* PutFullBlockWidest(char* out, const uint32_t* row, long step) {
  const __m512i mask = _mm512_set1_epi32((int)levelMask), low12 = _mm512_set1_epi32(0xFFF);
  const __m512i keyBits = _mm512_set1_epi32((int)0xFFFFFF00), factor = _mm512_set1_epi32((int)levelSlotFactor);
  const __m512i slotsLow = _mm512_loadu_si512(levelSlot), slotsHigh = _mm512_loadu_si512(levelSlot + 16);
  // The upper row's characters are bytes 0..7, the lower row's 8..15.
  const __m128i head = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, -1, -1, -1, 2, 3, -1, -1, -1, 4, 5);
  const __m128i nextHead = _mm_setr_epi8(-1, -1, -1, -1, 8, 9, -1, -1, -1, 10, 11, -1, -1, -1, 12, 13);
  const __m128i headText = _mm_setr_epi8(',', ' ', '0', 'x', 0, 0, ',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0);
  const __m128i tail = _mm_setr_epi8(-1, 4, 5, -1, -1, -1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i nextTail = _mm_setr_epi8(-1, 12, 13, -1, -1, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i tailText = _mm_setr_epi8('x', 0, 0, ',', '0', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // The zero-masked forms with every lane kept are the plain operations; the unmasked forms of
  // GCC 12's headers start from an undefined vector that its -Wuninitialized reports.
  const __mmask16 all = 0xFFFF;
  for (int y = 0; y < 8; y += 2, row += 2 * step, out += 42) {
    __m512i p = _mm512_maskz_inserti64x4(0xFF, _mm512_maskz_loadu_epi32(0x00FF, row),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + step)), 1);
    __mmask16 refused = _mm512_test_epi32_mask(p, mask);
    __m512i key = _mm512_and_si512(_mm512_or_si512(p, _mm512_maskz_srli_epi32(all, p, 12)), low12);
    __m512i slot = _mm512_maskz_srli_epi32(all, _mm512_mullo_epi32(key, factor), 27);
    __m512i held = _mm512_permutex2var_epi32(slotsLow, slot, slotsHigh);
    refused |= _mm512_test_epi32_mask(_mm512_xor_si512(held, _mm512_maskz_slli_epi32(all, key, 8)), keyBits);
    if (refused) return nullptr;
    __m128i chars = _mm512_maskz_cvtepi32_epi8(all, held);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(chars, head), headText));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 13), _mm_or_si128(_mm_shuffle_epi8(chars, tail), tailText));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 21), _mm_or_si128(_mm_shuffle_epi8(chars, nextHead), headText));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 34), _mm_or_si128(_mm_shuffle_epi8(chars, nextTail), tailText));
  }
  return out;
}

static bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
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
  const bool widest = pixels && hexVectorWriting >= 2 && levelSlotFactor != 0 && HasAvx512();
  const bool wide = pixels && hexVectorWriting >= 1 && HasAvx2();
#endif
  for (int r = 0; r < nb; r++) {
    for (int k = 0; k < nb; k++) {
      int bx = x0 + 8 * k, by = y0 + 8 * r;
#ifdef DOTTARIO_HEX_WIDE
      if ((widest || wide) && !first) {
        const uint32_t* top = pixels + bx + (lastRow - by) * width;
        char* end = widest ? PutFullBlockWidest(out, top, -(long)width) : PutFullBlockWide(out, top, -(long)width);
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

#ifdef DOTTARIO_HEX_WIDE
// One whole group of eight map columns of a row, not the first of the text: the 41 characters
// ", 0xAB,0xCD,0xEF,0xGH,0xIJ,0xKL,0xMN,0xOP" from the group's 16 digit characters, as three
// 16-byte stores at 0, 16 and 25 (the last overlaps the second with the same bytes), so that
// nothing is written past the group and the groups may be written in any order.
__attribute__((target("avx2"))) static inline void PutMapGroupWide(char* at, __m128i digits) {
  const __m128i pick0 = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, -1, -1, -1, 2, 3, -1, -1, -1, 4, 5);
  const __m128i text0 = _mm_setr_epi8(',', ' ', '0', 'x', 0, 0, ',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0);
  const __m128i pick1 = _mm_setr_epi8(-1, -1, -1, 6, 7, -1, -1, -1, 8, 9, -1, -1, -1, 10, 11, -1);
  const __m128i text1 = _mm_setr_epi8(',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0, ',');
  const __m128i pick2 = _mm_setr_epi8(9, -1, -1, -1, 10, 11, -1, -1, -1, 12, 13, -1, -1, -1, 14, 15);
  const __m128i text2 = _mm_setr_epi8(0, ',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0, ',', '0', 'x', 0, 0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_shuffle_epi8(digits, pick0), text0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), _mm_or_si128(_mm_shuffle_epi8(digits, pick1), text1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 25), _mm_or_si128(_mm_shuffle_epi8(digits, pick2), text2));
}

// Eight rows of the map window from map row y, the window's columns being whole groups of eight
// (xBegin a multiple of 8, `groups` groups), with byte shuffles under the AVX2 check. The map is
// stored column by column, so each group's 8 x 8 cells are eight 8-byte loads down the columns,
// turned into rows by byte interleaving; each row's cells then become their 16 hex digits by one
// table shuffle. Every row of the band is groups * 41 characters; the text's very first group
// (first) has no ", " and is written through a scratch copy. Result: the end of the band's text.
__attribute__((target("avx2"))) static char* PutMapBandWide(char* out, int xBegin, int y, int groups, bool first) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i digitTable = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hexDigits));
  const long rowLen = 41L * groups, shift = first ? -2 : 0;
  for (int g = 0; g < groups; g++) {
    const uint8_t* column = &MapCell(xBegin + 8 * g, y);
    __m128i q[8];
    for (int k = 0; k < 8; k++) q[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + k * mapSide));
    __m128i a01 = _mm_unpacklo_epi8(q[0], q[1]), a23 = _mm_unpacklo_epi8(q[2], q[3]);
    __m128i a45 = _mm_unpacklo_epi8(q[4], q[5]), a67 = _mm_unpacklo_epi8(q[6], q[7]);
    __m128i b0 = _mm_unpacklo_epi16(a01, a23), b1 = _mm_unpackhi_epi16(a01, a23);
    __m128i b2 = _mm_unpacklo_epi16(a45, a67), b3 = _mm_unpackhi_epi16(a45, a67);
    // Rows 0 and 1, 2 and 3, 4 and 5, 6 and 7 of the band: eight cells each.
    const __m128i pairs[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                              _mm_unpackhi_epi32(b1, b3)};
    for (int p = 0; p < 4; p++) {
      __m128i high = _mm_and_si128(_mm_srli_epi16(pairs[p], 4), nibble), low = _mm_and_si128(pairs[p], nibble);
      __m128i upper = _mm_shuffle_epi8(digitTable, _mm_unpacklo_epi8(high, low));
      __m128i lower = _mm_shuffle_epi8(digitTable, _mm_unpackhi_epi8(high, low));
      long at = 2 * p * rowLen + 41L * g + shift;
      if (first && p == 0 && g == 0) {
        char scratch[41];
        PutMapGroupWide(scratch, upper);
        memcpy(out, scratch + 2, 39);
      } else {
        PutMapGroupWide(out + at, upper);
      }
      PutMapGroupWide(out + at + rowLen, lower);
    }
  }
  return out + 8 * rowLen + shift;
}
#endif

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
#ifdef DOTTARIO_HEX_WIDE
  const bool wideBands = hexVectorWriting >= 1 && HasAvx2() && xBegin % 8 == 0 && xEnd > xBegin && (xEnd - xBegin) % 8 == 0;
#endif
  for (int y = yBegin; y < yEnd; y++) {
#ifdef DOTTARIO_HEX_WIDE
    if (wideBands && y + 8 <= yEnd) {
      out = PutMapBandWide(out, xBegin, y, (xEnd - xBegin) / 8, first);
      first = false;
      y += 7;
      continue;
    }
#endif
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
