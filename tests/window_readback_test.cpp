// The window reads back what it writes: LOAD, a drop and the file named at start of a C source
// (sheet, palette and map) and of character data (the left half, the palette as the window lists
// it), with the colours it shows and the same bytes written again with entry 0 selected; a
// refused file shows its line and what was expected, a picture of another format its name, and
// the work stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/layout.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {


// The sheet's left half as it is shown, rows from the top.
std::vector<uint32_t> LeftHalf() {
  std::vector<uint32_t> px;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 128; x++) px.push_back(SheetPixel(x, y));
  return px;
}

// A map that differs from the start-up one everywhere that matters.
void DrawMap() {
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) MapCell(x, y) = (uint8_t)(x ^ (y * 5));
}

}  // namespace

TEST(WindowReadBack, LoadOfTheCSourceAndTheDataWrittenWithAnEntrySelected) {
  for (int k : {0, 6, 15}) {
    SCOPED_TRACE("entry " + std::to_string(k));
    StartWindow();
    std::string dir = TempDir();
    DrawMap();
    ClickPalRow(k);
    FileCommand(idCSource, dir + "/art.c");
    FileCommand(idChrData, dir + "/art.dat");
    ASSERT_TRUE(HeadlessMessageBoxes().empty());
    std::vector<uint32_t> shown = LeftHalf();
    std::vector<uint8_t> map(map_data, map_data + 16384);
    std::vector<uint8_t> text = ReadBytes(dir + "/art.c"), data = ReadBytes(dir + "/art.dat");

    // The C source over other work: the map is asked about too, as LOAD replaces it.
    memset(map_data, 0, sizeof map_data);
    for (int i = 0; i < 65536; i++) ChrSheet[i] = Pal[3];
    HeadlessQueueQuestionChoice(1);  // 保存しない: the sheet's changes
    HeadlessQueueQuestionChoice(1);  // 保存しない: the map's changes
    FileCommand(idLoad, dir + "/art.c");
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(LeftHalf(), shown);
    EXPECT_EQ(std::vector<uint8_t>(map_data, map_data + 16384), map);
    EXPECT_EQ(SheetPixel(200, 100), Pal[0]) << "the right half is cleared to entry 0";
    ClickPalRow(0);
    FileCommand(idCSource, dir + "/again.c");
    EXPECT_EQ(ReadBytes(dir + "/again.c"), text);

    // The data, with entry k selected again as when it was written.
    ClickPalRow(k);
    FileCommand(idLoad, dir + "/art.dat");
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    ClickPalRow(0);
    FileCommand(idChrData, dir + "/again.dat");
    EXPECT_EQ(ReadBytes(dir + "/again.dat"), data);
  }
}

TEST(WindowReadBack, TheFileNamedAtStartAndADroppedFile) {
  StartWindow();
  std::string dir = TempDir();
  DrawMap();
  FileCommand(idCSource, dir + "/start.c");
  std::vector<uint32_t> shown = LeftHalf();
  std::vector<uint8_t> map(map_data, map_data + 16384);

  std::string startDir = MakeStartupDir();
  ResetEditorState();
  ASSERT_EQ(0, chdir(startDir.c_str()));
  startupFile = dir + "/start.c";
  CreateMainWindow(SW_SHOWDEFAULT);
  HeadlessRunUntilIdle();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(LeftHalf(), shown);
  EXPECT_EQ(std::vector<uint8_t>(map_data, map_data + 16384), map);
  startupFile.clear();

  // A drop of the C source over a changed map asks about the map first.
  StartWindow();
  MapCell(1, 1) = 77;
  size_t asked = HeadlessQuestions().size();
  HeadlessQueueQuestionChoice(2);  // キャンセル
  HeadlessDrop({dir + "/start.c"});
  HeadlessRunUntilIdle();
  ASSERT_EQ(HeadlessQuestions().size(), asked + 1);
  EXPECT_NE(HeadlessQuestions().back().text.find("マップ"), std::string::npos) << HeadlessQuestions().back().text;
  EXPECT_EQ(MapCell(1, 1), 77) << "キャンセル drops nothing";
}

TEST(WindowReadBack, RefusalsShowTheirTextAndKeepTheWork) {
  StartWindow();
  std::string dir = TempDir();
  WriteBytes(dir + "/bad.c", {'c', 'h', 'a', 'r', ' ', 'x'});
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
  WriteBytes(dir + "/photo.png", jpeg);
  WriteBytes(dir + "/short.dat", std::vector<uint8_t>(100, 1));
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"/bad.c", "Ｃソースの形式が違います。\n1行目：「cChrBg」がありません。"},
      {"/photo.png", "JPEGの画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。"},
      {"/short.dat", "キャラクタデータは16384バイト必要です。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint32_t> sheet = SheetFromTop(), pal(Pal, Pal + 16);
    std::vector<uint8_t> map(map_data, map_data + 16384);
    HeadlessClearMessageBoxes();
    HeadlessQueueDialogAnswer(dir + c.file);
    HeadlessQueueDialogAnswer("");  // the dialog shown again after the refusal: cancelled
    HeadlessClick(idLoad);
    HeadlessRunUntilIdle();
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.text);
    EXPECT_EQ(SheetFromTop(), sheet);
    EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
    EXPECT_EQ(std::vector<uint8_t>(map_data, map_data + 16384), map);
  }
}

// LOAD of a GIF in the window: the sheet and palette of the PNG it was made from.
TEST(WindowReadBack, LoadOfAGif) {
  if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  std::string dir = TempDir();
  std::vector<uint32_t> pal = {0x000000, 0xFFFFFF, 0xE02040, 0x20C060};
  WriteBytes(dir + "/in.png", MakePng(3, 2, 256, 256, [](int x, int y, int) { return (uint32_t)((x / 8 + y / 16) % 4); }, pal));
  ASSERT_EQ(0, system(("convert '" + dir + "/in.png' -interlace GIF '" + dir + "/in.gif'").c_str()));
  ResetEditorState();
  MakeSheet(0);
  ASSERT_EQ(1, Shown(LoadSheetFile((dir + "/in.png").c_str())));
  std::vector<uint32_t> want = SheetFromTop();

  StartWindow();
  FileCommand(idLoad, dir + "/in.gif");
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(SheetFromTop(), want);
}
