// Sixteen-colour bitmap writing: the file's header and nibble layout, Pal in its own order, the
// round trip through the reader, and failures that must leave an existing file untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const uint32_t distinctPal[16] = {0xF0F0F0, 0x102030, 0xA0B0C0, 0x00F000, 0x0000F0, 0xF00000,
                                  0x405060, 0x708090, 0xC0C000, 0x00C0C0, 0xC000C0, 0x303030,
                                  0x123456, 0x654321, 0xE0D0C0, 0x000000};

// A sheet in the palette's colours that differs when mirrored or flipped.
void MakePalSheet() {
  MakeSheet(distinctPal[1]);
  memcpy(Pal, distinctPal, sizeof Pal);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[(x / 8 + y / 32 + (x < y ? 3 : 0)) % 16];
}

std::string SaveToTemp(const char* name = "out.bmp") {
  std::string path = TempDir() + "/" + name;
  EXPECT_EQ(1, Shown(SaveBitmap16(path.c_str(), chrSheetBlock)));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  return path;
}

TEST(Bitmap16, HeaderFields) {
  ResetEditorState();
  MakePalSheet();
  Bytes f = ReadBytes(SaveToTemp());
  ASSERT_EQ(32886u, f.size());
  EXPECT_EQ('B', f[0]);
  EXPECT_EQ('M', f[1]);
  struct {
    size_t at;
    uint32_t value;
  } fields[] = {{2, 32886}, {6, 0},  {10, 118}, {14, 40}, {18, 256}, {22, 256},
                {30, 0},    {34, 0}, {38, 0},   {42, 0},  {46, 0},   {50, 0}};
  for (auto field : fields) EXPECT_EQ(field.value, GetLe32(f, field.at)) << "byte " << field.at;
  EXPECT_EQ(1, f[26] | f[27] << 8);
  EXPECT_EQ(4, f[28] | f[29] << 8);
  for (int k = 0; k < 16; k++) {
    EXPECT_EQ(distinctPal[k], GetLe32(f, 54 + 4 * k)) << "entry " << k;
  }
}

TEST(Bitmap16, NibblesFollowThePixelAreaWithoutExchange) {
  ResetEditorState();
  MakePalSheet();
  curIndex = 5;
  curColour = Pal[5];
  SheetPixel(0, 255) = Pal[5];   // leftmost of the bottom row
  SheetPixel(1, 255) = Pal[10];
  SheetPixel(255, 0) = Pal[9];   // rightmost of the top row
  SheetPixel(254, 0) = Pal[0];
  Bytes f = ReadBytes(SaveToTemp());
  ASSERT_EQ(32886u, f.size());
  EXPECT_EQ(0x5A, f[118]);
  EXPECT_EQ(0x09, f[32885]);
  EXPECT_EQ(Pal[0], GetLe32(f, 54));
  int wrong = 0;
  for (int i = 0; i < 65536; i++) {
    int nibble = i % 2 ? f[118 + i / 2] & 0xF : f[118 + i / 2] >> 4;
    if (nibble != PalIndexOf(ChrSheet[i])) wrong++;
  }
  EXPECT_EQ(0, wrong);
}

TEST(Bitmap16, RoundTripThroughTheReader) {
  ResetEditorState();
  MakePalSheet();
  // Entries 3 and 11 equal, entry 6 with low nibbles: pixels of 11's colour go out as 3 and come
  // back with the same colour; a pixel in no entry goes out as 0 and comes back as Pal[0].
  Pal[11] = Pal[3];
  Pal[6] = 0x1A2B3C;
  for (int x = 0; x < 256; x++) SheetPixel(x, 40) = Pal[6];
  SheetPixel(7, 9) = 0x0A0B0C;
  std::vector<uint32_t> pixels(ChrSheet, ChrSheet + 65536);
  for (uint32_t& p : pixels)
    if (PalIndexOf(p) < 0) p = Pal[0];
  std::vector<uint32_t> pal(Pal, Pal + 16);
  std::string path = SaveToTemp();

  ResetEditorState();
  ASSERT_EQ(1, Shown(LoadBitmapFile(path.c_str(), 1)));
  EXPECT_EQ(pal, std::vector<uint32_t>(Pal, Pal + 16));
  EXPECT_TRUE(pixels == std::vector<uint32_t>(ChrSheet, ChrSheet + 65536));
  EXPECT_EQ(Pal[0], SheetPixel(7, 9));
}

TEST(Bitmap16, SavingChangesNoState) {
  ResetEditorState();
  MakePalSheet();
  curIndex = 4;
  curColour = 0x777777;
  std::vector<uint32_t> pixels(ChrSheet, ChrSheet + 65536);
  SaveToTemp();
  EXPECT_TRUE(pixels == std::vector<uint32_t>(ChrSheet, ChrSheet + 65536));
  EXPECT_EQ(0, memcmp(distinctPal, Pal, sizeof Pal));
  EXPECT_EQ(4, curIndex);
  EXPECT_EQ(0x777777u, curColour);
}

// ---- failures ----------------------------------------------------------------------------------

// The failure message, with the line that names its cause.
void ExpectWriteFailureMessage(const std::string& cause) {
  ASSERT_EQ(1u, HeadlessMessageBoxes().size());
  EXPECT_EQ("ファイル作成に失敗しました。空き容量を確認してください\n原因：" + cause, HeadlessMessageBoxes()[0].text);
  EXPECT_EQ("書き込みエラー", HeadlessMessageBoxes()[0].title);
}

TEST(Bitmap16, FailureLeavesTheOldFileAndNoLeftovers) {
  struct {
    const char* name;
    long long failAfter;    // writeFailAfterBytes, -1 for none
    bool targetIsFolder;    // the name is taken by a folder, so the file cannot replace it
    const char* cause;
  } cases[] = {{"DiskFullPartWay", 100, false, "ディスクの空き容量が足りません。"},
               {"DiskFullAtOnce", 0, false, "ディスクの空き容量が足りません。"},
               {"NameIsAFolder", -1, true, "通常のファイルではありません。"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    MakePalSheet();
    std::string dir = TempDir();
    std::string path = dir + "/sheet.bmp";
    Bytes old = {'o', 'l', 'd', 0, 1, 2};
    if (c.targetIsFolder)
      std::filesystem::create_directory(path);
    else
      WriteBytes(path, old);
    writeFailAfterBytes = c.failAfter;
    EXPECT_EQ(0, Shown(SaveBitmap16(path.c_str(), chrSheetBlock)));
    writeFailAfterBytes = -1;
    ExpectWriteFailureMessage(c.cause);
    if (c.targetIsFolder)
      EXPECT_TRUE(std::filesystem::is_directory(path));
    else
      EXPECT_EQ(old, ReadBytes(path));
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.path() != path;
    EXPECT_EQ(0, entries) << "a temporary file was left behind";
  }
}

TEST(Bitmap16, MissingFolderFails) {
  ResetEditorState();
  MakePalSheet();
  std::string path = TempDir() + "/no/such/folder/sheet.bmp";
  EXPECT_EQ(0, Shown(SaveBitmap16(path.c_str(), chrSheetBlock)));
  ExpectWriteFailureMessage("保存先のフォルダがありません。");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

TEST(Bitmap16, EntriesSharingHighNibblesEachKeepTheirIndex) {
  ResetEditorState();
  MakePalSheet();
  // 1, 2 and 7 share the high nibbles 1, 2, 3: each pixel takes the entry of its exact colour.
  Pal[2] = 0x1F2F3F;
  Pal[7] = 0x1A2B3C;
  SheetPixel(0, 255) = Pal[7];
  SheetPixel(1, 255) = Pal[2];
  SheetPixel(2, 255) = 0x1A2B3D;  // in no entry: 0
  SheetPixel(3, 255) = Pal[7];
  Bytes f = ReadBytes(SaveToTemp());
  ASSERT_EQ(32886u, f.size());
  EXPECT_EQ(0x72, f[118]);
  EXPECT_EQ(0x07, f[119]);
}
