// Colour reduction to sixteen colours: the worked cases, and agreement with the plain reduction
// (one pass over the picture per new colour, candidate slots kept in order by bubble passes) on
// random pictures of every kind, ties included.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// A sheet block of any size holding these pixels in pixel-area order (bottom row first).
void SetPicture(int w, int h, const std::vector<uint32_t>& pixels) {
  FreeDibBuffer(&chrSheetBlock);
  chrSheetBlock = AllocDibBuffer(w, h, w * h);
  ChrSheet = DibPixels(chrSheetBlock);
  sheetWidth = w;
  sheetHeight = h;
  std::copy(pixels.begin(), pixels.end(), ChrSheet);
}

std::vector<uint32_t> Picture() { return std::vector<uint32_t>(ChrSheet, ChrSheet + sheetWidth * sheetHeight); }
std::vector<uint32_t> PalVector() { return std::vector<uint32_t>(Pal, Pal + 16); }

// ---- the plain reduction -----------------------------------------------------------------------

int PlainNearest(uint32_t colour) {
  int r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
  int best = 0, bestD = 0;
  for (int k = 0; k < 16; k++) {
    int d = abs(r - (int)((Pal[k] >> 16) & 255)) + abs(g - (int)((Pal[k] >> 8) & 255)) + abs(b - (int)(Pal[k] & 255));
    if (k == 0) {
      bestD = d;
    } else if (d < bestD) {
      bestD = d;
      best = k;
    }
  }
  return best;
}

void PlainReduce() {
  int n = sheetWidth * sheetHeight;
  ClearVisitMap();
  uint32_t slotColour[17], slotCount[17];
  for (int k = 0; k < 17; k++) slotColour[k] = slotCount[k] = 0;
  int found = 0;
  for (int i = 0; i < n; i++) ChrSheet[i] &= 0x00F0F0F0;
  for (int i = 0; i < n; i++) {
    if (VisitMap[i] != 0) continue;
    uint32_t v = ChrSheet[i];
    slotColour[found] = v;
    slotCount[found] = 0;
    for (int j = 0; j < n; j++)
      if (ChrSheet[j] == v) {
        slotCount[found]++;
        VisitMap[j] = 1;
      }
    if (found < 16) found++;
    for (int pass = 0; pass < 16; pass++)
      for (int k = 0; k < 16; k++)
        if (slotCount[k] < slotCount[k + 1]) {
          std::swap(slotCount[k], slotCount[k + 1]);
          std::swap(slotColour[k], slotColour[k + 1]);
        }
  }
  for (int pass = 0; pass < 15; pass++)
    for (int k = 0; k < 15; k++)
      if (slotColour[k] < slotColour[k + 1]) std::swap(slotColour[k], slotColour[k + 1]);
  for (int k = 0; k < 16; k++) Pal[k] = slotColour[k];
  for (int i = 0; i < n; i++) {
    bool inPal = false;
    for (int k = 0; k < 16; k++)
      if (Pal[k] == ChrSheet[i]) inPal = true;
    if (!inPal) ChrSheet[i] = Pal[PlainNearest(ChrSheet[i])];
  }
}

// ---- random pictures ---------------------------------------------------------------------------

struct RandomCase {
  const char* name;
  int width, height;
  int colours;        // distinct colours drawn from (before masking), 0: any 24-bit value
  bool equalCounts;   // every colour gets the same number of pixels (as near as the size allows)
  bool withBlack;     // colour 0 is black
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint32_t> RandomPicture(const RandomCase& c, unsigned seed) {
  std::mt19937 rng(seed);
  int n = c.width * c.height;
  std::vector<uint32_t> palette;
  for (int k = 0; k < c.colours; k++) {
    // Random colours, often near each other so that the nearest-colour ties come up.
    uint32_t v = rng() & (k % 3 ? 0xFFFFFF : 0x303030);
    if (k == 0) v = c.withBlack ? 0x000000 : 0x0A0B0C;
    if (!c.withBlack && (v & 0xF0F0F0) == 0) v |= 0x100000;
    palette.push_back(v);
  }
  std::vector<uint32_t> pixels(n);
  for (int i = 0; i < n; i++) {
    if (c.colours == 0)
      pixels[i] = rng() & 0xFFFFFF;
    else if (c.equalCounts)
      pixels[i] = palette[i % c.colours];
    else
      pixels[i] = palette[std::min(rng() % c.colours, rng() % c.colours)];  // skewed counts
  }
  if (c.equalCounts) std::shuffle(pixels.begin(), pixels.end(), rng);
  return pixels;
}

class ReduceColoursAgrees : public testing::TestWithParam<RandomCase> {};

TEST_P(ReduceColoursAgrees, WithThePlainReduction) {
  const RandomCase& c = GetParam();
  for (unsigned seed = 1; seed <= 3; seed++) {
    ResetEditorState();
    std::vector<uint32_t> picture = RandomPicture(c, seed);
    SetPicture(c.width, c.height, picture);
    PlainReduce();
    std::vector<uint32_t> wantPal = PalVector(), wantPixels = Picture();

    SetPicture(c.width, c.height, picture);
    ReduceColours();
    EXPECT_EQ(wantPal, PalVector()) << "seed " << seed;
    EXPECT_TRUE(wantPixels == Picture()) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReduceColours, ReduceColoursAgrees,
    testing::Values(RandomCase{"FewColours", 256, 256, 5, false, false},
                    RandomCase{"FewWithBlack", 256, 256, 7, false, true},
                    RandomCase{"ExactlySixteen", 256, 256, 16, false, false},
                    RandomCase{"Seventeen", 256, 256, 17, false, true},
                    RandomCase{"SeventeenEqualCounts", 256, 256, 17, true, false},
                    RandomCase{"ManyEqualCounts", 256, 256, 64, true, true},
                    RandomCase{"Hundreds", 256, 256, 300, false, false},
                    RandomCase{"Thousands", 128, 128, 0, false, false},
                    RandomCase{"ToolStrip", 319, 31, 40, false, true},
                    RandomCase{"ToolStripAllColours", 319, 31, 0, false, false}),
    [](const testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// ---- worked cases ------------------------------------------------------------------------------

// The nearest-entry rule of the reduction, written plainly: the sum of the three channel
// distances, the lowest entry on equal distances. The reduction's table must agree with it.
int NearestPalIndex(uint32_t colour) {
  int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
  int best = 0, bestDistance = 0;
  for (int k = 0; k < 16; k++) {
    int d = abs(r - (int)(Pal[k] >> 16 & 0xFF)) + abs(g - (int)(Pal[k] >> 8 & 0xFF)) + abs(b - (int)(Pal[k] & 0xFF));
    if (k == 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

TEST(ReduceColours, OneColourIsMaskedAndRestOfPalIsBlack) {
  ResetEditorState();
  MakeSheet(0x123456);
  ReduceColours();
  std::vector<uint32_t> want(16, 0);
  want[0] = 0x103050;
  EXPECT_EQ(want, PalVector());
  EXPECT_EQ(std::vector<uint32_t>(65536, 0x103050), Picture());
}

TEST(ReduceColours, LowNibbleVariantsAreCountedAsOne) {
  ResetEditorState();
  // Sixteen colours of 5 pixels each and 0x123456 / 0x1A3B5C with 3 each: only counted together
  // (6) do they beat the sixteen others' least frequent, the last-seen 0xF0F000.
  std::vector<uint32_t> pixels;
  for (int k = 0; k < 16; k++)
    for (int r = 0; r < 5; r++) pixels.push_back(0x100000u * (uint32_t)k + 0xF000);
  for (int r = 0; r < 3; r++) {
    pixels.push_back(0x123456);
    pixels.push_back(0x1A3B5C);
  }
  SetPicture((int)pixels.size(), 1, pixels);
  ReduceColours();
  EXPECT_NE(-1, PalIndexOf(0x103050));
  EXPECT_EQ(-1, PalIndexOf(0xF0F000));
  EXPECT_EQ(0x103050u, ChrSheet[80]);
  EXPECT_EQ(0x103050u, ChrSheet[81]);
}

TEST(ReduceColours, ExactlySixteenKeepsEveryPixelInValueOrder) {
  ResetEditorState();
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 16 * 9; i++) pixels.push_back((uint32_t)(i * 7 % 16) * 0x010101 * 16 + 0x050505);
  SetPicture(16, 9, pixels);
  ReduceColours();
  for (int k = 0; k < 16; k++) EXPECT_EQ((uint32_t)(15 - k) * 0x101010, Pal[k]);
  for (int i = 0; i < 16 * 9; i++) EXPECT_EQ(pixels[i] & 0xF0F0F0, ChrSheet[i]);
}

TEST(ReduceColours, SeventeenDropsTheLastSeenOfTheFewest) {
  ResetEditorState();
  // Colours A..Q; B, E and M have 2 pixels each (the fewest), everything else 4. M's first pixel
  // comes last of the three, so M goes and its pixels take the nearest kept colour.
  std::vector<uint32_t> colours;
  for (int k = 0; k < 17; k++) colours.push_back(0x100000u * (uint32_t)(k % 16) + (k == 16 ? 0x80 : 0) + 0x2000);
  auto fewest = [](int k) { return k == 1 || k == 4 || k == 12; };
  std::vector<uint32_t> pixels;
  for (int round = 0; round < 4; round++)
    for (int k = 0; k < 17; k++)
      if (round < 2 || !fewest(k)) pixels.push_back(colours[k]);
  SetPicture((int)pixels.size(), 1, pixels);
  ReduceColours();
  EXPECT_EQ(-1, PalIndexOf(colours[12]));
  EXPECT_NE(-1, PalIndexOf(colours[1]));
  EXPECT_NE(-1, PalIndexOf(colours[4]));
  EXPECT_EQ(Pal[NearestPalIndex(colours[12])], ChrSheet[12]);
  for (uint32_t p : Picture()) EXPECT_NE(-1, PalIndexOf(p));
}

TEST(ReduceColours, FiveColoursWithBlack) {
  ResetEditorState();
  // 0x00000F masks to black: five masked colours in six values.
  const uint32_t five[6] = {0x000000, 0x20F010, 0xF0F0F0, 0x00000F, 0x405060, 0x0000F0};
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 42; i++) pixels.push_back(five[i % 6]);
  SetPicture(7, 6, pixels);
  ReduceColours();
  std::vector<uint32_t> want = {0xF0F0F0, 0x405060, 0x20F010, 0x0000F0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(want, PalVector());
  EXPECT_EQ(4, PalIndexOf(ChrSheet[0]));
  EXPECT_EQ(4, PalIndexOf(ChrSheet[3]));
}

TEST(ReduceColours, NearestPalIndexTakesTheFirstOfEqualDistances) {
  ResetEditorState();
  for (int k = 0; k < 16; k++) Pal[k] = 0;
  Pal[0] = 0xF0F0F0;
  Pal[1] = 0x707070;
  struct {
    uint32_t colour;
    int want;
  } cases[] = {{0x606060, 1}, {0xFF606060, 1}, {0x300000, 2}, {0xF0F0F0, 0}, {0xB0B0B0, 0}};
  for (auto c : cases) EXPECT_EQ(c.want, NearestPalIndex(c.colour)) << std::hex << c.colour;
}

TEST(ReduceColours, SamePictureReadAsTwentyFourAndEightBit) {
  // Thirty colours, so the remap runs: both depths must give the same Pal and pixels.
  std::vector<uint32_t> table(256, 0);
  for (int k = 0; k < 30; k++) table[k] = (uint32_t)(k * 0x0893A7 + 0x102030) & 0xFFFFFF;
  auto index = [](int x, int y) { return (uint32_t)((x * 5 + y * 3 + (x > y ? 7 : 0)) % 30); };
  std::vector<uint8_t> b8 = MakeBmp(8, 256, 256, index, table);
  std::vector<uint8_t> b24 = MakeBmp(24, 256, 256, [&](int x, int y) { return table[index(x, y)]; });

  ResetEditorState();
  ASSERT_EQ(1, LoadBitmapBytes(b24.data(), b24.size(), 1).result);
  std::vector<uint32_t> pal24 = PalVector(), pixels24 = Picture();
  ResetEditorState();
  ASSERT_EQ(1, LoadBitmapBytes(b8.data(), b8.size(), 1).result);
  EXPECT_EQ(pal24, PalVector());
  EXPECT_TRUE(pixels24 == Picture());
}

}  // namespace
