// The C source export: the file's lines and line ends, the exchange in pixels and palette, the
// reported failures that leave an old file as it was, and the arrays as a C compiler reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// Lines split at CR LF; bad is set when a CR or LF stands alone or the text does not end a line.
std::vector<std::string> CrLfLines(const std::string& text, bool* bad) {
  std::vector<std::string> lines;
  *bad = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 2;
      i++;
    } else if (text[i] == '\r' || text[i] == '\n') {
      *bad = true;
    }
  }
  if (start != text.size()) *bad = true;
  return lines;
}

// Line numbers (0-based) of the parts of the file.
const int firstTileLine = 1;     // "/*0*/", then its text
const int palLine = 259;
const int firstMapLine = 262;

}  // namespace

TEST(CSource, LayoutOfTheWholeFile) {
  ResetEditorState();
  MakeSheet(Pal[0]);
  for (int y = 0; y < 256; y++)
    for (int x = 128; x < 256; x++) SheetPixel(x, y) = Pal[7];  // the right half stays out
  MapCell(3, 1) = 171;
  MapCell(127, 127) = 255;
  gridOn = 0;
  std::string path = TempDir() + "/out.c";
  ASSERT_EQ(Shown(WriteCSource(path.c_str())), 1);
  EXPECT_EQ(gridOn, 1);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());

  std::string text = ReadText(path);
  bool bad;
  std::vector<std::string> lines = CrLfLines(text, &bad);
  EXPECT_FALSE(bad);
  ASSERT_EQ(lines.size(), 775u);
  EXPECT_EQ(lines[0], "char cChrBg[]={");
  for (int t = 0; t < 128; t++) {
    EXPECT_EQ(lines[firstTileLine + 2 * t], "/*" + std::to_string(t) + "*/");
    const std::string& tile = lines[firstTileLine + 2 * t + 1];
    ASSERT_EQ(tile.size(), 671u) << t;
    EXPECT_EQ(tile.rfind("0x00,0x00,0x00,0x00, 0x00,0x00,0x00,0x00, 0x00,", 0), 0u);
    EXPECT_EQ(tile.substr(tile.size() - 16), ",0x00,0x00,0x00,");
    EXPECT_EQ(tile.find("7"), std::string::npos) << t;
  }
  EXPECT_EQ(lines[257], "};");
  EXPECT_EQ(lines[258], "long Pal[16]={");
  EXPECT_EQ(lines[palLine],
            "0xFFF,0x777,0xFC9,0xDA6,0xF00,0x700,0x0F0,0x070,0x00F,0x007,0x0FF,0xFBF,0xFF0,0x770,"
            "0xF0F,0x000");
  EXPECT_EQ(lines[260], "};");
  EXPECT_EQ(lines[261], "char map_data[]={");
  std::string zeros32;
  for (int i = 0; i < 32; i++) zeros32 += "0x0,";
  EXPECT_EQ(lines[firstMapLine], zeros32);
  EXPECT_EQ(lines[firstMapLine + 4], "0x0,0x0,0x0,0xAB," + zeros32.substr(16));
  EXPECT_EQ(lines[firstMapLine + 511], zeros32.substr(0, 31 * 4) + "0xFF,");
  EXPECT_EQ(lines[774], "};");
  // The palette text is what the buffer holds afterwards.
  EXPECT_EQ(std::string(textBuf), lines[palLine]);

  // Nothing changed: the same file again.
  ASSERT_EQ(Shown(WriteCSource(path.c_str())), 1);
  EXPECT_EQ(ReadText(path), text);
}

TEST(CSource, ExchangeWithCurrentIndex5) {
  ResetEditorState();
  MakeSheet(Pal[3]);
  curIndex = 5;
  SheetPixel(0, 0) = Pal[5];   // tile 0: digit 0
  SheetPixel(1, 0) = Pal[0];   // digit 5
  SheetPixel(0, 16) = Pal[0];  // tile 1, the second tile of the first column
  SheetPixel(16, 0) = Pal[5];  // tile 16, the first of the second column
  Pal[8] = 0xF1C29F;           // low nibbles are not written
  std::string path = TempDir() + "/x.c";
  ASSERT_EQ(Shown(WriteCSource(path.c_str())), 1);
  bool bad;
  std::vector<std::string> lines = CrLfLines(ReadText(path), &bad);
  ASSERT_EQ(lines.size(), 775u);
  EXPECT_EQ(lines[firstTileLine + 1].substr(0, 10), "0x05,0x33,");
  EXPECT_EQ(lines[firstTileLine + 3].substr(0, 10), "0x53,0x33,");
  EXPECT_EQ(lines[firstTileLine + 2 * 16], "/*16*/");
  EXPECT_EQ(lines[firstTileLine + 2 * 16 + 1].substr(0, 10), "0x03,0x33,");
  EXPECT_EQ(lines[palLine],
            "0x700,0x777,0xFC9,0xDA6,0xF00,0xFFF,0x0F0,0x070,0xFC9,0x007,0x0FF,0xFBF,0xFF0,0x770,"
            "0xF0F,0x000");
}

TEST(CSource, FailedWritesAreReportedAndChangeNothing) {
  struct Case {
    const char* name;
    bool folderIsFile;       // the path's folder is a plain file: nothing can be created
    long long failAfter;     // the disk fills up after this many bytes (-1: never)
    const char* cause;       // the line that names the cause under the message
  };
  const Case cases[] = {{"cannot create", true, -1, "原因：パスの途中にフォルダでないものがあります。"},
                        {"fails part-way", false, 100, "原因：ディスクの空き容量が足りません。"}};
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(Pal[1]);
    std::string dir = TempDir();
    std::string path = dir + "/old.c";
    const std::vector<uint8_t> old = {'o', 'l', 'd', '\n', 0, 0xFF};
    WriteBytes(path, old);
    if (c.folderIsFile) path += "/new.c";
    gridOn = 0;
    strcpy(textBuf, "panel text");
    writeFailAfterBytes = c.failAfter;
    EXPECT_EQ(Shown(WriteCSource(path.c_str())), -1) << c.name;
    writeFailAfterBytes = -1;
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u) << c.name;
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string("書き込めません\n") + c.cause) << c.name;
    EXPECT_EQ(HeadlessMessageBoxes()[0].title, "書き込み失敗");
    EXPECT_EQ(gridOn, 0) << c.name;
    EXPECT_STREQ(textBuf, "panel text") << c.name;
    EXPECT_EQ(ReadBytes(dir + "/old.c"), old) << c.name;
    EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), "old.c") << c.name;
  }
}

// The system C compiler reads the file; a small program writes cChrBg and map_data out as bytes.
TEST(CSource, CompilerReadsTheSameArraysAsTheDataAndMapFiles) {
  if (std::system("command -v cc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  ResetEditorState();
  MakeSheet(Pal[0]);
  curIndex = 6;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[(x * 7 + y * 3 + x / 16) % 16];
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)(x * 2 + y * 5);
  std::string dir = TempDir();
  ASSERT_EQ(Shown(WriteCSource((dir + "/tiles.c").c_str())), 1);
  ASSERT_EQ(Shown(WriteChrData((dir + "/tiles.dat").c_str())), 1);

  std::ofstream(dir + "/main.c") <<
      "#include <stdio.h>\n"
      "#include \"tiles.c\"\n"
      "int main(int argc, char** argv) {\n"
      "  FILE* f = fopen(argv[1], \"wb\");\n"
      "  fwrite(cChrBg, 1, sizeof cChrBg, f);\n"
      "  fclose(f);\n"
      "  f = fopen(argv[2], \"wb\");\n"
      "  fwrite(map_data, 1, sizeof map_data, f);\n"
      "  fclose(f);\n"
      "  f = fopen(argv[3], \"wb\");\n"
      "  for (int i = 0; i < 16; i++) fprintf(f, \"%lX\\n\", Pal[i]);\n"
      "  fclose(f);\n"
      "  return 0;\n"
      "}\n";
  std::string q = "'" + dir + "'";
  std::string build = "cc -w -o " + q + "/peer " + q + "/main.c >" + q + "/cc.log 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0) << ReadText(dir + "/cc.log");
  std::string run = q + "/peer " + q + "/chr.bin " + q + "/map.bin " + q + "/pal.txt";
  ASSERT_EQ(std::system(run.c_str()), 0);

  EXPECT_EQ(ReadBytes(dir + "/chr.bin"), ReadBytes(dir + "/tiles.dat"));
  std::vector<uint8_t> rows(16384);
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 128; x++) rows[y * 128 + x] = MapCell(x, y);
  EXPECT_EQ(ReadBytes(dir + "/map.bin"), rows);
  std::string pal;
  for (int j = 0; j < 16; j++) {
    uint32_t c = ExchangedPalEntry(j);
    char line[8];
    snprintf(line, sizeof line, "%X\n", ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF));
    pal += line;
  }
  EXPECT_EQ(ReadText(dir + "/pal.txt"), pal);
}
