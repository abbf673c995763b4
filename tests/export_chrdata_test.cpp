// The character data file: where each sheet pixel lands, the exchange, agreement with the C
// source's cChrBg tokens, and reported failures that leave an old file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/export.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

std::vector<uint8_t> WriteAndRead(const std::string& name = "chr.dat") {
  std::string path = TempDir() + "/" + name;
  EXPECT_EQ(Shown(WriteChrData(path.c_str())), 1);
  return ReadBytes(path);
}

}  // namespace

TEST(ChrData, SinglePixelsLandInTheirByteAndNibble) {
  struct Case {
    int x, y;     // sheet pixel set to entry e; every other pixel is the current index's colour
    int e, cur;
    int offset;   // the one non-zero byte
    uint8_t value;
  };
  const Case cases[] = {
      {17, 9, 9, 0, 2116, 0x09},        // tile 16, bottom-left block, row 1, low nibble
      {0, 0, 1, 0, 0, 0x10},            // first pixel, high nibble
      {0, 16, 4, 0, 128, 0x40},         // tile 1 follows tile 0
      {16, 0, 4, 0, 2048, 0x40},        // tile 16 starts the second tile column
      {8, 0, 3, 0, 32, 0x30},           // top-right block after the top-left one
      {127, 255, 14, 0, 16383, 0x0E},   // the last pixel written
      {5, 3, 0, 2, 3 * 4 + 2, 0x02},    // entry 0 is written as the current index
      {5, 3, 7, 2, 3 * 4 + 2, 0x07},    // other entries stay; the background (entry 2) is 0
  };
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(Pal[c.cur]);
    curIndex = c.cur;
    SheetPixel(c.x, c.y) = Pal[c.e];
    std::vector<uint8_t> data = WriteAndRead();
    ASSERT_EQ(data.size(), 16384u);
    std::vector<uint8_t> expected(16384, 0);
    expected[c.offset] = c.value;
    EXPECT_EQ(data, expected) << c.x << "," << c.y;
  }
}

TEST(ChrData, BlockRowOfEightIndicesGivesFourBytes) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  for (int i = 0; i < 8; i++) SheetPixel(24 + i, 2) = Pal[1 + i];  // tile 16, top-right block
  std::vector<uint8_t> data = WriteAndRead();
  ASSERT_EQ(data.size(), 16384u);
  int o = 16 * 128 + 32 + 2 * 4;
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + o, data.begin() + o + 4),
            (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

TEST(ChrData, CurrentIndexIsWrittenAsZero) {
  ResetEditorState();
  MakeSheet(Pal[2]);
  curIndex = 2;
  SheetPixel(1, 0) = Pal[0];
  std::vector<uint8_t> data = WriteAndRead();
  ASSERT_EQ(data.size(), 16384u);
  EXPECT_EQ(data[0], 0x02);
  EXPECT_EQ(data[1], 0x00);
}

TEST(ChrData, RightHalfAndUnmatchedPixelsWriteZero) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  for (int y = 0; y < 256; y++)
    for (int x = 128; x < 256; x++) SheetPixel(x, y) = Pal[(x + y) % 15 + 1];
  SheetPixel(2, 0) = 0x123456;  // equals no entry
  EXPECT_EQ(WriteAndRead(), std::vector<uint8_t>(16384, 0));
}

TEST(ChrData, BytesEqualTheCSourceTokens) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  curIndex = 11;
  Pal[13] = Pal[4];  // equal entries take the lower index in both outputs
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[(x * 5 + y * 11 + y / 8) % 16];
  SheetPixel(3, 3) = 0x010203;  // equals no entry
  std::string dir = TempDir();
  ASSERT_EQ(Shown(WriteCSource((dir + "/a.c").c_str())), 1);
  ASSERT_EQ(Shown(WriteChrData((dir + "/a.dat").c_str())), 1);

  std::vector<uint8_t> text = ReadBytes(dir + "/a.c");
  std::string s(text.begin(), text.end());
  size_t begin = s.find("char cChrBg[]={"), end = s.find("};");
  ASSERT_NE(begin, std::string::npos);
  std::vector<uint8_t> tokens;
  for (size_t i = s.find("0x", begin); i < end; i = s.find("0x", i + 1)) {
    size_t stop = s.find(',', i);
    ASSERT_EQ(stop - i, 4u) << s.substr(i, 8);
    tokens.push_back((uint8_t)std::stoi(s.substr(i + 2, 2), nullptr, 16));
  }
  EXPECT_EQ(tokens, ReadBytes(dir + "/a.dat"));
}

TEST(ChrData, FailedWritesAreReportedAndChangeNothing) {
  struct Case {
    const char* name;
    bool folderIsFile;
    long long failAfter;
    const char* cause;  // the line that names the cause under the message
  };
  const Case cases[] = {{"cannot create", true, -1, "原因：パスの途中にフォルダでないものがあります。"},
                        {"fails part-way", false, 100, "原因：ディスクの空き容量が足りません。"}};
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(Pal[3]);
    std::string dir = TempDir();
    std::string path = dir + "/old.dat";
    const std::vector<uint8_t> old = {1, 2, 3};
    WriteBytes(path, old);
    if (c.folderIsFile) path += "/new.dat";
    writeFailAfterBytes = c.failAfter;
    EXPECT_EQ(Shown(WriteChrData(path.c_str())), 0) << c.name;
    writeFailAfterBytes = -1;
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u) << c.name;
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string("ファイル作成に失敗しました。空き容量を確認してください\n") + c.cause) << c.name;
    EXPECT_EQ(HeadlessMessageBoxes()[0].title, "書き込みエラー");
    EXPECT_EQ(ReadBytes(dir + "/old.dat"), old) << c.name;
    EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), "old.dat") << c.name;
  }
}
