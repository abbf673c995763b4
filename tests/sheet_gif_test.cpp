// GIF sheets: the first picture of a GIF of 2, 16 or 256 colours, interlaced or not, reads as the
// PNG of the same indices and colours (a map of up to sixteen entries kept as the palette, a
// longer one reduced); a transparent index keeps its colour; GIFs ImageMagick writes read as the
// PNG they were made from; every hostile or broken GIF is refused with its message and leaves the
// store as it was.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A GIF as giflib writes it: a screen of screenW x screenH with a global colour map of pal, then
// one picture (or two) of frameW x frameH at (left, top) whose index at (x, y) is index(x, y).
struct GifPlan {
  int screenW = 256, screenH = 256;
  int left = 0, top = 0, frameW = 256, frameH = 256;
  std::vector<uint32_t> pal;
  std::function<int(int x, int y)> index;
  bool interlaced = false;
  int transparent = -1;       // the transparent index of a graphic control extension; -1 none
  int background = 0;         // the screen's background index
  bool secondFrame = false;   // a second picture of index 0 everywhere behind the first
  std::vector<uint32_t> localPal;  // the picture's own colour map, when not empty
};

int PutBytes(GifFileType* gif, const GifByteType* data, int n) {
  Bytes* out = (Bytes*)gif->UserData;
  out->insert(out->end(), data, data + n);
  return n;
}

ColorMapObject* MapOf(const std::vector<uint32_t>& pal) {
  std::vector<GifColorType> colours;
  for (uint32_t c : pal) colours.push_back({(GifByteType)(c >> 16), (GifByteType)(c >> 8), (GifByteType)c});
  return GifMakeMapObject((int)colours.size(), colours.data());
}

Bytes MakeGif(const GifPlan& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, PutBytes, &error);
  EXPECT_NE(gif, nullptr);
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MapOf(s.pal);
  int bits = 1;
  while ((1 << bits) < (int)s.pal.size()) bits++;
  EXPECT_EQ(GIF_OK, EGifPutScreenDesc(gif, s.screenW, s.screenH, bits, s.background, global));
  for (int frame = 0; frame < (s.secondFrame ? 2 : 1); frame++) {
    if (s.transparent >= 0) {
      GifByteType gce[4] = {1, 0, 0, (GifByteType)s.transparent};
      EXPECT_EQ(GIF_OK, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce));
    }
    ColorMapObject* local = s.localPal.empty() ? nullptr : MapOf(s.localPal);
    EXPECT_EQ(GIF_OK, EGifPutImageDesc(gif, s.left, s.top, s.frameW, s.frameH, s.interlaced, local));
    GifFreeMapObject(local);
    std::vector<int> rows;
    if (s.interlaced) {
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; p++)
        for (int y = start[p]; y < s.frameH; y += step[p]) rows.push_back(y);
    } else {
      for (int y = 0; y < s.frameH; y++) rows.push_back(y);
    }
    std::vector<GifPixelType> line(s.frameW);
    for (int y : rows) {
      for (int x = 0; x < s.frameW; x++) line[x] = (GifPixelType)(frame == 0 ? s.index(x, y) : 0);
      EXPECT_EQ(GIF_OK, EGifPutLine(gif, line.data(), s.frameW));
    }
  }
  EXPECT_EQ(GIF_OK, EGifCloseFile(gif, &error));
  GifFreeMapObject(global);
  return out;
}

// n colours of distinct values, none of pure 4-bit levels.
std::vector<uint32_t> Colours(int n) {
  std::vector<uint32_t> pal;
  for (int k = 0; k < n; k++) pal.push_back((uint32_t)(k * 0x0B0703 + 0x010203) & 0xFFFFFF);
  return pal;
}

struct Store {
  std::vector<uint32_t> sheet, pal;
};
Store ReadStore(const Bytes& file, const char* name) {
  std::string path = TempDir() + "/" + name;
  WriteBytes(path, file);
  MakeSheet(0x102030);
  Store s;
  if (Shown(LoadSheetFile(path.c_str())) != 1) return s;
  s.sheet = SheetFromTop();
  s.pal.assign(Pal, Pal + 16);
  return s;
}

int PngDepthFor(int colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : 8; }

}  // namespace

TEST(SheetGif, ReadsAsThePngOfTheSameIndicesAndColours) {
  ResetEditorState();
  for (int colours : {2, 16, 256})
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(colours) + " colours" + (interlaced ? ", interlaced" : ""));
      GifPlan s;
      s.pal = Colours(colours);
      s.index = [colours](int x, int y) { return (x * 3 + y * 5 + x * y / 7) % colours; };
      s.interlaced = interlaced;
      Store gif = ReadStore(MakeGif(s), "sheet.gif");
      Store png = ReadStore(MakePng(3, PngDepthFor(colours), 256, 256,
                                    [&](int x, int y, int) { return (uint32_t)s.index(x, y); }, s.pal),
                            "sheet.png");
      ASSERT_EQ(gif.sheet.size(), 65536u);
      EXPECT_TRUE(gif.sheet == png.sheet);
      EXPECT_EQ(gif.pal, png.pal);
      if (colours <= 16) {
        // Kept exactly: the map's colours, the missing entries black.
        std::vector<uint32_t> kept = s.pal;
        kept.resize(16, 0);
        EXPECT_EQ(gif.pal, kept);
      }
    }
  ResetEditorState();
}

TEST(SheetGif, TheFirstPictureWithItsTransparentIndexBackgroundAndColourMap) {
  ResetEditorState();
  std::vector<uint32_t> pal = Colours(4);
  struct Case {
    const char* name;
    std::function<void(GifPlan*)> change;
    std::function<uint32_t(int x, int y)> want;
  } cases[] = {
      {"a transparent index keeps its colour", [](GifPlan* s) { s->transparent = 1; },
       [&](int x, int) { return pal[x % 4]; }},
      {"a second picture is not read", [](GifPlan* s) { s->secondFrame = true; },
       [&](int x, int) { return pal[x % 4]; }},
      {"a picture smaller than the screen: the rest is the background", [](GifPlan* s) {
         s->left = 16;
         s->top = 32;
         s->frameW = 100;
         s->frameH = 50;
         s->background = 3;
       },
       [&](int x, int y) { return x >= 16 && x < 116 && y >= 32 && y < 82 ? pal[(x - 16) % 4] : pal[3]; }},
      {"the picture's own colour map comes first", [](GifPlan* s) { s->localPal = {0x111111, 0x222222, 0x333333, 0x444444}; },
       [](int x, int) { return 0x111111u * (uint32_t)(x % 4 + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifPlan s;
    s.pal = pal;
    s.index = [](int x, int) { return x % 4; };
    c.change(&s);
    Store got = ReadStore(MakeGif(s), "case.gif");
    ASSERT_EQ(got.sheet.size(), 65536u);
    int wrong = 0;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) wrong += got.sheet[y * 256 + x] != c.want(x, y);
    EXPECT_EQ(wrong, 0);
  }
  ResetEditorState();
}

// GIFs as ImageMagick writes them from an indexed PNG, interlaced and not: the same sheet as the
// PNG, and up to sixteen colours the same palette (in the order ImageMagick chose).
TEST(SheetGif, GifsOfImageMagickReadAsThePngTheyWereMadeFrom) {
  if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  ResetEditorState();
  for (int colours : {2, 16, 256})
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(colours) + " colours" + (interlaced ? ", interlaced" : ""));
      std::string dir = TempDir();
      std::vector<uint32_t> pal = Colours(colours);
      Bytes png = MakePng(3, PngDepthFor(colours), 256, 256,
                          [&](int x, int y, int) { return (uint32_t)((x / 4 + y * 3) % colours); }, pal);
      WriteBytes(dir + "/in.png", png);
      std::string cmd = "convert '" + dir + "/in.png' " + (interlaced ? "-interlace GIF " : "") + "'" + dir + "/out.gif'";
      ASSERT_EQ(0, system(cmd.c_str()));
      Store fromPng = ReadStore(png, "in.png");
      Store fromGif = ReadStore(ReadBytes(dir + "/out.gif"), "out.gif");
      ASSERT_EQ(fromGif.sheet.size(), 65536u);
      EXPECT_TRUE(fromGif.sheet == fromPng.sheet);
      if (colours > 16) {
        EXPECT_EQ(fromGif.pal, fromPng.pal);  // both reduced from the same pixels
      } else {
        std::vector<uint32_t> used(fromGif.pal.begin(), fromGif.pal.begin() + colours);
        std::sort(used.begin(), used.end());
        std::sort(pal.begin(), pal.end());
        EXPECT_EQ(used, pal);
      }
    }
  ResetEditorState();
}

TEST(SheetGif, HostileAndBrokenGifsAreRefusedAndLeaveTheStore) {
  ResetEditorState();
  auto plan = [](std::function<void(GifPlan*)> change) {
    GifPlan s;
    s.pal = Colours(4);
    s.index = [](int x, int y) { return (x + y) % 4; };
    change(&s);
    return s;
  };
  const char* size = "画像サイズは256*256しか利用できません。";
  const char* broken = "ファイルが壊れています。GIFのデータが不正です。";
  const char* outside = "ファイルが壊れています。GIFの画像が画面の外にはみ出しています。";
  Bytes good = MakeGif(plan([](GifPlan*) {}));
  // A screen of 65535 x 65535 whose one picture claims all of it, in a few bytes: refused by
  // the screen's size before anything is taken for its pixels.
  Bytes bomb = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  // A 256 x 256 screen whose picture claims 65535 x 65535.
  Bytes wide = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  Bytes noPicture = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, ';'};
  Bytes noMap = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0, 0, 0,
                 ',', 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  struct Case {
    const char* name;
    Bytes file;
    int fault;
    const char* message;
  } cases[] = {
      {"another size", MakeGif(plan([](GifPlan* s) { s->screenW = s->frameW = 16; s->screenH = s->frameH = 16; })),
       faultSheetSize, size},
      {"a screen of 65535 x 65535", bomb, faultSheetSize, size},
      {"a picture larger than its screen", wide, faultGifFrameOutside, outside},
      {"a picture past the screen's edge", MakeGif(plan([](GifPlan* s) { s->screenW = 256; s->frameW = 100; s->left = 200; })),
       faultGifFrameOutside, outside},
      {"no picture", noPicture, faultGifNoImage, "GIFに画像がありません。"},
      {"no colour map", noMap, faultGifData, broken},
      {"cut in the screen descriptor", Cut(good, 10), faultGifData, broken},
      {"cut in the colour map", Cut(good, 20), faultGifData, broken},
      {"cut in the picture's data", Cut(good, good.size() / 2), faultGifData, broken},
      {"cut before the last data block ends", Cut(good, good.size() - 3), faultGifData, broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSheet(0x102030);
    Pal[3] = 0x405060;
    std::vector<uint32_t> sheet = SheetFromTop(), pal(Pal, Pal + 16);
    Report r = LoadGifBytes(c.file.data(), c.file.size());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_STREQ(ReportMessage(r), c.message);
    EXPECT_EQ(SheetFromTop(), sheet);
    EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
  }
  ResetEditorState();
}
