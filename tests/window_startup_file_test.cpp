// The file named on the command line, opened at start through the headless backend: a bitmap as
// the sheet in place of data.bmp, a .map file or a Tiled map as the map (shown in map mode), and a file that
// cannot be read shown with LOAD's message box while the start goes on with data.bmp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/session.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "state/state.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

namespace {

// StartWindowIn with startupFile set, as WinMain sets it from its command line.
void StartWithFile(const std::string& dir, const std::string& file) {
  ResetEditorState();
  if (chdir(dir.c_str()) != 0) FAIL() << dir;
  startupFile = file;
  CreateMainWindow(SW_SHOWDEFAULT);
  HeadlessRunUntilIdle();
}

// What a start without a file gives: the sheet of the folder's data.bmp, reduced.
std::vector<uint32_t> SheetOfDataBmp(const std::string& dir) {
  StartWindowIn(dir);
  return SheetFromTop();
}

// What LOAD gives for this file, pressed in a window started in dir (in map mode for a map):
// the message box it shows first (none when it read the file) and the sheet it then holds.
struct LoadResult {
  RecordedMessageBox box;
  std::vector<uint32_t> sheet;
};
LoadResult WhatLoadGives(const std::string& dir, const std::string& path, bool isMap = false) {
  StartWindowIn(dir);
  if (isMap) {
    HeadlessKey('M');
    HeadlessRunUntilIdle();
    EXPECT_EQ(mapMode, 1);
  }
  HeadlessClearMessageBoxes();
  HeadlessQueueDialogAnswer(path);
  HeadlessQueueDialogAnswer("");  // the dialog again after a refusal: cancelled
  HeadlessClick(idLoad);
  HeadlessRunUntilIdle();
  LoadResult r;
  if (!HeadlessMessageBoxes().empty()) r.box = HeadlessMessageBoxes()[0];
  r.sheet = SheetFromTop();
  return r;
}

}  // namespace

TEST(WindowStartupFile, BitmapsOpenAsTheSheetInPlaceOfDataBmp) {
  std::string dir = MakeStartupDir(), other = TempDir();
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++) table[k] = (uint32_t)(k * 0x101010);
  WriteBytes(other + "/four.bmp", MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 16 + y / 16) % 16); }, table));
  // More than sixteen colours: opened with the same reduction as LOAD.
  WriteBytes(other + "/many.BMP", MakeBmp(24, 256, 256, [](int x, int y) { return (uint32_t)(x * 0x10000 + y * 0x100 + (x ^ y)); }));
  // Any name that does not end in .map is a sheet.
  WriteBytes(other + "/sheet.map.bmp", MakeBmp(4, 256, 256, [](int x, int) { return (uint32_t)(x % 16); }, table));
  // The same picture as a PNG, written by the sheet's own PNG writer.
  std::vector<uint8_t> four = ReadBytes(other + "/four.bmp");
  ResetEditorState();
  ASSERT_EQ(LoadBitmapBytes(four.data(), four.size(), 1).result, 1);
  ASSERT_EQ(SavePng16((other + "/four.png").c_str(), chrSheetBlock).result, 1);
  std::vector<uint32_t> dataSheet = SheetOfDataBmp(dir);
  for (const char* name : {"four.bmp", "many.BMP", "sheet.map.bmp", "four.png"}) {
    SCOPED_TRACE(name);
    std::string path = other + "/" + name;
    LoadResult load = WhatLoadGives(dir, path);
    ASSERT_TRUE(load.box.text.empty()) << load.box.text;
    StartWithFile(dir, path);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(SheetFromTop(), load.sheet);
    EXPECT_NE(SheetFromTop(), dataSheet);
    EXPECT_EQ(curColour, SheetPixel(0, 0));
    EXPECT_EQ(mapMode, 0);
    EXPECT_STREQ(bmpFileName, path.c_str());  // the next LOAD and SAVE start from it
    // The title names it, with nothing unsaved, as after LOAD.
    EXPECT_EQ(HeadlessTextOf(HeadlessMainWindow()), std::string(name) + " - ドッタリオ");
    EXPECT_EQ(UnsavedChanges(), 0);
    EXPECT_EQ(HeadlessPixel(276 + 100, 20 + 100), SheetPixel(100, 100));
  }
}

TEST(WindowStartupFile, MapFilesOpenAsTheMapInMapMode) {
  std::string dir = MakeStartupDir(), other = TempDir();
  std::vector<uint8_t> rows(16384);
  for (size_t i = 0; i < rows.size(); i++) rows[i] = (uint8_t)(i * 7 + i / 128);
  std::vector<uint32_t> dataSheet = SheetOfDataBmp(dir);
  for (const char* name : {"level.map", "LEVEL.MAP"}) {
    SCOPED_TRACE(name);
    std::string path = other + "/" + name;
    WriteBytes(path, rows);
    StartWithFile(dir, path);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(mapMode, 1);
    EXPECT_EQ(magZoom, 16);
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) ASSERT_EQ(MapCell(x, y), rows[y * 128 + x]) << x << "," << y;
    EXPECT_EQ(SheetFromTop(), dataSheet);  // the sheet is still the starting one
    EXPECT_STREQ(mapFileName, path.c_str());
    EXPECT_EQ(bmpFileName[0], 0);
    EXPECT_EQ(UnsavedChanges(), 0);
  }
}

TEST(WindowStartupFile, TiledMapsOpenAsTheMapInMapMode) {
  std::string dir = MakeStartupDir(), other = TempDir();
  std::string csv;
  for (int i = 0; i < 16384; i++) csv += (i ? "," : "") + std::to_string(i % 128 == 5 ? 17 : 1);  // x 5: Tiled's 16, tile 1
  const std::string files[2][2] = {
      {"level.tmx", "<map width=\"128\" height=\"128\"><tileset firstgid=\"1\"/><layer><data encoding=\"csv\">" + csv +
                        "</data></layer></map>"},
      {"LEVEL.TMJ", "{\"width\":128,\"height\":128,\"tilesets\":[{\"firstgid\":1}],\"layers\":[{\"type\":\"tilelayer\",\"data\":[" +
                        csv + "]}]}"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f[0]);
    std::string path = other + "/" + f[0];
    WriteBytes(path, std::vector<uint8_t>(f[1].begin(), f[1].end()));
    StartWithFile(dir, path);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(mapMode, 1);
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) ASSERT_EQ(MapCell(x, y), x == 5 ? 1 : 0) << x << "," << y;
    EXPECT_STREQ(mapFileName, path.c_str());
    EXPECT_EQ(UnsavedChanges(), 0);
  }
}

TEST(WindowStartupFile, UnreadableFilesShowLoadsMessageAndTheStartGoesOn) {
  std::string dir = MakeStartupDir(), other = TempDir();
  WriteBytes(other + "/cut.bmp", std::vector<uint8_t>(30, 'B'));
  WriteBytes(other + "/small.bmp", MakeBmp(24, 64, 64, [](int, int) { return 0x123456u; }));
  WriteBytes(other + "/short.map", std::vector<uint8_t>(100, 3));
  std::vector<uint32_t> dataSheet = SheetOfDataBmp(dir);
  struct Case {
    const char* name;
    bool isMap;
  };
  for (Case c : {Case{"missing.bmp", false}, Case{"cut.bmp", false}, Case{"small.bmp", false},
                 Case{"", false}, Case{"missing.map", true}, Case{"short.map", true}}) {
    SCOPED_TRACE(c.name);
    std::string path = *c.name ? other + "/" + c.name : other;  // "": a folder
    RecordedMessageBox want = WhatLoadGives(dir, path, c.isMap).box;
    ASSERT_FALSE(want.text.empty());
    StartWithFile(dir, path);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, want.text);
    EXPECT_EQ(HeadlessMessageBoxes()[0].title, want.title);
    EXPECT_EQ(SheetFromTop(), dataSheet);
    EXPECT_EQ(mapMode, 0);
    for (int i = 0; i < 16384; i++) ASSERT_EQ(map_data[i], 0) << i;
    EXPECT_EQ(bmpFileName[0], 0);
    EXPECT_EQ(mapFileName[0], 0);
    ASSERT_NE(HeadlessMainWindow(), nullptr);
  }
}

TEST(WindowStartupFile, AFileOfTheStartupFolderAlsoNeedsNoDataBmp) {
  // A folder without start-up files: a sheet named on the command line is all the sheet needs,
  // so only tool.tpt is reported missing.
  std::string dir = TempDir();
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++) table[k] = (uint32_t)(k * 0x110000);
  WriteBytes(dir + "/hero.bmp", MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x + y) % 16); }, table));
  StartWithFile(dir, "hero.bmp");
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find("tool.tpt"), std::string::npos);
  EXPECT_EQ(SheetPixel(3, 4), table[7]);
}
