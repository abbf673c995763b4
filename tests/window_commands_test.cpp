// The button commands of the main window through the headless backend: every control id in
// sheet and map mode (what changes, whether the hex panel is rewritten, when the window is
// painted), the file dialogs with their shared record and remembered paths, saving and loading
// real files, Load with retry, and the palette swap buttons.
#include <gtest/gtest.h>

#include <functional>

#include "anim/anim.h"
#include "app/app.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

// Distinct per pixel and in no palette entry (the low nibbles are not zero).
uint32_t P(int x, int y) { return 0x400001 + ((uint32_t)x << 12) + ((uint32_t)y << 4); }

// Writes straight into the sheet without rendering, so the magnifier goes on showing the old
// picture until a command redraws it. The EveryId cases rely on this: Shown() equals a P colour
// only if the command re-rendered the view, and the idCopy case expects the two to differ. The
// block is 16 x 16 because a view at zoom 16 covers 256 / 16 = 16 sheet pixels a side.
void PaintViewBlock() {
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) SheetPixel(x, y) = P(x, y);
}

// What the magnifier shows of the view's top-left sheet pixel (zoom 8, 16 or 32).
uint32_t Shown() { return HeadlessPixel(10 + 5, 20 + 5); }

// Filters are label and pattern pairs split by bars, and the tests compare the whole string with
// the recorded dialog, so a changed label or order fails too.
const char sheetFilter[] = "ビットマップ(*.bmp)|*.bmp|PNG画像(*.png)|*.png";
// LOAD offers the GIF and the files the editor writes beside the pictures.
const char sheetLoadFilter[] =
    "ビットマップ(*.bmp)|*.bmp|PNG画像(*.png)|*.png|GIF画像(*.gif)|*.gif|Ｃソース(*.c)|*.c|キャラクタデータ(*.dat)|*.dat";
// Map mode uses this one filter for both saving and loading, whereas the sheet has a longer one
// for loading.
const char mapFilter[] = "マップデータ（仮）(*.map)|*.map|Tiledマップ JSON(*.tmj)|*.tmj|Tiledマップ XML(*.tmx)|*.tmx";
const char cFilter[] = "Ｃソース(*.c)|*.c";
const char datFilter[] = "キャラクタデータ(*.dat)|*.dat";

}  // namespace

// ---- every command id in both modes -------------------------------------------------------------

TEST(WindowCommands, EveryIdInSheetAndMapMode) {
  // What the hex panel must hold after the command: the untouched sentinel, the sheet's text or
  // the map's text.
  const int none = 0, sheetText = 1, mapText = 2;
  // One command in one mode. The setup runs on a fresh window after the view block is painted, and
  // its messages are drained before anything is measured, so its own paints and hex updates do not
  // count.
  struct Case {
    int id, mapMode;
    std::function<void()> setup;
    std::function<void()> check;
    // paintsLater is the running total, not an addition to paintsNow: 1, 1 means one paint inside
    // the handler and no more, while 0, 1 (idViewMode) means the paint arrives with a later
    // message.
    int paintsNow, paintsLater;  // paints while the command is handled, and in all
    int hex;
  };
  auto nothing = [] {};
  // Holds at zoom 8, 16 and 32 alike, because the sampled point lies 5 screen pixels into the view
  // and so still inside the cell of sheet pixel (0, 0).
  auto rendered = [] { EXPECT_EQ(Shown(), P(0, 0)); };
  // One pen click on the top-left sheet pixel, which gives undo a change to take back. P(0, 0) is
  // in no palette entry, so finding it again shows that the old value was restored.
  auto penAtOrigin = [] {
    HeadlessLeftDown(10 + 5, 20 + 5);
    HeadlessLeftUp(10 + 5, 20 + 5);
  };
  // At the starting map zoom of 16, the offset 16 + 5 = 21 falls in the second column and row, so
  // the click puts tile 5 in cell (1, 1). Undo must bring back 0.
  auto mapPenAtOneOne = [] {
    curTile = 5;
    HeadlessLeftDown(10 + 16 + 5, 20 + 16 + 5);
    HeadlessLeftUp(10 + 16 + 5, 20 + 16 + 5);
  };
  // The copy has to be dispatched before the pixel is cleared. The click is only queued, and
  // without the Dispatch the cleared pixel would be copied and the paste could not restore P(0,
  // 0).
  auto copyThenSpoil = [] {
    HeadlessClick(idCopy);
    Dispatch();
    SheetPixel(0, 0) = 0;
  };
  // The arrows move the origin by 4 cells at this zoom. Starting from 8 leaves room both ways, so
  // the results 4 and 12 are not affected by the limit at 0.
  auto mapOrgEight = [] { mapOrgX = mapOrgY = 8; };
  auto addFrame = [] { HeadlessClick(idAnimAdd); };
  // The painted view block is an unsaved change of the sheet: LOAD asks first, answered 保存しない.
  auto notSaved = [] { HeadlessQueueQuestionChoice(1); };
  // Each row gives id, mode, setup, check, paints now, paints in all and hex text. The sheet
  // arrows rotate the view block with wrap-around, so after idRight pixel (0, 0) holds P(15, 0).
  // In map mode the arrows move the map origin and leave the sheet alone, but the flips and paste
  // still edit the sheet, without rewriting the hex panel. Rows that open a dialog queue no file
  // name, so they test the cancelled path; the load rows still expect a paint and new hex text.
  std::vector<Case> cases = {
      {idUndo, 0, penAtOrigin, [] { EXPECT_EQ(SheetPixel(0, 0), P(0, 0)); EXPECT_EQ(Shown(), P(0, 0)); }, 1, 1, sheetText},
      {idZoomOut, 0, nothing, [&] { EXPECT_EQ(magZoom, 8); rendered(); }, 1, 1, sheetText},
      {idZoomIn, 0, nothing, [&] { EXPECT_EQ(magZoom, 32); rendered(); }, 1, 1, sheetText},
      {idGrid, 0, nothing, [&] { EXPECT_EQ(gridOn, 0); rendered(); }, 1, 1, sheetText},
      {idLeft, 0, nothing, [] { EXPECT_EQ(SheetPixel(0, 0), P(1, 0)); EXPECT_EQ(Shown(), P(1, 0)); }, 1, 1, sheetText},
      {idRight, 0, nothing, [] { EXPECT_EQ(SheetPixel(0, 0), P(15, 0)); EXPECT_EQ(Shown(), P(15, 0)); }, 1, 1, sheetText},
      {idUp, 0, nothing, [] { EXPECT_EQ(SheetPixel(0, 0), P(0, 1)); EXPECT_EQ(Shown(), P(0, 1)); }, 1, 1, sheetText},
      {idDown, 0, nothing, [] { EXPECT_EQ(SheetPixel(0, 0), P(0, 15)); EXPECT_EQ(Shown(), P(0, 15)); }, 1, 1, sheetText},
      {idFlipTopBottom, 0, nothing,
       [] { EXPECT_EQ(SheetPixel(0, 0), P(0, 15)); EXPECT_EQ(SheetPixel(3, 15), P(3, 0)); EXPECT_EQ(Shown(), P(0, 15)); },
       1, 1, sheetText},
      {idFlipLeftRight, 0, nothing,
       [] { EXPECT_EQ(SheetPixel(0, 0), P(15, 0)); EXPECT_EQ(SheetPixel(15, 4), P(0, 4)); EXPECT_EQ(Shown(), P(15, 0)); },
       1, 1, sheetText},
      {idCopy, 0, nothing, [] { EXPECT_EQ(clipWidth, 16); EXPECT_NE(Shown(), P(0, 0)); }, 0, 0, none},
      {idPaste, 0, copyThenSpoil, [&] { EXPECT_EQ(SheetPixel(0, 0), P(0, 0)); EXPECT_EQ(undoSheetTaken, 1); rendered(); },
       1, 1, sheetText},
      {idSave, 0, nothing, [] { EXPECT_TRUE(HeadlessDialogs().back().save); EXPECT_EQ(HeadlessDialogs().back().filter, sheetFilter); },
       0, 0, none},
      {idLoad, 0, notSaved,
       [&] { EXPECT_EQ(HeadlessQuestions().size(), 1u); EXPECT_FALSE(HeadlessDialogs().back().save); rendered(); },
       1, 1, sheetText},
      {idViewMode, 0, nothing, [] { EXPECT_EQ(viewMode, 1); EXPECT_EQ(HeadlessPixel(276 + 230, 20 + 10), 0xFFFFFFu); }, 0, 1, none},
      {idAnim, 0, nothing, [] { EXPECT_EQ(animOn, 1); }, 0, 0, none},
      {idAnimAdd, 0, nothing, [] { EXPECT_EQ(animCount, 1); EXPECT_EQ(animFrames[0].x1, 16); }, 1, 1, none},
      {idAnimClear, 0, addFrame, [] { EXPECT_EQ(animCount, 0); }, 1, 1, none},
      {idMap, 0, nothing, [] { EXPECT_EQ(mapMode, 1); }, 1, 1, mapText},
      {idCSource, 0, nothing, [] { EXPECT_EQ(HeadlessDialogs().back().filter, cFilter); }, 0, 0, none},
      {idChrData, 0, nothing, [] { EXPECT_EQ(HeadlessDialogs().back().filter, datFilter); }, 0, 0, none},

      {idUndo, 1, mapPenAtOneOne, [] { EXPECT_EQ(MapCell(1, 1), 0); EXPECT_EQ(mapMode, 1); }, 1, 1, mapText},
      {idZoomOut, 1, nothing, [] { EXPECT_EQ(mapZoom, 8); }, 1, 1, mapText},
      {idZoomIn, 1, nothing, [] { EXPECT_EQ(mapZoom, 32); }, 1, 1, mapText},
      {idGrid, 1, nothing, [] { EXPECT_EQ(gridOn, 0); EXPECT_NE(HeadlessPixel(65, 35), 0xFF0000u); }, 1, 1, none},
      {idLeft, 1, mapOrgEight, [] { EXPECT_EQ(mapOrgX, 4); EXPECT_EQ(SheetPixel(0, 0), P(0, 0)); }, 1, 1, mapText},
      {idRight, 1, mapOrgEight, [] { EXPECT_EQ(mapOrgX, 12); }, 1, 1, mapText},
      {idUp, 1, mapOrgEight, [] { EXPECT_EQ(mapOrgY, 4); }, 1, 1, mapText},
      {idDown, 1, mapOrgEight, [] { EXPECT_EQ(mapOrgY, 12); }, 1, 1, mapText},
      {idFlipTopBottom, 1, nothing, [] { EXPECT_EQ(SheetPixel(0, 0), P(0, 15)); }, 1, 1, none},
      {idFlipLeftRight, 1, nothing, [] { EXPECT_EQ(SheetPixel(0, 0), P(15, 0)); }, 1, 1, none},
      {idCopy, 1, nothing, [] { EXPECT_EQ(clipWidth, 16); }, 0, 0, none},
      {idPaste, 1, copyThenSpoil, [] { EXPECT_EQ(SheetPixel(0, 0), P(0, 0)); EXPECT_EQ(undoMapTaken, 1); }, 1, 1, none},
      {idSave, 1, nothing, [] { EXPECT_TRUE(HeadlessDialogs().back().save); EXPECT_EQ(HeadlessDialogs().back().filter, mapFilter); },
       0, 0, none},
      {idLoad, 1, nothing, [] { EXPECT_FALSE(HeadlessDialogs().back().save); EXPECT_EQ(HeadlessDialogs().back().filter, mapFilter); },
       1, 1, mapText},
      {idViewMode, 1, nothing, [] { EXPECT_EQ(viewMode, 1); }, 0, 1, none},
      {idAnim, 1, nothing, [] { EXPECT_EQ(animOn, 1); }, 0, 0, none},
      {idAnimAdd, 1, nothing, [] { EXPECT_EQ(animCount, 1); }, 1, 1, none},
      {idAnimClear, 1, addFrame, [] { EXPECT_EQ(animCount, 0); }, 1, 1, none},
      {idMap, 1, nothing, [&] { EXPECT_EQ(mapMode, 0); rendered(); }, 1, 1, sheetText},
      {idCSource, 1, nothing, [] { EXPECT_EQ(HeadlessDialogs().back().filter, cFilter); }, 0, 0, none},
      {idChrData, 1, nothing, [] { EXPECT_EQ(HeadlessDialogs().back().filter, datFilter); }, 0, 0, none},
  };
  // Adds the sixteen swap buttons in both modes. The selection starts on a different entry from
  // the target (1 for button 0, otherwise 0), so the check on curIndex cannot pass without the
  // command.
  for (int mode = 0; mode < 2; mode++)
    for (int k = 0; k < 16; k++)
      cases.push_back({idPalSwap0 + k, mode, [k] { curIndex = k == 0 ? 1 : 0; },
                       [k, mode] {
                         EXPECT_EQ(curIndex, k);
                         if (!mode) {
                           // The swap recolours only pixels that match a palette entry. The P
                           // colours match none, so the pixel keeps its value, and seeing it in
                           // the magnifier shows that the view was re-rendered.
                           EXPECT_EQ(Shown(), P(0, 0));
                         }
                       },
                       1, 1, mode ? none : sheetText});
  // Ids above 36 do nothing, whatever the notification code.
  for (int mode = 0; mode < 2; mode++)
    for (int id : {37, 100, (int)idHexPanel}) cases.push_back({id, mode, nothing, [] { EXPECT_EQ(viewMode, 0); }, 0, 0, none});

  // Every case gets a new window, so zoom, clipboard, undo and frames from one case cannot reach
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + (c.mapMode ? " map mode" : " sheet mode"));
    StartWindow();
    if (c.mapMode) HeadlessKey('M');
    Dispatch();
    PaintViewBlock();
    c.setup();
    Dispatch();
    // Any rewrite of the panel replaces this text, so finding it afterwards means the command left
    // the panel alone. It must come after the setup's Dispatch, or the setup could overwrite it.
    SetHexSentinel();
    int paints = HeadlessPaintCount();
    // Ids past idChrData are posted as raw messages with a notification code in the high word: id
    // 37 goes out as 0x03000025. The handler must look at the low word alone to recognise the id.
    if (c.id <= idChrData)
      HeadlessClick(c.id);
    else
      PostMessage(HeadlessMainWindow(), WM_COMMAND, (WPARAM)(c.id | (0x0300 << 16)), 0);
    // A single turn of the loop handles just the queued command, which separates paints made
    // inside the handler from those that follow in Dispatch. A result of 1 means a message was
    // handled; 0 would mean the loop was idle.
    int code;
    ASSERT_EQ(MessageLoopStep(&code), 1);
    EXPECT_EQ(HeadlessPaintCount() - paints, c.paintsNow);
    Dispatch();
    EXPECT_EQ(HeadlessPaintCount() - paints, c.paintsLater);
    // The expected text is built after the command has run, so it describes the new state,
    // including a moved view or a switched mode.
    std::string want = c.hex == none ? "sentinel" : c.hex == sheetText ? SheetHexNow() : MapHexNow();
    EXPECT_EQ(HeadlessEditText(), want);
    c.check();
  }
}

// A zoom button at its limit keeps the zoom but still paints once. The modes differ in the hex
// panel: the sheet rewrites it even though nothing changed, while the map leaves it alone, unlike
// a map zoom that does change.
TEST(WindowCommands, ZoomButtonsAtTheirLimits) {
  struct Case {
    int mapMode, zoom, id, paints;
    bool hexRewritten;
  } cases[] = {{0, 32, idZoomIn, 1, true}, {0, 2, idZoomOut, 1, true}, {1, 32, idZoomIn, 1, false}, {1, 4, idZoomOut, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mapMode) + " zoom " + std::to_string(c.zoom));
    StartWindow();
    if (c.mapMode) HeadlessKey('M');
    Dispatch();
    if (c.mapMode)
      mapZoom = (uint8_t)c.zoom;
    else
      magZoom = (int8_t)c.zoom;
    SheetPixel(0, 0) = P(0, 0);
    SetHexSentinel();
    int paints = HeadlessPaintCount();
    HeadlessClick(c.id);
    Dispatch();
    EXPECT_EQ(c.mapMode ? (int)mapZoom : (int)magZoom, c.zoom);
    EXPECT_EQ(HeadlessPaintCount() - paints, c.paints);
    EXPECT_EQ(HeadlessEditText(), c.hexRewritten ? SheetHexNow() : "sentinel");
    // Reads the very corner of the magnifier instead of calling Shown(). At zoom 2 a sheet pixel
    // is 2 screen pixels wide, so Shown()'s offset of 5 would land on sheet pixel (2, 2).
    if (!c.mapMode) {
      EXPECT_EQ(HeadlessPixel(10, 20), P(0, 0));
    }
  }
}

// ---- dialogs -----------------------------------------------------------------------------------

TEST(WindowDialogs, TitlesFiltersFixedFieldsAndFourRememberedPaths) {
  StartWindow();
  std::string dir = TempDir();
  std::string bmp = dir + "/sheet.bmp", c = dir + "/out.c", dat = dir + "/out.dat", map = dir + "/field.map";
  // The steps depend on their order. The first use of each kind starts with an empty path and
  // answers with a file; a later use must offer that file again although other kinds were used in
  // between. An empty answer cancels, which must not erase the remembered path. Step 7 opens the C
  // source dialog in map mode and expects the path given in sheet mode, so that path is shared by
  // both modes.
  struct Step {
    int mapMode, id;
    std::string answer;
    bool save;
    const char* title;
    const char* filter;
    std::string initialPath;
    const char* defExt;  // each kind's own extension, added to a bare name
  } steps[] = {
      {0, idSave, bmp, true, saveDialogTitle, sheetFilter, "", "bmp"},
      {0, idLoad, "", false, openDialogTitle, sheetLoadFilter, bmp, "bmp"},
      {0, idCSource, c, true, saveDialogTitle, cFilter, "", "c"},
      {0, idChrData, dat, true, saveDialogTitle, datFilter, "", "dat"},
      {1, idSave, map, true, saveDialogTitle, mapFilter, "", "map"},
      {1, idLoad, "", false, openDialogTitle, mapFilter, map, "map"},
      {1, idCSource, "", true, saveDialogTitle, cFilter, c, "c"},
      {0, idChrData, "", true, saveDialogTitle, datFilter, dat, "dat"},
      {0, idSave, "", true, saveDialogTitle, sheetFilter, bmp, "bmp"},
  };
  size_t n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(n + 1));
    // idMap toggles, so it is clicked only when the mode differs. Both clicks wait in the queue
    // and the single Dispatch below handles them in order.
    if (mapMode != s.mapMode) HeadlessClick(idMap);
    HeadlessQueueDialogAnswer(s.answer);
    HeadlessClick(s.id);
    Dispatch();
    // Exactly one more dialog per step, cancelled ones included.
    ASSERT_EQ(HeadlessDialogs().size(), ++n);
    const RecordedDialog& d = HeadlessDialogs().back();
    EXPECT_EQ(d.save, s.save);
    EXPECT_EQ(d.title, s.title);
    EXPECT_EQ(d.filter, s.filter);
    EXPECT_EQ(d.defExt, s.defExt);
    EXPECT_EQ(d.flags, 6u);
    EXPECT_EQ(d.initialPath, s.initialPath);
  }
  // 32886 is 118 bytes of headers and colour table plus 65536 / 2 bytes of nibbles; the map's
  // 16384 is 128 * 128 cells of one byte.
  EXPECT_EQ(ReadBytes(bmp).size(), 32886u);
  EXPECT_EQ(ReadBytes(dat).size(), 16384u);
  EXPECT_EQ(ReadBytes(map).size(), 16384u);
  EXPECT_FALSE(ReadBytes(c).empty());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // The record's fixed fields, as every message leaves them.
  EXPECT_EQ(fileDialog.lStructSize, 76u);
  EXPECT_EQ(fileDialog.hwndOwner, HeadlessMainWindow());
  EXPECT_EQ(fileDialog.nFilterIndex, 1u);
}

TEST(WindowDialogs, SheetSaveThenLoadRestoresTheSheetAndTakesTheCornerColour) {
  StartWindow();
  std::string path = TempDir() + "/round.bmp";
  uint32_t corner = SheetPixel(0, 0), inner = SheetPixel(100, 37);
  uint32_t pal[16];
  for (int k = 0; k < 16; k++) pal[k] = Pal[k];
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(idSave);
  Dispatch();
  ASSERT_EQ(ReadBytes(path).size(), 32886u);

  // The next palette index, wrapping from 15 to 0. Pixels and current colour are all moved away
  // from the saved values, so only the load can bring them back.
  int other = (PalIndexOf(corner) + 1) % 16;
  SheetPixel(0, 0) = Pal[other];
  SheetPixel(100, 37) = Pal[other];
  curColour = Pal[other];
  HeadlessQueueQuestionChoice(1);  // the changes are not to be saved
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(SheetPixel(0, 0), corner);
  EXPECT_EQ(SheetPixel(100, 37), inner);
  for (int k = 0; k < 16; k++) EXPECT_EQ(Pal[k], pal[k]) << k;
  // curColour was set to another entry before the load, so this shows that it is taken from pixel
  // (0, 0) of the loaded picture.
  EXPECT_EQ(curColour, corner);
  EXPECT_EQ(Shown(), corner);
  EXPECT_EQ(HeadlessDialogs().size(), 2u);
}

TEST(WindowDialogs, MapSaveThenLoadRestoresTheMapAndItsHexText) {
  StartWindow();
  HeadlessKey('M');
  Dispatch();
  // MapCell takes the column first. Cell (1, 2) is therefore byte 2 * 128 + 1 = 257 of the file,
  // and cell (5, 0) is byte 5; swapped coordinates would show up in the byte checks.
  MapCell(1, 2) = 77;
  MapCell(5, 0) = 3;
  std::string path = TempDir() + "/field.map";
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(idSave);
  Dispatch();
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 16384u);
  EXPECT_EQ(bytes[2 * 128 + 1], 77);  // row-major in the file
  EXPECT_EQ(bytes[0 * 128 + 5], 3);

  MapCell(1, 2) = 0;
  MapCell(5, 0) = 0;
  SetHexSentinel();
  HeadlessQueueQuestionChoice(1);  // the changes are not to be saved
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(MapCell(1, 2), 77);
  EXPECT_EQ(MapCell(5, 0), 3);
  EXPECT_EQ(HeadlessEditText(), MapHexNow());
}

TEST(WindowDialogs, SheetLoadRetriesAfterARefusedFile) {
  std::string dir = TempDir();
  std::string bad = dir + "/small.bmp", good = dir + "/good.bmp";
  WriteBytes(bad, MakeBmp(24, 64, 64, [](int, int) { return 0x123456u; }));
  // The left half has index 0 and the right half index 1, since x / 128 is 1 from x = 128 on.
  // Pixel (200, 9) must therefore load as the second colour.
  WriteBytes(good, MakeBmp(4, 256, 256, [](int x, int) { return (uint32_t)(x / 128); }, {0x102030, 0xF0E0D0}));
  // One off the refused file's fill colour, so a pixel copied from that file before the refusal
  // could not pass for the marker.
  const uint32_t marker = 0x123457;

  // A refused file, then cancel: the colour is still taken from pixel (0, 0) and the view re-rendered.
  StartWindow();
  SheetPixel(0, 0) = marker;
  curColour = Pal[3];
  HeadlessQueueQuestionChoice(1);  // the marker is not to be saved
  // A refused file brings the dialog up again, so the load takes a second answer; the empty one
  // ends the retries.
  HeadlessQueueDialogAnswer(bad);
  HeadlessQueueDialogAnswer("");
  int paints = HeadlessPaintCount();
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(HeadlessDialogs().size(), 2u);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "画像サイズは256*256しか利用できません。");
  EXPECT_EQ(SheetPixel(0, 0), marker);
  EXPECT_EQ(curColour, marker);
  EXPECT_EQ(Shown(), marker);
  // Two dialogs and a message box still make one paint, because the command paints once at its end
  // and not for each attempt.
  EXPECT_EQ(HeadlessPaintCount() - paints, 1);

  // A refused file, then a good one.
  StartWindow();
  // No question is queued here: the new window has no unsaved changes, so the load goes straight
  // to the dialog.
  HeadlessQueueDialogAnswer(bad);
  HeadlessQueueDialogAnswer(good);
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(HeadlessDialogs().size(), 2u);
  // Even a refused file is remembered, and the retry starts from its path.
  EXPECT_EQ(HeadlessDialogs()[1].initialPath, bad);
  EXPECT_EQ(SheetPixel(0, 0), 0x102030u);
  EXPECT_EQ(SheetPixel(200, 9), 0xF0E0D0u);
  EXPECT_EQ(curColour, 0x102030u);
  EXPECT_EQ(Shown(), 0x102030u);

  // Cancel at once: nothing changes, but the view is still re-rendered and the window painted.
  StartWindow();
  SheetPixel(0, 0) = marker;
  curColour = Pal[3];
  paints = HeadlessPaintCount();
  HeadlessQueueQuestionChoice(1);
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(HeadlessDialogs().size(), 1u);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // Unlike the refused file followed by a cancel above, a cancel on the first dialog leaves the
  // current colour alone.
  EXPECT_EQ(curColour, Pal[3]);
  EXPECT_EQ(Shown(), marker);
  EXPECT_EQ(HeadlessPaintCount() - paints, 1);
}

TEST(WindowDialogs, MapLoadRetriesAfterAShortFile) {
  std::string dir = TempDir();
  std::string shortFile = dir + "/short.map", good = dir + "/good.map";
  WriteBytes(shortFile, std::vector<uint8_t>(100, 9));
  std::vector<uint8_t> bytes(16384, 0);
  // Row 3, column 2, byte 386, which must come back as MapCell(2, 3). The short file is filled
  // with 9, so a 9 left in the map would show in the check of cell (0, 0).
  bytes[3 * 128 + 2] = 44;
  WriteBytes(good, bytes);

  StartWindow();
  HeadlessKey('M');
  Dispatch();
  SetHexSentinel();
  HeadlessQueueDialogAnswer(shortFile);
  HeadlessQueueDialogAnswer(good);
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(HeadlessDialogs().size(), 2u);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(MapCell(2, 3), 44);
  EXPECT_EQ(MapCell(0, 0), 0);
  EXPECT_EQ(HeadlessEditText(), MapHexNow());

  // Cancel at once: the map stays, the window is painted.
  MapCell(2, 3) = 45;
  int paints = HeadlessPaintCount();
  HeadlessQueueQuestionChoice(1);  // not saved over good.map
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(MapCell(2, 3), 45);
  EXPECT_EQ(HeadlessPaintCount() - paints, 1);
}

// ---- palette swap buttons ----------------------------------------------------------------------

TEST(WindowPalette, SwapButtonsExchangeEntriesAndPixelsAndMoveTheSelection) {
  StartWindow();
  // A probe pixel of every palette index.
  int probeX[16], probeY[16], probeIndex[16], probes = 0;
  // Finding a pixel raises probes to k + 1, which also ends the y loop. An entry whose colour
  // appears earlier in the palette is passed over, because PalIndexOf resolves that colour to the
  // earlier index. The grid of every third pixel is enough for a sample.
  for (int k = 0; k < 16; k++) {
    for (int y = 0; y < 256 && probes == k; y += 3)
      for (int x = 0; x < 256; x += 3)
        if (SheetPixel(x, y) == Pal[k] && PalIndexOf(Pal[k]) == k) {
          probeX[probes] = x;
          probeY[probes] = y;
          probeIndex[probes++] = k;
          break;
        }
    // Falls back to pixel (0, 0) with its own index, so that all sixteen probes are filled in and
    // the final loop can check them without exceptions.
    if (probes == k) {  // no pixel of this index
      probeX[probes] = probeY[probes] = 0;
      probeIndex[probes++] = PalIndexOf(SheetPixel(0, 0));
    }
  }
  // Selects entry 3 by clicking its row in the palette column: rows are 16 high from y = 20, and
  // (72 - 20) / 16 = 3.
  HeadlessLeftDown(560, 20 + 16 * 3 + 4);
  Dispatch();
  ASSERT_EQ(curIndex, 3);
  uint32_t selected = curColour;
  // Takes in both ends of the palette. The second 7 swaps the selected entry with itself, which
  // must change nothing. The last target is 12, the row that the final check of the palette column
  // reads.
  for (int target : {0, 15, 7, 7, 1, 12}) {
    SCOPED_TRACE(target);
    int from = curIndex;
    // Both colours are read before the click, since the swap overwrites them.
    uint32_t a = Pal[from], b = Pal[target];
    HeadlessClick(idPalSwap0 + target);
    Dispatch();
    EXPECT_EQ(Pal[target], a);
    EXPECT_EQ(Pal[from], b);
    EXPECT_EQ(curIndex, target);
    // The selection follows its colour to the new slot, so curIndex changes on each real swap
    // while curColour stays the same throughout.
    EXPECT_EQ(curColour, selected);
    EXPECT_EQ(Pal[curIndex], selected);
    // Each pixel keeps its index: the colours of the two entries change places in the picture.
    for (int p = 0; p < 16; p++)
      EXPECT_EQ(SheetPixel(probeX[p], probeY[p]), Pal[probeIndex[p]]) << "probe " << p;
  }
  // The palette column shows the swapped entries.
  EXPECT_EQ(HeadlessPixel(566, 20 + 16 * 12 + 8), selected & 0xF0F0F0);
}
