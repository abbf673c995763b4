// The main window through the headless backend: start-up with its two files, the child
// controls, the view-rectangle normalisation, the sheet view's clipping modes, dropped files and
// shut-down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "anim/anim.h"
#include "app/app.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

// ---- start-up ----------------------------------------------------------------------------------

TEST(WindowStartup, ControlsInOrderWithLabelsIdsAndGeometry) {
  // MakeStartupDir supplies both start-up files, so this start shows no message box and the table
  // describes an undisturbed layout.
  StartWindowIn(MakeStartupDir());
  struct Row {
    const char* cls;
    const char* label;
    int id, x, y, w, h;
  };
  // The table follows the order in which HeadlessControls returns the controls, so a row's
  // position matters as much as its contents. A new control has to be inserted at the matching
  // place, and the fixed indices 37 and 38 used below move with it.
  std::vector<Row> rows = {
      {"BUTTON", "UNDO", 0, 10, 278, 64, 32},       {"BUTTON", "縮小", 1, 74, 278, 64, 32},
      {"BUTTON", "拡大", 2, 138, 278, 64, 32},      {"BUTTON", "ｸﾞﾘｯﾄﾞ", 3, 202, 278, 64, 32},
      {"BUTTON", "←", 4, 16, 398, 26, 32},          {"BUTTON", "→", 5, 74, 398, 26, 32},
      {"BUTTON", "↑", 6, 42, 388, 32, 26},          {"BUTTON", "↓", 7, 42, 414, 32, 26},
      {"BUTTON", "上下反転", 8, 104, 368, 80, 22},  {"BUTTON", "左右反転", 9, 104, 390, 80, 22},
      {"BUTTON", "コピー", 10, 184, 368, 80, 22},   {"BUTTON", "貼り付け", 11, 184, 390, 80, 22},
      {"BUTTON", "SAVE", 12, 104, 420, 80, 26},     {"BUTTON", "LOAD", 13, 184, 420, 80, 26},
      {"BUTTON", "W_View", 14, 269, 368, 60, 20},
  };
  // The sixteen colour buttons take ids 15 to 30 and stack downwards without gaps: k = 15 gives id
  // 30 at y = 260. The tail therefore continues with id 31.
  for (int k = 0; k < 16; k++) rows.push_back({"BUTTON", " ", 15 + k, 650, 20 + 16 * k, 16, 16});
  std::vector<Row> tail = {
      {"BUTTON", "ｱﾆﾒ", 31, 395, 384, 50, 20},   {"BUTTON", "add", 32, 269, 406, 60, 20},
      {"BUTTON", "clear", 33, 269, 426, 60, 20},  {"BUTTON", "MAP", 34, 269, 288, 60, 20},
      {"BUTTON", "cｿｰｽ", 35, 570, 430, 60, 20},  {"BUTTON", "データ", 36, 670, 430, 60, 20},
      {"msctls_trackbar32", "", 0, 395, 404, 50, 20}, {"EDIT", " ", 255, 450, 380, 180, 50},
  };
  rows.insert(rows.end(), tail.begin(), tail.end());

  std::vector<HWND> controls = HeadlessControls();
  // 15 rows, 16 colour buttons and 8 tail rows make 39. This has to be an ASSERT because the loop
  // indexes controls by row and would read past the end of a shorter list.
  ASSERT_EQ(controls.size(), 39u);
  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    int x, y, w, h;
    HeadlessGeometryOf(controls[i], &x, &y, &w, &h);
    EXPECT_EQ(HeadlessClassOf(controls[i]), rows[i].cls);
    EXPECT_EQ(HeadlessTextOf(controls[i]), rows[i].label);
    EXPECT_EQ(HeadlessIdOf(controls[i]), rows[i].id);
    EXPECT_EQ(x, rows[i].x);
    EXPECT_EQ(y, rows[i].y);
    EXPECT_EQ(w, rows[i].w);
    EXPECT_EQ(h, rows[i].h);
    EXPECT_TRUE(HeadlessStyleOf(controls[i]) & WS_CHILD);
    EXPECT_TRUE(HeadlessStyleOf(controls[i]) & WS_VISIBLE);
  }
  // Index 37 is the trackbar, the last row but one. Its start position of 500 is the same value
  // that animInterval has after start-up.
  int lo, hi;
  EXPECT_EQ(HeadlessTrackbarPos(controls[37], &lo, &hi), 500);
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 1100);
  EXPECT_TRUE(HeadlessEnabled(controls[37]));
  // Index 38 is the edit box. Each style is tested on its own, so a failure prints the one that is
  // missing.
  DWORD edit = HeadlessStyleOf(controls[38]);
  for (DWORD style : {WS_VSCROLL, WS_HSCROLL, ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, ES_WANTRETURN})
    EXPECT_TRUE(edit & style) << style;
  EXPECT_EQ(HeadlessTextLimit(controls[38]), 0x40000);
  EXPECT_EQ(HeadlessEditText(), " ");
}

TEST(WindowStartup, StateAfterStartup) {
  StartWindowIn(MakeStartupDir());
  EXPECT_EQ(sheetWidth, 256);
  EXPECT_EQ(sheetHeight, 256);
  EXPECT_EQ(viewX0, 0);
  EXPECT_EQ(viewX1, 16);
  EXPECT_EQ(viewY1, 16);
  EXPECT_EQ(magZoom, 16);
  // The current colour starts as that of the sheet's top-left pixel, and curIndex must point at
  // the palette entry holding the same value.
  EXPECT_EQ(curColour, SheetPixel(0, 0));
  EXPECT_EQ(Pal[curIndex], curColour);
  ASSERT_NE(magnifierBlock, nullptr);
  ASSERT_NE(undoBlock, nullptr);
  ASSERT_NE(toolStripBlock, nullptr);
  EXPECT_EQ(animInterval, 500);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_GE(HeadlessPaintCount(), 1);
}

TEST(WindowStartup, SheetViewAndToolStripShowTheReducedPictures) {
  StartWindowIn(MakeStartupDir());
  // The sheet view away from the green outline of the view rectangle (top-left 18 x 18).
  for (int y = 0; y < 256; y += 3)
    for (int x = 0; x < 256; x += 3) {
      // Only points with both coordinates below 18 are skipped, so (0, 18) and (18, 0) are still
      // compared. The 16 x 16 view starts at (0, 0), which is why its outline falls in this
      // corner.
      if (x < 18 && y < 18) continue;
      ASSERT_EQ(HeadlessPixel(276 + x, 20 + y), SheetPixel(x, y)) << x << "," << y;
    }
  // The tool strip: the bottom-left 319 x 31 of its picture, at (10, 320).
  const uint32_t* strip = DibPixels(toolStripBlock);
  // The picture's rows are stored bottom-up and are w pixels apart. Screen row y = 0 therefore
  // reads stored row 30, and y = 30 reads stored row 0, the bottom line of the picture.
  int w = DibInfo(toolStripBlock)->bmiHeader.biWidth, h = DibInfo(toolStripBlock)->bmiHeader.biHeight;
  for (int y = 0; y < 31; y++)
    for (int x = 0; x < 319; x++) ASSERT_EQ(HeadlessPixel(10 + x, 320 + y), strip[x + (30 - y) * w]) << x << "," << y;
  EXPECT_GE(h, 31);
}

TEST(WindowStartup, MissingStartupFilesGiveBlankPicturesAndNameTheFile) {
  // An empty folder lacks both files. The message order is checked too: tool.tpt is reported
  // before data.bmp.
  StartWindowIn(TempDir());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find("tool.tpt"), std::string::npos);
  EXPECT_NE(HeadlessMessageBoxes()[1].text.find("data.bmp"), std::string::npos);
  EXPECT_EQ(sheetWidth, 256);
  EXPECT_EQ(sheetHeight, 256);
  ASSERT_NE(toolStripBlock, nullptr);
  // The far corner stands for the whole blank sheet, which has the full 256 x 256 size and is
  // filled with palette colour 0.
  EXPECT_EQ(SheetPixel(255, 255), Pal[0]);
  EXPECT_EQ(HeadlessPixel(276 + 100, 20 + 100), Pal[0]);
}

TEST(WindowStartup, RefusedDataFileStillGivesA256Sheet) {
  std::string dir = MakeStartupDir();
  // Overwrites only data.bmp with a well-formed bitmap of the wrong size; tool.tpt stays in place,
  // so both messages expected below concern the sheet.
  WriteBytes(dir + "/data.bmp", MakeBmp(24, 64, 64, [](int, int) { return 0x123456u; }));
  StartWindowIn(dir);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);  // the reader's reason, then the start-up notice
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "画像サイズは256*256しか利用できません。");
  EXPECT_NE(HeadlessMessageBoxes()[1].text.find("data.bmp"), std::string::npos);
  EXPECT_EQ(sheetWidth, 256);
  ASSERT_NE(ChrSheet, nullptr);
}

// ---- the view rectangle before every message ----------------------------------------------------

TEST(WindowSync, EveryMessageNormalisesTheViewRectangle) {
  StartWindowIn(MakeStartupDir());
  struct Case {
    int x0, y0, zoom, wantX0, wantX1, wantY0, wantY1;
  } cases[] = {
      {0, 0, 16, 0, 16, 0, 16},        {248, 0, 16, 240, 256, 0, 16},  {0, 248, 32, 0, 8, 248, 256},
      {200, 200, 2, 128, 256, 128, 256}, {64, 32, 4, 64, 128, 32, 96}, {248, 248, 32, 248, 256, 248, 256},
  };
  // The view spans 256 / zoom pixels, and its start is pulled back when the end would pass 256. At
  // zoom 16 the span is 16, so x0 = 248 becomes 240 to 256; at zoom 32 the span is 8, so 248 stays
  // and ends exactly at 256.
  for (const Case& c : cases) {
    SCOPED_TRACE("view at " + std::to_string(c.x0) + "," + std::to_string(c.y0) + " zoom " + std::to_string(c.zoom));
    viewX0 = c.x0;
    viewY0 = c.y0;
    // Impossible end values show that the ends are recomputed from the start and the zoom, not
    // merely adjusted.
    viewX1 = viewY1 = -5;
    magZoom = (int8_t)c.zoom;
    // SendMessage returns only after the window procedure has handled the message, so the globals
    // can be checked at once without running the loop.
    SendMessage(HeadlessMainWindow(), WM_USER + 99, 0, 0);
    EXPECT_EQ(viewX0, c.wantX0);
    EXPECT_EQ(viewX1, c.wantX1);
    EXPECT_EQ(viewY0, c.wantY0);
    EXPECT_EQ(viewY1, c.wantY1);
  }
}

// ---- sheet view clipping -----------------------------------------------------------------------

TEST(WindowPaint, ClippingModesShowTheTopLeftPartOfTheSheet) {
  StartWindowIn(MakeStartupDir());
  struct Mode {
    int w, h;
  } modes[] = {{224, 144}, {144, 224}, {256, 256}};
  // The modes are listed in the order the button steps through them from the start-up state. The
  // third click returns to the full sheet, which is why viewMode must be 0 after the loop.
  for (const Mode& m : modes) {
    HeadlessClick(idViewMode);
    ASSERT_TRUE(HeadlessRunUntilIdle());
    SCOPED_TRACE(std::to_string(m.w) + "x" + std::to_string(m.h));
    // The last pixel inside the clip must be sheet and the first one beyond it white: with width
    // 224, x = 499 is the last sheet column and x = 500 is blank. Point (100, 100) lies inside all
    // three modes.
    EXPECT_EQ(HeadlessPixel(276 + m.w - 1, 20 + m.h - 1), SheetPixel(m.w - 1, m.h - 1));
    EXPECT_EQ(HeadlessPixel(276 + 100, 20 + 100), SheetPixel(100, 100));
    // The full-width mode has no clipped strip on the right, so there is nothing white to look
    // for.
    if (m.w < 256) {
      EXPECT_EQ(HeadlessPixel(276 + m.w, 20 + 100), 0xFFFFFFu);
    }
    if (m.h < 256) {
      EXPECT_EQ(HeadlessPixel(276 + 100, 20 + m.h), 0xFFFFFFu);
    }
  }
  EXPECT_EQ(viewMode, 0);
}

// ---- drops -------------------------------------------------------------------------------------

TEST(WindowDrop, OnlyTheFirstOfTwoFilesIsLoadedAndTheColourComesFromItsCorner) {
  StartWindowIn(MakeStartupDir());
  std::string dir = TempDir();
  // A deep folder, so the first path is longer than 256 characters and must not be cut.
  std::string deep = dir;
  while (deep.size() < 300) deep += "/folder_with_a_long_name";
  std::filesystem::create_directories(deep);
  std::string first = deep + "/first.bmp", second = dir + "/second.bmp";
  // The index pattern puts colour 0 at (0, 0) and, since 16 / 16 = 1, colour 1 at (16, 0). These
  // are the two pixels checked after the drop.
  WriteBytes(first, MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 16 + y / 32) % 3); },
                            {0x102030, 0x405060, 0x708090}));
  // One solid colour that the first file does not contain, so loading this file instead would fail
  // the pixel checks.
  WriteBytes(second, MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0xF00000, 0x00F000}));
  HeadlessDrop({first, second});
  ASSERT_TRUE(HeadlessRunUntilIdle());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(dropPath, first);
  EXPECT_EQ(SheetPixel(0, 0), 0x102030u);
  EXPECT_EQ(SheetPixel(16, 0), 0x405060u);
  EXPECT_EQ(curColour, 0x102030u);
  EXPECT_EQ(Pal[0], 0x102030u);
  // The magnifier shows the new sheet: its pixel (0, 0) is sheet pixel (0, 0).
  EXPECT_EQ(HeadlessPixel(10, 20), 0x102030u);
}

TEST(WindowDrop, RefusedDropKeepsTheSheetAndStillPicksTheCornerColour) {
  StartWindowIn(MakeStartupDir());
  uint32_t before = SheetPixel(40, 40);
  // A marker colour set by hand, so that the final check can show the drop replaced it even though
  // the file was refused.
  curColour = 0x123456;
  std::string bad = TempDir() + "/small.bmp";
  WriteBytes(bad, MakeBmp(24, 16, 16, [](int, int) { return 0u; }));
  HeadlessDrop({bad});
  ASSERT_TRUE(HeadlessRunUntilIdle());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(SheetPixel(40, 40), before);
  EXPECT_EQ(curColour, SheetPixel(0, 0));
}

// ---- shut-down ---------------------------------------------------------------------------------

TEST(WindowClose, CloseFreesEveryBlockAndEndsTheLoop) {
  StartWindowIn(MakeStartupDir());
  // Nothing has been drawn since the start, so the close raises no question and needs no queued
  // answer.
  HeadlessClose();
  // code starts at -1 so that the 0 expected below must have been written by the loop step.
  int code = -1, r;
  while ((r = MessageLoopStep(&code)) > 0) {
  }
  // The loop also stops on 0, so this check pins down which of the two results ended it.
  EXPECT_EQ(r, -1);
  EXPECT_EQ(code, 0);
  // The block pointers are globals that outlive the window, so they must be reset to null as well
  // as released.
  EXPECT_EQ(chrSheetBlock, nullptr);
  EXPECT_EQ(magnifierBlock, nullptr);
  EXPECT_EQ(undoBlock, nullptr);
  EXPECT_EQ(toolStripBlock, nullptr);
  EXPECT_EQ(HeadlessMainWindow(), nullptr);
}
