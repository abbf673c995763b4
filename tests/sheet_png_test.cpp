// PNG sheets: every colour type and bit depth reads to the same sheet and palette as the bitmap
// of the same picture, every refused file (not a PNG, damaged, cut short, another size) leaves the
// store as it was with a message naming the reason, and the writer's 4-bit indexed PNG carries the
// palette and the 16-colour bitmap's indices and reads back identical.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/png_bomb.h"

#ifdef DOTTARIO_TEST_SEAMS
extern long long pngBoundInflated;  // bytes the PNG reader's own check of the image data inflated
#endif

namespace {

typedef std::vector<uint8_t> Bytes;

// A colour's three 4-bit levels (the high nibbles) each as the byte level x 17.
uint32_t Times17(uint32_t c) {
  return ((c >> 20 & 0xF) * 17) << 16 | ((c >> 12 & 0xF) * 17) << 8 | (c >> 4 & 0xF) * 17;
}

// A picture of many colours, so that the reduction has work to do: 8 bits per channel.
uint32_t Channel(int x, int y, int c) {
  uint32_t base = someColours[ColourNumber(x, y)] >> (16 - 8 * c) & 0xFF;
  return (base + (uint32_t)((x % 3) * 5 + c)) & 0xFF;
}

std::vector<uint32_t> Colours(int n) { return std::vector<uint32_t>(someColours, someColours + n); }
std::vector<uint32_t> Padded(std::vector<uint32_t> t, size_t n) {
  t.resize(n, 0);  // missing entries are black
  return t;
}
std::vector<uint32_t> Table256() {
  std::vector<uint32_t> t(256);
  for (int k = 0; k < 256; k++) t[k] = someColours[k % 16] ^ (uint32_t)(k / 16 * 0x010101);
  return t;
}

// A sample of `depth` bits from an 8-bit value, with low bits of its own at 16 bits that the
// reader must drop.
uint32_t AtDepth(uint32_t v8, int depth) {
  if (depth == 16) return v8 << 8 | ((v8 * 7 + 3) & 0xFF);
  return v8 >> (8 - depth);
}
// What libpng makes of a grey sample of 1, 2 or 4 bits: the bits repeated to fill eight.
uint32_t Grey8(uint32_t v8, int depth) {
  if (depth >= 8) return v8;
  uint32_t s = v8 >> (8 - depth), out = 0;
  for (int b = 0; b < 8; b += depth) out = out << depth | s;
  return out;
}
uint32_t GreyOf(int x, int y) { return (uint32_t)(ColourNumber(x, y) * 16 + x % 7); }

// ---- the same picture as PNG and as bitmap -----------------------------------------------------

struct Pair {
  const char* name;
  Bytes png, bmp;
};

std::vector<Pair> Pairs() {
  std::vector<Pair> pairs;
  // Indexed of 1, 2 and 4 bits: a 4-bit bitmap with the same palette, padded with black.
  for (int depth : {1, 2, 4}) {
    int n = 1 << depth;
    auto index = [n](int x, int y) { return (uint32_t)(ColourNumber(x, y) % n); };
    for (bool interlaced : {false, true})
      pairs.push_back({interlaced ? "indexed, interlaced" : "indexed",
                       MakePng(3, depth, 256, 256, [&](int x, int y, int) { return index(x, y); }, Colours(n), interlaced),
                       MakeBmp(4, 256, 256, index, Padded(Colours(n), 16))});
  }
  // A short palette: indices behind it are black, and so are the missing entries.
  pairs.push_back({"indexed 4-bit, 5 entries",
                   MakePng(3, 4, 256, 256, [](int x, int y, int) { return (uint32_t)ColourNumber(x, y); }, Colours(5)),
                   MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)ColourNumber(x, y); }, Padded(Colours(5), 16))});
  // Transparency of palette entries is not used.
  pairs.push_back({"indexed 4-bit with tRNS",
                   MakePng(3, 4, 256, 256, [](int x, int y, int) { return (uint32_t)ColourNumber(x, y); }, Colours(16),
                           false, {0, 128, 255}),
                   MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)ColourNumber(x, y); }, Colours(16))});
  // Indexed of 8 bits: an 8-bit bitmap, reduced.
  auto index8 = [](int x, int y) { return (uint32_t)(ColourNumber(x, y) + 16 * (x % 16)); };
  for (bool interlaced : {false, true})
    pairs.push_back({interlaced ? "indexed 8-bit, interlaced" : "indexed 8-bit", MakePng(3, 8, 256, 256, [&](int x, int y, int) { return index8(x, y); }, Table256(), interlaced),
                     MakeBmp(8, 256, 256, index8, Table256())});
  pairs.push_back({"indexed 8-bit, 40 entries",
                   MakePng(3, 8, 256, 256, [&](int x, int y, int) { return index8(x, y); }, Padded(Table256(), 40)),
                   MakeBmp(8, 256, 256, index8, Padded(Padded(Table256(), 40), 256))});
  // Greyscale of every depth, with and without alpha: a 24-bit bitmap of the grey.
  for (int depth : {1, 2, 4, 8, 16}) {
    auto grey = [depth](int x, int y) {
      uint32_t g = Grey8(depth == 16 ? GreyOf(x, y) : AtDepth(GreyOf(x, y), depth) << (8 - depth), depth);
      return g << 16 | g << 8 | g;
    };
    Bytes bmp = MakeBmp(24, 256, 256, grey);
    auto sample = [depth](int x, int y, int c) { return c == 0 ? AtDepth(GreyOf(x, y), depth) : AtDepth((uint32_t)x, depth); };
    pairs.push_back({"greyscale", MakePng(0, depth, 256, 256, sample), bmp});
    pairs.push_back({"greyscale, interlaced", MakePng(0, depth, 256, 256, sample, {}, true), bmp});
    pairs.push_back({"greyscale with tRNS", MakePng(0, depth, 256, 256, sample, {}, false, {0}), bmp});
    if (depth >= 8) {
      pairs.push_back({"greyscale with alpha", MakePng(4, depth, 256, 256, sample), bmp});
      pairs.push_back({"greyscale with alpha, interlaced", MakePng(4, depth, 256, 256, sample, {}, true), bmp});
    }
  }
  // Truecolour of 8 and 16 bits, with and without alpha: a 24-bit bitmap of the RGB.
  Bytes bmp24 = MakeBmp(24, 256, 256, [](int x, int y) { return Channel(x, y, 0) << 16 | Channel(x, y, 1) << 8 | Channel(x, y, 2); });
  for (int depth : {8, 16}) {
    auto sample = [depth](int x, int y, int c) { return AtDepth(c < 3 ? Channel(x, y, c) : (uint32_t)(y ^ x), depth); };
    pairs.push_back({"truecolour", MakePng(2, depth, 256, 256, sample), bmp24});
    pairs.push_back({"truecolour, interlaced", MakePng(2, depth, 256, 256, sample, {}, true), bmp24});
    pairs.push_back({"truecolour with tRNS", MakePng(2, depth, 256, 256, sample, {}, false, {1, 2, 3}), bmp24});
    pairs.push_back({"truecolour with alpha", MakePng(6, depth, 256, 256, sample), bmp24});
    pairs.push_back({"truecolour with alpha, interlaced", MakePng(6, depth, 256, 256, sample, {}, true), bmp24});
  }
  return pairs;
}

struct Store {
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> pal;
};

Store Read(const Bytes& b, bool png) {
  MakeSheet(0x123456);
  Report r = png ? LoadPngBytes(b.data(), b.size()) : LoadBitmapBytes(b.data(), b.size(), 1);
  EXPECT_EQ(r.result, 1) << ReportEnglish(r);
  EXPECT_EQ(sheetWidth, 256);
  EXPECT_EQ(sheetHeight, 256);
  Store s;
  s.pixels.assign(ChrSheet, ChrSheet + 65536);
  s.pal.assign(Pal, Pal + 16);
  return s;
}

// Which pixels differ, for a readable failure.
std::string FirstDifference(const Store& a, const Store& b) {
  for (int i = 0; i < 65536; i++)
    if (a.pixels[i] != b.pixels[i]) {
      char text[96];
      snprintf(text, sizeof text, "pixel (%d, %d): %06X against %06X", i % 256, 255 - i / 256, a.pixels[i],
               b.pixels[i]);
      return text;
    }
  return "";
}

}  // namespace

TEST(SheetPng, EveryColourTypeAndDepthReadsAsTheBitmapOfTheSamePicture) {
  ResetEditorState();
  for (const Pair& p : Pairs()) {
    SCOPED_TRACE(std::string(p.name) + ", colour type " + std::to_string(p.png[25]) + ", depth " +
                 std::to_string(p.png[24]));
    ASSERT_EQ(p.png[28] != 0, strstr(p.name, "interlaced") != nullptr);  // the file is what it says
    Store fromBmp = Read(p.bmp, false);
    Store fromPng = Read(p.png, true);
    EXPECT_EQ(fromPng.pal, fromBmp.pal);
    EXPECT_EQ(FirstDifference(fromPng, fromBmp), "");
  }
  ResetEditorState();
}

TEST(SheetPng, APaletteOfUpToFourBitsIsKeptExactlyAndFills) {
  ResetEditorState();
  Bytes png = MakePng(3, 4, 256, 256, [](int x, int y, int) { return (uint32_t)ColourNumber(x, y); }, Colours(16));
  ASSERT_EQ(1, LoadPngBytes(png.data(), png.size()).result);
  for (int k = 0; k < 16; k++) EXPECT_EQ(Pal[k], someColours[k]) << k;
  for (int y : {0, 17, 100, 255})
    for (int x : {0, 3, 130, 255}) EXPECT_EQ(SheetPixel(x, y), someColours[ColourNumber(x, y)]) << x << "," << y;
  ResetEditorState();
}

// ---- refusals ----------------------------------------------------------------------------------

namespace {

// Big-endian fields, as PNG chunks hold them.
uint32_t Get32(const Bytes& b, size_t at) {
  return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = (uint8_t)(v >> (24 - 8 * k));
}
// The CRC of the chunk at `at` computed again, so that a changed field is seen as the field.
void FixCrc(Bytes& b, size_t at) {
  uint32_t length = Get32(b, at);
  uint32_t crc = (uint32_t)crc32(0, b.data() + at + 4, length + 4);
  Put32(b, at + 8 + length, crc);
}
// The position of the first chunk of this type.
size_t ChunkAt(const Bytes& b, const char* type) {
  for (size_t at = 8; at + 8 <= b.size(); at += 12 + Get32(b, at))
    if (memcmp(&b[at + 4], type, 4) == 0) return at;
  ADD_FAILURE() << "no " << type;
  return 0;
}

Bytes GoodPng() {
  return MakePng(2, 8, 256, 256, [](int x, int y, int c) { return Channel(x, y, c); });
}
// IHDR of a good file with one field changed (offset inside the chunk data) and its CRC right.
Bytes WithHeader(size_t field, uint32_t v, int bytes = 4) {
  Bytes b = GoodPng();
  if (bytes == 4)
    Put32(b, 16 + field, v);
  else
    b[16 + field] = (uint8_t)v;
  FixCrc(b, 8);
  return b;
}
Bytes Flipped(Bytes b, size_t at) {
  b[at] ^= 0x40;
  return b;
}
Bytes WithIdat(const Bytes& data, uint8_t type = 3, uint8_t depth = 4) {
  // A file of one IDAT with this content and a palette image header.
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&b](const char* type, const Bytes& body) {
    size_t at = b.size();
    b.resize(at + 12 + body.size());
    Put32(b, at, (uint32_t)body.size());
    memcpy(&b[at + 4], type, 4);
    if (!body.empty()) memcpy(&b[at + 8], body.data(), body.size());
    FixCrc(b, at);
  };
  chunk("IHDR", Bytes{0, 0, 1, 0, 0, 0, 1, 0, depth, type, 0, 0, 0});
  if (type == 3) chunk("PLTE", Bytes(48, 0x55));
  chunk("IDAT", data);
  chunk("IEND", Bytes{});
  return b;
}

const char* sizeMessage = "画像サイズは256*256しか利用できません。";
const char* notPng = "PNGファイルではありません。";
const char* badHeader = "ファイルが壊れています。PNGのヘッダ（IHDR）が不正です。";
const char* badCrc = "ファイルが壊れています。チェックサム（CRC）が合いません。";
const char* cutShort = "ファイルが壊れています。PNGデータが途中で切れています。";
const char* badData = "ファイルが壊れています。PNGの画像データが不正です。";
const char* tooMuchData = "ファイルが壊れています。PNGの画像データが画素に必要な量を大きく超えています。";

}  // namespace

TEST(SheetPng, EveryRefusalNamesItsReasonAndLeavesTheStoreAsItWas) {
  Bytes good = GoodPng();
  size_t idat = ChunkAt(good, "IDAT");
  Bytes zlibStored = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0, 0, 0, 0, 0};  // 5 bytes of one row
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
    const char* english;
  } cases[] = {
      {"empty", {}, notPng, "not a PNG file"},
      {"a bitmap", MakeBmp(24, 256, 256, [](int, int) { return 0u; }), notPng, "not a PNG file"},
      {"signature damaged", Flipped(good, 1), notPng, "not a PNG file"},
      {"signature only", Cut(good, 8), cutShort, "truncated PNG data"},
      {"cut in IHDR", Cut(good, 20), cutShort, "truncated PNG data"},
      {"cut in the pixels", Cut(good, idat + 8 + Get32(good, idat) / 2), cutShort, "truncated PNG data"},
      {"no IEND", Cut(good, good.size() - 12), cutShort, "truncated PNG data"},
      {"IHDR CRC", Flipped(good, 29), badCrc, "PNG checksum (CRC) mismatch"},
      {"IHDR data changed, CRC kept", Flipped(good, 17), badCrc, "PNG checksum (CRC) mismatch"},
      {"IDAT CRC", Flipped(good, idat + 8 + Get32(good, idat)), badCrc, "PNG checksum (CRC) mismatch"},
      {"width 0", WithHeader(0, 0), badHeader, "invalid PNG header (IHDR)"},
      {"height 0", WithHeader(4, 0), badHeader, "invalid PNG header (IHDR)"},
      {"width beyond 2^31", WithHeader(0, 0x80000001u), badHeader, "invalid PNG header (IHDR)"},
      {"bit depth 3", WithHeader(8, 3, 1), badHeader, "invalid PNG header (IHDR)"},
      {"colour type 5", WithHeader(9, 5, 1), badHeader, "invalid PNG header (IHDR)"},
      {"interlace method 2", WithHeader(12, 2, 1), badHeader, "invalid PNG header (IHDR)"},
      {"width 0, height 300", [] { Bytes b = WithHeader(0, 0); Put32(b, 20, 300); FixCrc(b, 8); return b; }(),
       badHeader, "invalid PNG header (IHDR)"},
      {"128 x 128", MakePng(2, 8, 128, 128, [](int, int, int) { return 7u; }), sizeMessage, "not 256 x 256 pixels"},
      {"256 x 255", MakePng(0, 8, 256, 255, [](int, int, int) { return 7u; }), sizeMessage, "not 256 x 256 pixels"},
      {"300 x 300", MakePng(3, 4, 300, 300, [](int, int, int) { return 1u; }, Colours(2)), sizeMessage,
       "not 256 x 256 pixels"},
      {"width 1000000 claimed", WithHeader(0, 1000000), sizeMessage, "not 256 x 256 pixels"},
      {"2^31-1 x 2^31-1 claimed", [] { Bytes b = WithHeader(0, 0x7FFFFFFF); Put32(b, 20, 0x7FFFFFFF); FixCrc(b, 8); return b; }(),
       sizeMessage, "not 256 x 256 pixels"},
      {"a text chunk claiming 2^31 - 1 bytes", [&good] {
         Bytes b = good, text = {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 'C', 'o', 'm', 0};
         b.insert(b.begin() + 33, text.begin(), text.end());
         return b;
       }(), cutShort, "truncated PNG data"},
      {"IDAT not zlib", WithIdat(Bytes(40, 0xAB)), badData, "invalid PNG data"},
      {"too little pixel data", WithIdat(zlibStored), badData, "invalid PNG data"},
      {"no PLTE in an indexed file", [] {
         Bytes b = WithIdat(Bytes(40, 0xAB));
         size_t plte = ChunkAt(b, "PLTE");
         b.erase(b.begin() + (long)plte, b.begin() + (long)plte + 12 + 48);
         return b;
       }(), badData, "invalid PNG data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    MakeSheet(0x102030);
    for (int k = 0; k < 16; k++) Pal[k] = 0x010101u * (uint32_t)k;
    curColour = Pal[5];
    curIndex = 9;
    uint8_t* block = chrSheetBlock;
    Report r = LoadPngBytes(c.file.data(), c.file.size());
    EXPECT_EQ(r.result, 0);
    EXPECT_STREQ(ReportEnglish(r), c.english);
    Shown(r);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.text);
    EXPECT_EQ(HeadlessMessageBoxes()[0].title, "エラー");
    EXPECT_EQ(chrSheetBlock, block);
    EXPECT_EQ(sheetWidth, 256);
    EXPECT_EQ(sheetHeight, 256);
    EXPECT_TRUE(std::all_of(ChrSheet, ChrSheet + 65536, [](uint32_t p) { return p == 0x102030; }));
    for (int k = 0; k < 16; k++) EXPECT_EQ(Pal[k], 0x010101u * (uint32_t)k) << k;
    EXPECT_EQ(curColour, 0x050505u);
    EXPECT_EQ(curIndex, 9);
  }
  ResetEditorState();
}

// A zlib stream that goes on behind the rows (the attack: a valid picture, and in the same
// stream gigabytes of zeros) is refused with its own reason before libpng inflates any of it: at
// once where the compressed data alone is more than the rows could take, else as soon as the
// check's inflation passes the rows and the allowance. A little more behind the rows is taken.
TEST(SheetPng, ImageDataFarBeyondWhatTheRowsNeedIsRefusedBeforeItIsInflated) {
  const long long allowance = 64 << 10, scratch = 16 << 10;
  struct Case {
    const char* name;
    uint32_t zeroMiB, zeroBytes;
    bool accepted;
    long long maxInflated;  // by the check, when refused
  } cases[] = {
      {"nothing behind the rows", 0, 0, true, 0},
      {"60 KiB of zeros behind the rows", 0, 60 << 10, true, 0},
      {"100 MiB of zeros behind the rows", 100, 0, false, pngbomb::rowBytes + allowance + scratch},
      {"15 GiB of zeros behind the rows, in 15.8 MB", 15 << 10, 0, false, 0},
  };
  ResetEditorState();
  Bytes plain = pngbomb::WithZerosBehindTheRows(0, 0);
  ASSERT_EQ(1, LoadPngBytes(plain.data(), plain.size()).result);
  std::vector<uint32_t> pixels(ChrSheet, ChrSheet + 65536), pal(Pal, Pal + 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = pngbomb::WithZerosBehindTheRows(c.zeroMiB, c.zeroBytes);
    ResetEditorState();
    MakeSheet(0x102030);
    uint8_t* block = chrSheetBlock;
#ifdef DOTTARIO_TEST_SEAMS
    pngBoundInflated = 0;
#endif
    Report r = LoadPngBytes(file.data(), file.size());
    if (c.accepted) {
      EXPECT_EQ(r.result, 1) << ReportEnglish(r);
      EXPECT_TRUE(std::vector<uint32_t>(ChrSheet, ChrSheet + 65536) == pixels);
      EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
      continue;
    }
    EXPECT_EQ(r.result, 0);
    EXPECT_STREQ(ReportEnglish(r), "PNG image data far longer than its rows need");
    EXPECT_STREQ(ReportMessage(r), tooMuchData);
    EXPECT_EQ(chrSheetBlock, block);
    EXPECT_TRUE(std::all_of(ChrSheet, ChrSheet + 65536, [](uint32_t p) { return p == 0x102030; }));
#ifdef DOTTARIO_TEST_SEAMS
    EXPECT_LE(pngBoundInflated, c.maxInflated);
#endif
  }
  // The file of the attack, through the file reader.
  std::string path = TempDir() + "/bomb.png";
  WriteBytes(path, pngbomb::WithZerosBehindTheRows(15 << 10, 0));
  EXPECT_EQ(LoadPngFile(path.c_str()).fault, faultPngTooMuchData);
  ResetEditorState();
}

TEST(SheetPng, FileRefusalsOfTheReaderAndTheKindByExtension) {
  ResetEditorState();
  std::string dir = TempDir();
  MakeSheet(0x102030);
  Report missing = LoadPngFile((dir + "/missing.png").c_str());
  EXPECT_EQ(missing.fault, faultOpen);
  EXPECT_EQ(missing.cause, ENOENT);
  // Larger than any PNG sheet taken into memory: refused before it is read.
  Bytes huge = GoodPng();
  huge.resize(17u << 20, 0);
  WriteBytes(dir + "/huge.png", huge);
  EXPECT_EQ(LoadPngFile((dir + "/huge.png").c_str()).fault, faultTooLarge);
  EXPECT_EQ(ChrSheet[0], 0x102030u);

  // The reader follows the first bytes: a PNG is read as a PNG under any name.
  WriteBytes(dir + "/a.PNG", GoodPng());
  WriteBytes(dir + "/b.bmp", GoodPng());
  WriteBytes(dir + "/png", GoodPng());
  EXPECT_EQ(LoadSheetFile((dir + "/a.PNG").c_str()).result, 1);
  EXPECT_EQ(LoadSheetFile((dir + "/b.bmp").c_str()).result, 1);
  EXPECT_EQ(LoadSheetFile((dir + "/png").c_str()).result, 1);
  EXPECT_EQ(IsPngName("x.png"), 1);
  EXPECT_EQ(IsPngName("x.Png"), 1);
  EXPECT_EQ(IsPngName(".png"), 1);
  EXPECT_EQ(IsPngName("x.bmp"), 0);
  EXPECT_EQ(IsPngName("x.png.bmp"), 0);
  EXPECT_EQ(IsPngName("xpng"), 0);
  EXPECT_EQ(IsPngName(""), 0);
  ResetEditorState();
}

// ---- writing -----------------------------------------------------------------------------------

namespace {

// A sheet of all sixteen entries in the asymmetric picture, one pixel in no entry.
void DrawSixteenColours() {
  MakeSheet(0);
  for (int k = 0; k < 16; k++) Pal[k] = someColours[(k * 7) % 16];
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[ColourNumber(x, y)];
  SheetPixel(9, 200) = 0x123457;  // in no entry: written as index 0
}

// The 4-bit indices of a 16-colour bitmap, top-down.
std::vector<int> BitmapIndices(const Bytes& bmp) {
  std::vector<int> out(65536);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      uint8_t b = bmp[118 + 128 * (255 - y) + x / 2];
      out[256 * y + x] = x % 2 ? b & 0xF : b >> 4;
    }
  return out;
}

// The indices and PLTE of a 4-bit indexed PNG as libpng reads them (no transformation).
struct Decoded {
  int width = 0, height = 0, depth = 0, type = 0, interlace = -1;
  std::vector<uint32_t> plte;
  std::vector<int> indices;
};

struct PngMemory {
  const Bytes* b;
  size_t at;
};
void ReadMemory(png_structp png, png_bytep out, png_size_t n) {
  PngMemory* m = (PngMemory*)png_get_io_ptr(png);
  if (n > m->b->size() - m->at) png_error(png, "cut");
  memcpy(out, m->b->data() + m->at, n);
  m->at += n;
}

// Kept apart from the objects with destructors because of libpng's long jump.
bool DecodeRaw(PngMemory* m, png_uint_32* ihdr, png_color* plte, int* entries, uint8_t* packed) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, m, ReadMemory);
  png_read_info(png, info);
  int depth, type, interlace;
  png_get_IHDR(png, info, &ihdr[0], &ihdr[1], &depth, &type, &interlace, nullptr, nullptr);
  ihdr[2] = (png_uint_32)depth;
  ihdr[3] = (png_uint_32)type;
  ihdr[4] = (png_uint_32)interlace;
  png_colorp p;
  if (png_get_PLTE(png, info, &p, entries)) memcpy(plte, p, sizeof(png_color) * (size_t)*entries);
  if (ihdr[0] == 256 && ihdr[1] == 256 && depth == 4 && interlace == 0) {
    png_bytep rows[256];
    for (int y = 0; y < 256; y++) rows[y] = packed + 128 * y;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

Decoded Decode(const Bytes& b) {
  Decoded d;
  PngMemory m = {&b, 0};
  png_uint_32 ihdr[5] = {};
  png_color plte[256];
  int entries = 0;
  std::vector<uint8_t> packed(128 * 256);
  if (!DecodeRaw(&m, ihdr, plte, &entries, packed.data())) return d;
  d.width = (int)ihdr[0];
  d.height = (int)ihdr[1];
  d.depth = (int)ihdr[2];
  d.type = (int)ihdr[3];
  d.interlace = (int)ihdr[4];
  for (int k = 0; k < entries; k++) d.plte.push_back((uint32_t)plte[k].red << 16 | plte[k].green << 8 | plte[k].blue);
  for (int i = 0; i < 65536; i++) d.indices.push_back(i % 2 ? packed[i / 2] & 0xF : packed[i / 2] >> 4);
  return d;
}

}  // namespace

TEST(SheetPng, TheWrittenPngIsFourBitIndexedWithThePaletteAndTheBitmapsIndices) {
  ResetEditorState();
  std::string dir = TempDir();
  DrawSixteenColours();
  ASSERT_EQ(1, Shown(SavePng16((dir + "/sheet.png").c_str(), chrSheetBlock)));
  ASSERT_EQ(1, Shown(SaveBitmap16((dir + "/sheet.bmp").c_str(), chrSheetBlock)));
  Bytes png = ReadBytes(dir + "/sheet.png");
  Decoded d = Decode(png);
  EXPECT_EQ(d.width, 256);
  EXPECT_EQ(d.height, 256);
  EXPECT_EQ(d.depth, 4);
  EXPECT_EQ(d.type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
  // Each 4-bit level (the high nibble) as level x 17.
  std::vector<uint32_t> levels17;
  for (int k = 0; k < 16; k++) levels17.push_back(Times17(Pal[k]));
  EXPECT_EQ(d.plte, levels17);
  EXPECT_EQ(d.indices, BitmapIndices(ReadBytes(dir + "/sheet.bmp")));
  EXPECT_EQ(d.indices[256 * 200 + 9], 0);
  // Only the chunks a plain indexed picture needs.
  std::string chunks;
  for (size_t at = 8; at + 8 <= png.size(); at += 12 + Get32(png, at)) chunks += std::string((const char*)&png[at + 4], 4) + " ";
  EXPECT_EQ(chunks, "IHDR PLTE IDAT IEND ");
  // The same sheet gives the same bytes.
  ASSERT_EQ(1, SaveSheetFile((dir + "/again.png").c_str(), chrSheetBlock).result);
  EXPECT_EQ(ReadBytes(dir + "/again.png"), png);
  ResetEditorState();
}

// A written PNG reads back with each colour as its levels x 17 and every pixel at its entry.
TEST(SheetPng, AWrittenPngReadsBackIdentical) {
  ResetEditorState();
  std::string path = TempDir() + "/round.png";
  DrawSixteenColours();
  SheetPixel(9, 200) = Pal[0];  // every pixel in an entry
  // Two equal entries: pixels of that colour are written with the lower one.
  for (int i = 0; i < 65536; i++)
    if (ChrSheet[i] == Pal[12]) ChrSheet[i] = Pal[3];
  Pal[12] = Pal[3];
  std::vector<uint32_t> pixels(ChrSheet, ChrSheet + 65536), pal(Pal, Pal + 16);
  for (uint32_t& c : pixels) c = Times17(c);
  for (uint32_t& c : pal) c = Times17(c);
  ASSERT_EQ(1, SaveSheetFile(path.c_str(), chrSheetBlock).result);
  MakeSheet(0xFFFFFF);
  for (int k = 0; k < 16; k++) Pal[k] = 0;
  ASSERT_EQ(1, Shown(LoadSheetFile(path.c_str())));
  EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
  EXPECT_TRUE(std::vector<uint32_t>(ChrSheet, ChrSheet + 65536) == pixels);
  ResetEditorState();
}

TEST(SheetPng, AFailedWriteLeavesTheEarlierFileAsItWas) {
  ResetEditorState();
  std::string path = TempDir() + "/kept.png";
  WriteBytes(path, Bytes{1, 2, 3});
  DrawSixteenColours();
  writeFailAfterBytes = 100;
  Report r = SavePng16(path.c_str(), chrSheetBlock);
  writeFailAfterBytes = -1;
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.fault, faultWrite);
  EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
  EXPECT_EQ(SavePng16(path.c_str(), nullptr).fault, faultWrite);
  ResetEditorState();
}

TEST(SheetPng, ImageMagickSeesA256By256SixteenColourPaletteImage) {
  if (system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  ResetEditorState();
  std::string path = TempDir() + "/seen.png";
  DrawSixteenColours();
  SheetPixel(9, 200) = Pal[0];
  ASSERT_EQ(1, SavePng16(path.c_str(), chrSheetBlock).result);
  std::string command = "identify -format '%m %wx%h %[type] %k %[png:IHDR.bit-depth-orig] "
                        "%[png:IHDR.color-type-orig]' '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  size_t n = fread(line, 1, sizeof line - 1, p);
  pclose(p);
  EXPECT_EQ(std::string(line, n), "PNG 256x256 Palette 16 4 3");
  ResetEditorState();
}
