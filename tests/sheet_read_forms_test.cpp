// Bitmaps as other programs write them: the same picture behind every information header size,
// with short colour tables, as RLE8 and RLE4 codes and as ImageMagick writes it reads to the same
// sheet and palette as the plain 40-byte uncompressed file; broken run-length codes, compressions
// the reader does not decode and unknown headers are refused and leave the store as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The picture, as colour numbers 0 to colours - 1 at (x, y) with y from the top, scaled to any
// size: index-0 rows at the top (left to an early end-of-bitmap code), a band of single pixels
// (stored runs of every length and odd position), tiles of one colour (long runs), and index-0
// stretches inside rows (skipped with deltas).
int Picture(int x, int y, int width, int height, int colours) {
  int sx = x * 256 / width;
  int sy = y * 256 / height;
  if (sy < 40) return 0;
  if (sy >= 100 && sy < 110) return (x * 7 + y * 3) % colours;
  if (sx >= 60 && sx < 80) return 0;
  return (sx / 16 + 3 * (sy / 16) + (sx > 2 * sy ? 5 : 0)) % colours;
}

// ---- our own writer of the forms ---------------------------------------------------------------

enum { rgb = 0, rle8 = 1, rle4 = 2 };

struct Form {
  const char* name;
  int info;         // information header size: 12 (OS/2 core), 40, 52, 56, 108, 124
  int compression;  // rgb, or rle8 / rle4 to match the depth
  bool shortTable;  // only the used entries stored, biClrUsed says how many
  bool skips;       // RLE: index-0 stretches skipped with deltas, the blank top left to the end code
  bool padRuns;     // RLE: the padding of each stored row written as pixels, as ImageMagick does
};

// Colour numbers of a width x height picture of bits per pixel, rows bottom-up as stored.
struct Indexed {
  int bits, width, height;
  std::vector<int> index;  // file row r, column x at r * width + x
  std::vector<uint32_t> table;
  int At(int x, int r) const { return index[(size_t)r * width + x]; }
};

// The run-length codes of one picture: runs of one value (RLE8) or of two alternating nibbles
// (RLE4), stored runs with their padding byte, end of line after every row, end of bitmap.
Bytes RleCodes(const Indexed& p, const Form& f) {
  int bits = p.bits;
  int rowPixels = (int)(((size_t)p.width * bits + 31) / 32 * 32 / bits);
  int codedWidth = f.padRuns ? rowPixels : p.width;
  int rows = p.height;
  if (f.skips)
    while (rows > 0) {
      bool blank = true;
      for (int x = 0; x < p.width; x++) blank = blank && p.At(x, rows - 1) == 0;
      if (!blank) break;
      rows--;
    }
  Bytes out;
  for (int r = 0; r < rows; r++) {
    auto at = [&](int x) { return x < p.width ? p.At(x, r) : 0; };
    int x = 0;
    while (x < codedWidth) {
      if (f.skips && at(x) == 0 && x < p.width) {
        int n = 0;
        while (x + n < p.width && at(x + n) == 0 && n < 255) n++;
        if (n >= 4 && x + n < p.width) {
          out.insert(out.end(), {0, 2, (uint8_t)n, 0});
          x += n;
          continue;
        }
      }
      int period = bits == 8 ? 1 : 2;
      int n = 1;
      while (x + n < codedWidth && n < 255 && at(x + n) == at(x + n % period)) n++;
      if (n >= 3) {
        out.push_back((uint8_t)n);
        out.push_back((uint8_t)(bits == 8 ? at(x) : at(x) << 4 | at(x + 1)));
        x += n;
        continue;
      }
      n = std::min({codedWidth - x, 255, 3 + x % 5});
      if (n < 3) {
        for (int k = 0; k < n; k++) out.insert(out.end(), {1, (uint8_t)(bits == 8 ? at(x + k) : at(x + k) << 4)});
      } else {
        out.insert(out.end(), {0, (uint8_t)n});
        size_t bytes = bits == 8 ? n : (n + 1) / 2;
        for (size_t i = 0; i < bytes; i++)
          out.push_back((uint8_t)(bits == 8 ? at(x + i) : at(x + 2 * i) << 4 | (2 * (int)i + 1 < n ? at(x + 2 * i + 1) : 0)));
        if (bytes % 2) out.push_back(0);
      }
      x += n;
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

Bytes UncompressedRows(const Indexed& p) {
  size_t stride = ((size_t)p.width * p.bits + 31) / 32 * 4;
  Bytes out(stride * p.height, 0);
  for (int r = 0; r < p.height; r++)
    for (int x = 0; x < p.width; x++) {
      int v = p.At(x, r);
      uint8_t* row = &out[stride * r];
      if (p.bits == 24) {
        row[3 * x] = v & 0xFF;
        row[3 * x + 1] = (v >> 8) & 0xFF;
        row[3 * x + 2] = (v >> 16) & 0xFF;
      } else if (p.bits == 8) {
        row[x] = (uint8_t)v;
      } else {
        row[x / 2] |= (uint8_t)(v << (x % 2 ? 0 : 4));
      }
    }
  return out;
}

// The file: headers, colour table (all entries, or the used ones with biClrUsed), pixel data.
Bytes WriteForm(const Indexed& p, const Form& f, int usedEntries) {
  Bytes pixels = f.compression == rgb ? UncompressedRows(p) : RleCodes(p, f);
  int entryBytes = f.info == 12 ? 3 : 4;
  size_t entries = f.shortTable ? usedEntries : p.table.size();
  size_t off = 14 + f.info + entryBytes * entries;
  Bytes b(off + pixels.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 2, (uint32_t)b.size());
  PutLe32(b, 10, (uint32_t)off);
  PutLe32(b, 14, f.info);
  if (f.info == 12) {
    PutLe16(b, 18, p.width);
    PutLe16(b, 20, p.height);
    PutLe16(b, 22, 1);
    PutLe16(b, 24, p.bits);
  } else {
    PutLe32(b, 18, p.width);
    PutLe32(b, 22, p.height);
    PutLe16(b, 26, 1);
    PutLe16(b, 28, p.bits);
    PutLe32(b, 30, f.compression);
    PutLe32(b, 34, (uint32_t)pixels.size());
    PutLe32(b, 38, 2835);
    PutLe32(b, 42, 2835);
    PutLe32(b, 46, f.shortTable ? usedEntries : 0);
    if (f.info >= 52) {  // the colour masks of the longer headers, and sRGB behind them
      PutLe32(b, 54, 0xFF0000);
      PutLe32(b, 58, 0x00FF00);
      PutLe32(b, 62, 0x0000FF);
    }
    if (f.info >= 108) PutLe32(b, 70, 0x73524742);
  }
  for (size_t k = 0; k < entries; k++) {
    uint8_t* e = &b[14 + f.info + entryBytes * k];
    e[0] = p.table[k] & 0xFF;
    e[1] = (p.table[k] >> 8) & 0xFF;
    e[2] = (p.table[k] >> 16) & 0xFF;
  }
  std::copy(pixels.begin(), pixels.end(), b.begin() + off);
  return b;
}

// The picture at one depth and size, with colours colour numbers. 8 bits: entry 16m + n has
// colour n with m in its low bits, and the tiles use different m (so reduction has work to do);
// 4 bits: the table is the colours, missing entries black; 24 bits: the colours themselves.
Indexed MakePicture(int bits, int width, int height, int colours) {
  Indexed p{bits, width, height, {}, {}};
  p.index.resize((size_t)width * height);
  for (int r = 0; r < height; r++)
    for (int x = 0; x < width; x++) {
      int n = Picture(x, height - 1 - r, width, height, colours);
      int v = bits == 24 ? (int)someColours[n] : bits == 8 && colours == 16 && n ? n + 16 * (x * 16 / width) : n;
      p.index[(size_t)r * width + x] = v;
    }
  if (bits == 8) {
    p.table.resize(256, 0);
    for (int k = 0; k < 256; k++) p.table[k] = someColours[k % 16] ^ (uint32_t)(k / 16);
    if (colours < 16)
      for (int k = colours; k < 256; k++) p.table[k] = 0;
  } else if (bits == 4) {
    p.table.assign(16, 0);
    for (int k = 0; k < colours; k++) p.table[k] = someColours[k];
  }
  return p;
}

const Form plain{"Plain", 40, rgb, false, false, false};

struct Read {
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> pal;
  int width, height;
  int form;  // sheetReadForm after the read
};

// Reads a file as a sheet (sheetRead 1) or a tool strip picture (0) from the program-load state.
Read ReadBack(const Bytes& b, int sheetRead) {
  ResetEditorState();
  Read r{{}, {}, 0, 0, readFormNone};
  EXPECT_EQ(1, Shown(LoadBitmapBytes(b.data(), b.size(), sheetRead)));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  r.form = sheetReadForm;
  if (!chrSheetBlock) return r;
  r.width = sheetWidth;
  r.height = sheetHeight;
  r.pixels.assign(ChrSheet, ChrSheet + sheetWidth * sheetHeight);
  r.pal.assign(Pal, Pal + 16);
  return r;
}

void ExpectSameRead(const Read& want, const Read& got) {
  EXPECT_EQ(want.width, got.width);
  EXPECT_EQ(want.height, got.height);
  ASSERT_EQ(want.pixels.size(), got.pixels.size());
  int wrong = 0;
  for (size_t i = 0; i < want.pixels.size(); i++) wrong += want.pixels[i] != got.pixels[i];
  EXPECT_EQ(0, wrong) << "pixels differ from the plain file";
  EXPECT_EQ(want.pal, got.pal);
}

struct FormCase {
  int bits, width, height, colours;
  Form form;
};
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.form.name << " " << c.bits << "-bit " << c.width << "x" << c.height;
}

class BitmapForms : public testing::TestWithParam<FormCase> {};

TEST_P(BitmapForms, ReadLikeThePlainFile) {
  const FormCase& c = GetParam();
  Indexed p = MakePicture(c.bits, c.width, c.height, c.colours);
  int sheetRead = c.width == 256 && c.height == 256;
  Bytes plainFile = WriteForm(p, plain, c.colours);
  Bytes formFile = WriteForm(p, c.form, c.colours);
  if (c.form.compression != rgb && sheetRead) {
    EXPECT_LT(formFile.size(), plainFile.size());  // the codes really are run-length codes
  }
  Read want = ReadBack(plainFile, sheetRead);
  Read got = ReadBack(formFile, sheetRead);
  ExpectSameRead(want, got);
  // Only a plain 4-bit file is one the 16-colour writer gives back; every other form would be
  // rewritten (reduced, or behind another header, or without its codes).
  EXPECT_EQ(want.form, c.bits == 4 ? readFormBitmap16 : readFormOther);
  EXPECT_EQ(got.form, c.bits == 4 && c.form.info == 40 && c.form.compression == rgb ? readFormBitmap16 : readFormOther);
  if (c.bits == 4) {
    // The picture really is the one drawn: the 4-bit pixels are the table's colours.
    EXPECT_EQ(p.table[p.At(0, 0)], want.pixels[0]);
    if (c.colours < 16) {
      EXPECT_EQ(0x000000u, want.pal[c.colours]);
    }
  }
}

std::vector<FormCase> AllForms() {
  std::vector<FormCase> cases;
  const int headers[] = {12, 40, 52, 56, 108, 124};
  const char* headerNames[] = {"Core12", "Info40", "V2Info52", "V3Info56", "V4Info108", "V5Info124"};
  for (int bits : {24, 8, 4})
    for (int h = 0; h < 6; h++) cases.push_back({bits, 256, 256, 16, {headerNames[h], headers[h], rgb, false, false, false}});
  for (int bits : {8, 4}) {
    int comp = bits == 8 ? rle8 : rle4;
    cases.push_back({bits, 256, 256, 5, {"ShortTable40", 40, rgb, true, false, false}});
    cases.push_back({bits, 256, 256, 5, {"ShortTable124", 124, rgb, true, false, false}});
    cases.push_back({bits, 256, 256, 16, {"Rle40", 40, comp, false, false, false}});
    cases.push_back({bits, 256, 256, 16, {"Rle124", 124, comp, false, false, false}});
    cases.push_back({bits, 256, 256, 16, {"RleDeltasAndEarlyEnd", 40, comp, false, true, false}});
    cases.push_back({bits, 256, 256, 3, {"RleShortTable108", 108, comp, true, true, false}});
    // Tool strip pictures of odd widths: stored rows padded, the codes with and without padding.
    cases.push_back({bits, 13, 7, 16, {"ToolRle", 40, comp, false, false, false}});
    cases.push_back({bits, 319, 31, 16, {"ToolRleDeltas", 124, comp, false, true, false}});
    cases.push_back({bits, 13, 7, 16, {"ToolRlePaddedRuns", 40, comp, false, false, true}});
    cases.push_back({bits, 37, 9, 16, {"ToolRlePaddedRunsDeltas", 124, comp, false, true, true}});
    cases.push_back({bits, 13, 7, 16, {"ToolCore12", 12, rgb, false, false, false}});
  }
  cases.push_back({24, 319, 31, 16, {"ToolV5Info124", 124, rgb, false, false, false}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BitmapRead, BitmapForms, testing::ValuesIn(AllForms()),
                         [](const testing::TestParamInfo<FormCase>& info) {
                           const FormCase& c = info.param;
                           return std::string(c.form.name) + "_" + std::to_string(c.bits) + "bit_" +
                                  std::to_string(c.width) + "x" + std::to_string(c.height);
                         });

// Codes that skip pixels leave them at colour-table entry 0, whatever the table's colours are.
TEST(BitmapRead, PixelsTheCodesLeaveOutAreEntryZero) {
  Indexed p = MakePicture(4, 16, 4, 16);
  p.table[0] = 0x123456;
  Form f{"Rle", 40, rle4, false, false, false};
  Bytes b = WriteForm(p, f, 16);
  size_t off = GetLe32(b, 10);
  b.resize(off);
  // Row 0: a delta of 5 then a run of 3 of entries 7, 8, 7; then straight to the end of bitmap.
  b.insert(b.end(), {0, 2, 5, 0, 3, 0x78, 0, 1});
  PutLe32(b, 2, (uint32_t)b.size());
  Read r = ReadBack(b, 0);
  ASSERT_EQ(64u, r.pixels.size());
  for (int i = 0; i < 64; i++) {
    uint32_t want = i == 5 || i == 7 ? someColours[7] : i == 6 ? someColours[8] : 0x123456;
    EXPECT_EQ(want, r.pixels[i]) << "pixel " << i;
  }
  EXPECT_EQ(0x123456u, r.pal[0]);
}

// A 24-bit file has no colour table for its header size to place: a size field of 0 or 16 to 39
// (which no program writes), or far larger than the file, reads the fields of a 40-byte header.
TEST(BitmapRead, TwentyFourBitReadsWhateverItsHeaderSizeSays) {
  for (uint32_t info : {0u, 16u, 39u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(info);
    for (auto size : {std::make_pair(256, 256), std::make_pair(319, 31)}) {
      Indexed p = MakePicture(24, size.first, size.second, 16);
      int sheetRead = size.first == 256;
      Bytes b = WriteForm(p, plain, 16);
      Read want = ReadBack(b, sheetRead);
      ExpectSameRead(want, ReadBack(WithField(b, 14, info), sheetRead));
    }
  }
}

// ---- ImageMagick's files -----------------------------------------------------------------------

bool HaveConvert() { return system("command -v convert >/dev/null 2>&1") == 0; }

struct MagickCase {
  const char* name;
  int bits, width, height;
  const char* arguments;  // between the input and the output name
  const char* format;     // prefix of the output name
  uint32_t info;          // the information header size and compression ImageMagick writes
  uint32_t compression;
};
void PrintTo(const MagickCase& c, std::ostream* os) { *os << c.name; }

class BitmapFromImageMagick : public testing::TestWithParam<MagickCase> {};

// Our plain file through `convert`: its output reads to the same sheet and palette.
TEST_P(BitmapFromImageMagick, ReadsLikeThePlainFile) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const MagickCase& c = GetParam();
  Indexed p = MakePicture(c.bits, c.width, c.height, 16);
  Bytes plainFile = WriteForm(p, plain, 16);
  std::string dir = TempDir();
  WriteBytes(dir + "/plain.bmp", plainFile);
  std::string command = "convert '" + dir + "/plain.bmp' " + c.arguments + " '" + c.format + dir + "/out.bmp'";
  ASSERT_EQ(0, system(command.c_str())) << command;
  Bytes out = ReadBytes(dir + "/out.bmp");
  ASSERT_GE(out.size(), 54u);
  EXPECT_EQ(c.info, GetLe32(out, 14));
  EXPECT_EQ((uint32_t)c.bits, (uint32_t)(out[28] | out[29] << 8));
  EXPECT_EQ(c.compression, GetLe32(out, 30));
  int sheetRead = c.width == 256 && c.height == 256;
  ExpectSameRead(ReadBack(plainFile, sheetRead), ReadBack(out, sheetRead));
}

INSTANTIATE_TEST_SUITE_P(
    BitmapRead, BitmapFromImageMagick,
    testing::Values(MagickCase{"Sheet8Default", 8, 256, 256, "", "", 124, 1},
                    MagickCase{"Sheet8CompressNone", 8, 256, 256, "-compress none", "", 124, 0},
                    MagickCase{"Sheet8Bmp3", 8, 256, 256, "", "BMP3:", 40, 1},
                    MagickCase{"Sheet4Default", 4, 256, 256, "", "", 124, 0},
                    MagickCase{"Sheet4CompressNone", 4, 256, 256, "-compress none", "", 124, 0},
                    MagickCase{"Sheet4Bmp3", 4, 256, 256, "", "BMP3:", 40, 0},
                    MagickCase{"Tool8Default", 8, 13, 7, "", "", 124, 1},
                    MagickCase{"Tool8Bmp3", 8, 319, 31, "", "BMP3:", 40, 1},
                    MagickCase{"Sheet24Default", 24, 256, 256, "", "", 124, 0},
                    MagickCase{"Sheet24Bmp3", 24, 256, 256, "", "BMP3:", 40, 0}),
    [](const testing::TestParamInfo<MagickCase>& info) { return std::string(info.param.name); });

// ---- refused files -----------------------------------------------------------------------------

const char* rowsCut = "ファイルが壊れています。画素データが途中で切れています。";
const char* rleOutside = "ファイルが壊れています。ランレングス圧縮の画素が行または画像の外にはみ出しています。";
const char* headerCut = "ファイルが壊れています。ヘッダが途中で切れています。";
const char* tableCut = "ファイルが壊れています。カラーテーブルが途中で切れています。";
const char* headerKind = "この形式のヘッダのビットマップは利用できません。";
const char* bitFields = "ビットフィールド形式のビットマップは利用できません。";
const char* jpegInside = "JPEGを格納したビットマップは利用できません。";
const char* pngInside = "PNGを格納したビットマップは利用できません。";
const char* otherCompression = "この圧縮形式のビットマップは利用できません。";
const char* rleDepth = "ファイルが壊れています。圧縮形式とビット数が合っていません。";
const char* sizeMessage = "画像サイズは256*256しか利用できません。";
const char* topDownMessage = "上下が逆に格納された画像は利用できません。";
const char* depthMessage = "24bitカラーではありません。";

// A file of the form whose pixel data is replaced by these codes (or bytes).
Bytes WithCodes(int bits, int width, int height, const Form& f, const Bytes& codes) {
  Bytes b = WriteForm(MakePicture(bits, width, height, 16), f, 16);
  b.resize(GetLe32(b, 10));
  b.insert(b.end(), codes.begin(), codes.end());
  PutLe32(b, 2, (uint32_t)b.size());
  return b;
}
const Form rle8At40{"Rle8", 40, rle8, false, false, false};
const Form rle4At124{"Rle4", 124, rle4, false, false, false};

// Codes of n pairs of (count, value) followed by tail.
Bytes Repeat(int pairs, std::initializer_list<uint8_t> pair, std::initializer_list<uint8_t> tail) {
  Bytes b;
  for (int i = 0; i < pairs; i++) b.insert(b.end(), pair);
  b.insert(b.end(), tail);
  return b;
}
Bytes Stored(int count, std::initializer_list<uint8_t> tail) {  // RLE8 stored run of count bytes
  Bytes b(2 + count + count % 2 + tail.size(), 9);
  b[0] = 0;
  b[1] = (uint8_t)count;
  std::copy(tail.begin(), tail.end(), b.end() - (std::ptrdiff_t)tail.size());
  return b;
}
Bytes WholeRle(int bits, int width, int height) {
  Indexed p = MakePicture(bits, width, height, 16);
  return RleCodes(p, bits == 8 ? rle8At40 : rle4At124);
}
Bytes WithoutLast(Bytes b, size_t n) {
  b.resize(b.size() - n);
  return b;
}

class BitmapFormsRefused : public testing::TestWithParam<RefusedCase> {};

// A refusal shows its message once and leaves the sheet block, its pixels and size, the palette,
// the current colour and index as they were: a small picture read before.
TEST_P(BitmapFormsRefused, LeavesTheStoreAsItWas) {
  ResetEditorState();
  Bytes prior = WriteForm(MakePicture(24, 5, 3, 16), plain, 16);
  ASSERT_EQ(1, Shown(LoadBitmapBytes(prior.data(), prior.size(), 0)));
  curColour = 0x123456;
  curIndex = 7;
  HeadlessClearMessageBoxes();
  uint8_t* block = chrSheetBlock;
  std::vector<uint32_t> pixels(ChrSheet, ChrSheet + 15);
  std::vector<uint32_t> pal(Pal, Pal + 16);

  Bytes b = GetParam().file();
  EXPECT_EQ(0, Shown(LoadBitmapBytes(b.data(), b.size(), GetParam().sheetRead)));
  ASSERT_EQ(1u, HeadlessMessageBoxes().size());
  EXPECT_EQ(GetParam().message, HeadlessMessageBoxes()[0].text);
  EXPECT_EQ("エラー", HeadlessMessageBoxes()[0].title);
  EXPECT_EQ(block, chrSheetBlock);
  EXPECT_EQ(pixels, std::vector<uint32_t>(ChrSheet, ChrSheet + 15));
  EXPECT_EQ(pal, std::vector<uint32_t>(Pal, Pal + 16));
  EXPECT_EQ(0x123456u, curColour);
  EXPECT_EQ(7, curIndex);
  // Only the size refusal of a sheet read changes the size, to 256 x 256.
  bool sizeRefusal = GetParam().message == std::string(sizeMessage);
  EXPECT_EQ(sizeRefusal ? 256 : 5, sheetWidth);
  EXPECT_EQ(sizeRefusal ? 256 : 3, sheetHeight);
}

INSTANTIATE_TEST_SUITE_P(
    BitmapRead, BitmapFormsRefused,
    testing::Values(
        // Broken run-length codes: a run, stored pixels, a delta or an end of line that goes past
        // its padded row or the picture, each refused as such; codes that end early as truncated.
        RefusedCase{"RunPastTheRow", [] { return WithCodes(8, 256, 256, rle8At40, {255, 1, 2, 1, 0, 1}); }, 1, rleOutside},
        RefusedCase{"RunPastThePaddedRow", [] { return WithCodes(8, 13, 7, rle8At40, {10, 1, 7, 2, 0, 1}); }, 0, rleOutside},
        RefusedCase{"Rle4RunPastTheRow", [] { return WithCodes(4, 256, 256, rle4At124, {200, 0x12, 57, 0x34, 0, 1}); }, 1,
                    rleOutside},
        RefusedCase{"StoredPastTheRow", [] { return WithCodes(8, 256, 256, rle8At40, Stored(255, {0, 3, 1, 2, 3, 0, 0, 1})); },
                    1, rleOutside},
        RefusedCase{"DeltaPastTheRow", [] { return WithCodes(8, 256, 256, rle8At40, {0, 2, 200, 0, 0, 2, 57, 0, 0, 1}); }, 1,
                    rleOutside},
        RefusedCase{"DeltaPastThePicture", [] { return WithCodes(8, 256, 256, rle8At40, {0, 2, 0, 255, 0, 2, 0, 1, 0, 1}); },
                    1, rleOutside},
        RefusedCase{"DeltaPastTheToolPicture", [] { return WithCodes(4, 13, 7, rle4At124, {0, 2, 1, 7, 0, 1}); }, 0, rleOutside},
        RefusedCase{"DeltaCutShort", [] { return WithCodes(8, 256, 256, rle8At40, {4, 1, 0, 2, 5}); }, 1, rowsCut},
        RefusedCase{"EndsOfLinePastThePicture", [] { return WithCodes(8, 256, 256, rle8At40, Repeat(257, {0, 0}, {0, 1})); },
                    1, rleOutside},
        RefusedCase{"RunAfterTheLastRow", [] { return WithCodes(4, 13, 7, rle4At124, Repeat(7, {0, 0}, {1, 0x11, 0, 1})); },
                    0, rleOutside},
        RefusedCase{"NoEndOfBitmap", [] { return WithCodes(8, 256, 256, rle8At40, WithoutLast(WholeRle(8, 256, 256), 2)); }, 1,
                    rowsCut},
        RefusedCase{"Rle4NoEndOfBitmap", [] { return WithCodes(4, 319, 31, rle4At124, WithoutLast(WholeRle(4, 319, 31), 2)); },
                    0, rowsCut},
        RefusedCase{"EndCodeCutInHalf", [] { return WithCodes(8, 256, 256, rle8At40, WithoutLast(WholeRle(8, 256, 256), 1)); },
                    1, rowsCut},
        RefusedCase{"NoCodesAtAll", [] { return WithCodes(8, 256, 256, rle8At40, {}); }, 1, rowsCut},
        RefusedCase{"StoredPixelsCutShort", [] { return WithCodes(4, 13, 7, rle4At124, {0, 9, 0x12, 0x34}); }, 0, rowsCut},
        RefusedCase{"StoredPaddingMissing", [] { return WithCodes(8, 13, 7, rle8At40, {0, 3, 1, 2, 3}); }, 0, rowsCut},
        // Compressions the reader does not decode, each by its name, and RLE at the wrong depth.
        RefusedCase{"BitFields", [] { return WithField(WriteForm(MakePicture(24, 256, 256, 16), plain, 16), 30, 3); }, 1,
                    bitFields},
        RefusedCase{"Jpeg", [] { return WithField(WithCodes(8, 256, 256, rle8At40, {0xFF, 0xD8, 0xFF}), 30, 4); }, 1,
                    jpegInside},
        RefusedCase{"Png", [] { return WithField(WithCodes(8, 256, 256, rle8At40, {0x89, 'P', 'N', 'G'}), 30, 5); }, 1,
                    pngInside},
        RefusedCase{"CompressionSix", [] { return WithField(WithCodes(8, 256, 256, rle8At40, {0, 1}), 30, 6); }, 1,
                    otherCompression},
        RefusedCase{"CompressionHuge", [] { return WithField(WithCodes(8, 256, 256, rle8At40, {0, 1}), 30, 0xFFFFFFFF); }, 1,
                    otherCompression},
        RefusedCase{"Rle8At4Bits", [] { return WithField(WithCodes(4, 256, 256, rle4At124, {0, 1}), 30, 1); }, 1, rleDepth},
        RefusedCase{"Rle4At8Bits", [] { return WithField(WithCodes(8, 256, 256, rle8At40, {0, 1}), 30, 2); }, 1, rleDepth},
        RefusedCase{"Rle8At24Bits", [] { return WithField(WriteForm(MakePicture(24, 256, 256, 16), plain, 16), 30, 1); }, 1,
                    rleDepth},
        RefusedCase{"Rle8At1Bit", [] { return WithField(WithField(WithCodes(8, 256, 256, rle8At40, {0, 1}), 28, 1), 30, 1); },
                    1, depthMessage},
        // Headers: sizes no program writes, headers and tables cut short, top-down behind v5.
        RefusedCase{"HeaderSizeZero", [] { return WithField(WriteForm(MakePicture(8, 256, 256, 16), plain, 16), 14, 0); }, 1,
                    headerKind},
        RefusedCase{"HeaderSize16", [] { return WithField(WriteForm(MakePicture(4, 256, 256, 16), plain, 16), 14, 16); }, 1,
                    headerKind},
        RefusedCase{"HeaderSize39", [] { return WithField(WriteForm(MakePicture(8, 256, 256, 16), plain, 16), 14, 39); }, 1,
                    headerKind},
        // The bit count is looked at before the compression and the header size.
        RefusedCase{"SixteenBitBitFields",
                    [] { return WithField(WithField(WriteForm(MakePicture(24, 256, 256, 16), plain, 16), 30, 3), 28, 16); },
                    1, depthMessage},
        RefusedCase{"ThirtyTwoBitBitFieldsV5",
                    [] {
                      Bytes b = WriteForm(MakePicture(24, 256, 256, 16), {"V5", 124, rgb, false, false, false}, 16);
                      return WithField(WithField(b, 30, 3), 28, 32);
                    },
                    1, depthMessage},
        RefusedCase{"ThirtyTwoBitHeaderSizeZero", [] { return WithField(WithField(WriteForm(MakePicture(24, 256, 256, 16), plain, 16), 14, 0), 28, 32); },
                    1, depthMessage},
        RefusedCase{"HeaderSizeHuge", [] { return WithField(WriteForm(MakePicture(8, 256, 256, 16), plain, 16), 14, 0xFFFFFFF0u); },
                    1, headerCut},
        RefusedCase{"V5HeaderCut", [] {
                      Bytes b = WriteForm(MakePicture(8, 256, 256, 16), rle8At40, 16);
                      return WithField(Bytes(b.begin(), b.begin() + 137), 14, 124);
                    },
                    1, headerCut},
        RefusedCase{"CoreHeaderCut", [] {
                      Bytes b = WriteForm(MakePicture(4, 13, 7, 16), {"Core", 12, rgb, false, false, false}, 16);
                      return Bytes(b.begin(), b.begin() + 25);
                    },
                    0, headerCut},
        RefusedCase{"CoreTableCut", [] {
                      Bytes b = WriteForm(MakePicture(8, 256, 256, 16), {"Core", 12, rgb, false, false, false}, 16);
                      return Bytes(b.begin(), b.begin() + 26 + 3 * 256 - 1);
                    },
                    1, tableCut},
        RefusedCase{"ShortTableCut", [] {
                      Bytes b = WriteForm(MakePicture(4, 256, 256, 5), {"Short", 124, rle4, true, false, false}, 5);
                      return Bytes(b.begin(), b.begin() + 138 + 4 * 5 - 1);
                    },
                    1, tableCut},
        RefusedCase{"TopDownV5Sheet", [] {
                      Bytes b = WriteForm(MakePicture(24, 256, 256, 16), {"V5", 124, rgb, false, false, false}, 16);
                      return WithField(b, 22, (uint32_t)-256);
                    },
                    1, sizeMessage, 256},
        RefusedCase{"TopDownV5ToolStrip", [] {
                      Bytes b = WriteForm(MakePicture(8, 13, 7, 16), {"V5", 124, rgb, false, false, false}, 16);
                      return WithField(b, 22, (uint32_t)-7);
                    },
                    0, topDownMessage}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
