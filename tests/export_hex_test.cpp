// The hex panel's text: token layout of a sheet square at every zoom, the transparent-index
// exchange, the palette list, and the map window's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// The tokens of a text, the separators removed; a leading space is kept so groups can be seen.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

void SetIndex(int x, int y, int e) { SheetPixel(x, y) = Pal[e]; }

const char* initialPalList =
    " pal:0xFFF,0x777,0xFC9,0xDA6,0xF00,0x700,0x0F0,0x070,0x00F,0x007,0x0FF,0xFBF,0xFF0,0x770,"
    "0xF0F,0x000";

}  // namespace

TEST(HexSheet, FirstRowsPackTwoPixelsPerToken) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  // An 8 x 8 square away from the origin: row 0 holds 0,0,1,1,...; row 1 holds 4,4,5,5,...
  for (int i = 0; i < 8; i++) {
    SetIndex(24 + i, 40, i / 2);
    SetIndex(24 + i, 41, 4 + i / 2);
  }
  SetIndex(31, 47, 9);  // last pixel of the square
  FormatSheetHex(24, 40, 32);
  std::string text = textBuf;
  EXPECT_EQ(text.rfind("0x00,0x11,0x22,0x33, 0x44,0x55,0x66,0x77, 0x00,", 0), 0u) << text;
  std::vector<std::string> tokens = Tokens(text);
  ASSERT_EQ(tokens.size(), 32u);
  EXPECT_EQ(tokens[31], "0x09");
  for (int i = 0; i < 32; i++) EXPECT_EQ(tokens[i][0] == ' ', i % 4 == 0 && i > 0) << i;
}

TEST(HexSheet, BlocksOfA16SquareGoLeftToRightThenDown) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  // Each 8 x 8 block of the square at (16, 32) in its own index: TL 1, TR 2, BL 3, BR 4.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) SetIndex(16 + x, 32 + y, 1 + (x / 8) + 2 * (y / 8));
  FormatSheetHex(16, 32, 16);
  std::vector<std::string> tokens = Tokens(textBuf);
  ASSERT_EQ(tokens.size(), 128u);
  const char* expected[4] = {"0x11", "0x22", "0x33", "0x44"};
  for (int i = 0; i < 128; i++) {
    std::string t = tokens[i][0] == ' ' ? tokens[i].substr(1) : tokens[i];
    EXPECT_EQ(t, expected[i / 32]) << i;
  }
}

TEST(HexSheet, SizeAtEveryZoom) {
  struct Case {
    int zoom;
    size_t tokens;
  };
  const Case cases[] = {{2, 8192}, {4, 2048}, {8, 512}, {16, 128}, {32, 32}};
  ResetEditorState();
  MakeSheet(Pal[1]);
  for (const Case& c : cases) {
    FormatSheetHex(0, 0, c.zoom);
    std::string text = textBuf;
    EXPECT_EQ(Tokens(text).size(), c.tokens) << c.zoom;
    // Groups of four tokens: "0x11" each, "," inside a group and ", " between groups.
    EXPECT_EQ(text.size(), c.tokens / 4 * 21 - 2) << c.zoom;
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

TEST(HexSheet, TransparentIndexExchange) {
  struct Case {
    int cur;
    int pixelIndex;
    char digit;
  };
  const Case cases[] = {
      {0, 0, '0'}, {0, 7, '7'}, {3, 3, '0'}, {3, 0, '3'}, {3, 7, '7'}, {15, 15, '0'}, {15, 0, 'F'},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(Pal[9]);
    curIndex = c.cur;
    SetIndex(8, 8, c.pixelIndex);
    FormatSheetHex(8, 8, 32);
    std::string text = textBuf;
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text[2], c.digit) << c.cur << " " << c.pixelIndex;
    EXPECT_EQ(text[3], '9');
  }
}

TEST(HexSheet, EqualEntriesTakeTheLowerIndex) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  Pal[5] = Pal[3];
  SheetPixel(0, 0) = Pal[5];
  FormatSheetHex(0, 0, 32);
  EXPECT_EQ(std::string(textBuf).substr(0, 4), "0x30");
}

TEST(HexSheet, PixelOfNoEntryWritesNoDigit) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  SheetPixel(1, 0) = 0x123456;
  SheetPixel(2, 0) = Pal[2];
  FormatSheetHex(0, 0, 32);
  EXPECT_EQ(std::string(textBuf).rfind("0x0,0x20,0x00", 0), 0u) << textBuf;
}

TEST(HexSheet, PaletteListOnlyWithGridOff) {
  struct Case {
    int grid;
    int cur;
    const char* tail;  // what follows the last pixel digit
  };
  const Case cases[] = {
      {1, 0, ""},
      {0, 0, initialPalList},
      {0, 3,
       " pal:0xDA6,0x777,0xFC9,0xFFF,0xF00,0x700,0x0F0,0x070,0x00F,0x007,0x0FF,0xFBF,0xFF0,0x770,"
       "0xF0F,0x000"},
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(Pal[c.cur]);  // every digit 0 after the exchange
    gridOn = c.grid;
    curIndex = c.cur;
    FormatSheetHex(0, 0, 32);
    std::string text = textBuf;
    std::string pixels = text.substr(0, 8 * 21 - 2);
    EXPECT_EQ(pixels.substr(pixels.size() - 4), "0x00");
    EXPECT_EQ(text.substr(pixels.size()), c.tail) << c.grid << " " << c.cur;
  }
}

TEST(HexSheet, EntryWithLowNibbles) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  gridOn = 0;
  Pal[2] = 0xF1C29F;  // low nibbles as a 4-bit file's colour table may bring
  SheetPixel(9, 0) = Pal[2];
  SheetPixel(0, 1) = 0xF0C090;  // the entry's levels, but not its colour
  FormatSheetHex(8, 0, 32);
  std::string text = textBuf;
  EXPECT_EQ(text.rfind("0x02,0x00,0x00,0x00, 0x00,", 0), 0u) << text;
  EXPECT_NE(text.find(" pal:0xFFF,0x777,0xFC9,0xDA6,"), std::string::npos) << text;
  FormatSheetHex(0, 0, 32);
  EXPECT_EQ(std::string(textBuf).rfind("0x00,0x00,0x00,0x00, 0x0,0x00,", 0), 0u) << textBuf;
}

TEST(HexMap, WindowAtOriginIsRowMajor) {
  ResetEditorState();
  mapZoom = 32;
  MapCell(3, 1) = 171;
  MapCell(1, 3) = 0x12;
  MapCell(7, 7) = 0xFF;
  FormatMapHex();
  std::vector<std::string> tokens = Tokens(textBuf);
  ASSERT_EQ(tokens.size(), 64u);
  for (int i = 0; i < 64; i++) {
    bool spaced = i % 8 == 0 && i > 0;
    EXPECT_EQ(tokens[i][0] == ' ', spaced) << i;
    EXPECT_EQ(tokens[i].size(), spaced ? 5u : 4u) << i;
  }
  EXPECT_EQ(tokens[1 * 8 + 3], "0xAB");
  EXPECT_EQ(tokens[3 * 8 + 1], "0x12");
  EXPECT_EQ(tokens[63], "0xFF");
  EXPECT_EQ(tokens[0], "0x00");
}

TEST(HexMap, SpacesFollowTheMapColumnsNotTheWindow) {
  ResetEditorState();
  mapZoom = 32;
  mapOrgX = 4;
  mapOrgY = 8;
  MapCell(4, 8) = 0x4A;
  MapCell(11, 9) = 0x5B;
  FormatMapHex();
  std::string text = textBuf;
  EXPECT_EQ(text.rfind("0x4A,0x00,0x00,0x00, 0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00, 0x00,", 0), 0u)
      << text;
  std::vector<std::string> tokens = Tokens(text);
  ASSERT_EQ(tokens.size(), 64u);
  EXPECT_EQ(tokens[8 + 7], "0x5B");
}

TEST(HexMap, TokenCountAtEveryZoom) {
  struct Case {
    int zoom;
    size_t tokens;
  };
  const Case cases[] = {{4, 4096}, {8, 1024}, {16, 256}, {32, 64}};
  ResetEditorState();
  for (const Case& c : cases) {
    mapZoom = (uint8_t)c.zoom;
    mapOrgX = mapOrgY = 128 - 256 / c.zoom;  // the window at the map's far corner
    MapCell(127, 127) = 0xC3;
    FormatMapHex();
    std::vector<std::string> tokens = Tokens(textBuf);
    EXPECT_EQ(tokens.size(), c.tokens) << c.zoom;
    EXPECT_EQ(tokens.back(), "0xC3") << c.zoom;
  }
}

namespace {

// The sheet text written the plain way, character by character, as the panel's format reads.
std::string PlainSheetText(int x0, int y0, int zoom) {
  const char* digits = "0123456789ABCDEF";
  std::string out;
  int nb = 32 / zoom;
  for (int r = 0; r < nb; r++)
    for (int k = 0; k < nb; k++)
      for (int y = y0 + 8 * r; y < y0 + 8 * r + 8; y++)
        for (int x = x0 + 8 * k; x < x0 + 8 * k + 8; x++) {
          if (x % 2 == 0) {
            if (x != x0 || y != y0) out += x % 8 == 0 ? ", " : ",";
            out += "0x";
          }
          int e = 0;
          while (e < 16 && Pal[e] != SheetPixel(x, y)) e++;
          if (e == 16) continue;
          out += digits[e == curIndex ? 0 : e == 0 ? curIndex : e];
        }
  if (gridOn == 0) {
    out += " pal:";
    for (int j = 0; j < 16; j++) {
      uint32_t c = Pal[j == curIndex ? 0 : j == 0 ? curIndex : j];
      if (j) out += ",";
      out += "0x";
      out += digits[c >> 20 & 0xF];
      out += digits[c >> 12 & 0xF];
      out += digits[c >> 4 & 0xF];
    }
  }
  return out;
}

}  // namespace

// The widest vector writing of the hex texts (2 AVX-512, 1 AVX2, 0 none) for one scope.
struct VectorWriting {
  explicit VectorWriting(int widest) { hexVectorWriting = widest; }
  ~VectorWriting() { hexVectorWriting = 2; }
};

// Random palettes (repeated entries, entries with low nibbles) and random sheets of their colours
// with a few colours of no entry (of pure levels and not), at every zoom and position, both grid states and any current
// index, with each vector writing and without: the panel's text is the plain one.
TEST(HexSheet, SameTextAsThePlainWriting) {
  for (int vector : {2, 1, 0}) {
    VectorWriting writing(vector);
    uint32_t seed = 4242;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
    const int zooms[] = {2, 4, 8, 16, 32};
    for (int t = 0; t < 60; t++) {
      ResetEditorState();
      MakeSheet(0);
      // Half the palettes have no entry with low nibbles, so that whole blocks take the vector ways.
      bool lowNibbles = next() % 2 == 0;
      for (int e = 0; e < 16; e++) {
        uint32_t levels = (next() & 0xF) << 20 | (next() & 0xF) << 12 | (next() & 0xF) << 4;
        if (lowNibbles && next() % 8 == 0) levels |= next() & 0x0F0F0F;  // as a 4-bit file's colour table may bring
        Pal[e] = e > 0 && next() % 6 == 0 ? Pal[next() % e] : levels;
      }
      // A colour of pure levels that no entry equals, beside colours with low nibbles.
      uint32_t absent = 0;
      while (PalIndexOf(absent) >= 0) absent += 0x100010;
      int strays = (int)(next() % 3);  // 0: every pixel has an entry
      for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
          uint32_t h = next();
          uint32_t stray = h & 0x20 ? absent : 0x0A0B0C + (h & 0x10) * 0x10000;
          SheetPixel(x, y) = strays && h % 97 < (uint32_t)strays ? stray : Pal[h % 16];
        }
      curIndex = (int)(next() % 16);
      gridOn = (int)(next() % 2);
      int zoom = zooms[t % 5], side = 256 / zoom;
      int x0 = 8 * (int)(next() % ((256 - side) / 8 + 1)), y0 = 8 * (int)(next() % ((256 - side) / 8 + 1));
      FormatSheetHex(x0, y0, zoom);
      ASSERT_EQ(std::string(textBuf), PlainSheetText(x0, y0, zoom))
          << "case " << t << " zoom " << zoom << " vector " << vector;
    }
  }
}

// Random maps at every zoom, with the window at origins that start inside a group of eight map
// columns, at a group's start and at the map's far corner, with each vector writing and without:
// the panel's text is the plain one.
TEST(HexMap, SameTextAsThePlainWriting) {
  const char* digits = "0123456789ABCDEF";
  uint32_t seed = 977;
  auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  const int zooms[] = {4, 8, 16, 32};
  const int origins[] = {0, 1, 3, 4, 7, 8, 13, 127};
  for (int vector : {2, 1, 0})
    for (int z : zooms)
      for (int o : origins) {
        VectorWriting writing(vector);
        ResetEditorState();
        for (int x = 0; x < 128; x++)
          for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)next();
        int n = 256 / z;
        mapZoom = (uint8_t)z;
        mapOrgX = o < 128 - n ? o : 128 - n;
        mapOrgY = (o * 5) % (128 - n + 1);
        std::string plain;
        for (int y = mapOrgY; y < mapOrgY + n; y++)
          for (int x = mapOrgX; x < mapOrgX + n; x++) {
            if (x != mapOrgX || y != mapOrgY) plain += x % 8 == 0 ? ", " : ",";
            plain += "0x";
            plain += digits[MapCell(x, y) >> 4];
            plain += digits[MapCell(x, y) & 0xF];
          }
        FormatMapHex();
        ASSERT_EQ(std::string(textBuf), plain)
            << "zoom " << z << " origin " << mapOrgX << ", " << mapOrgY << " vector " << vector;
      }
}
