// The working session through the headless backend: the title with the sheet's file name and the
// unsaved mark through load, draw, save and export; the close question naming what changed; the
// recovery copies written every thirty seconds and at the session's end, offered at the next
// start, restored or removed, and never written over the user's files; the minimum window size;
// the shortcuts and the wheel.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/session.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

std::string Title() { return HeadlessTextOf(HeadlessMainWindow()); }

// A pen dot with the real input at sheet pixel (x, y) of the view (zoom 16, view at (0, 0)), in a
// palette colour that pixel does not have.
void DrawDot(int x = 0, int y = 0) {
  for (int k = 0; k < 16; k++)
    if (Pal[k] != SheetPixel(x, y)) curColour = Pal[k];
  HeadlessLeftDown(10 + 16 * x + 8, 20 + 16 * y + 8);
  HeadlessLeftUp(10 + 16 * x + 8, 20 + 16 * y + 8);
  Dispatch();
}

// A tile placed with the real input in map mode, back in sheet mode afterwards.
void PlaceMapTile() {
  HeadlessKey('M');
  Dispatch();
  curTile = 7;
  HeadlessLeftDown(10 + 40, 20 + 40);
  HeadlessLeftUp(10 + 40, 20 + 40);
  HeadlessKey('M');
  Dispatch();
}

void SaveAs(int id, const std::string& path) {
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(id);
  Dispatch();
}

// The .info of a sheet saved as the 16-colour bitmap sheet and a map without a file.
std::vector<uint8_t> InfoOf(const std::string& sheet) {
  std::vector<uint8_t> info;
  for (const std::string& field : {std::string("1"), std::string("1"), sheet, std::string("0"), std::string()}) {
    info.insert(info.end(), field.begin(), field.end());
    info.push_back(0);
  }
  return info;
}

}  // namespace

// ---- the title ---------------------------------------------------------------------------------

TEST(WindowSession, TitleNamesTheSheetFileAndMarksUnsavedChanges) {
  StartWindow();
  EXPECT_EQ(Title(), "ドッタリオ") << "no file loaded yet";
  DrawDot();
  EXPECT_EQ(Title(), "*ドッタリオ");

  std::string dir = TempDir();
  SaveAs(idSave, dir + "/hero.bmp");
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
  DrawDot(3, 4);
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  HeadlessClick(idUndo);
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ") << "undo back to the saved pixels";

  // A palette level is a change of the sheet too.
  HeadlessLeftDown(336 + 16 * 15 + 4, 300 + 4);
  Dispatch();
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  // Exports are not saves.
  SaveAs(idCSource, dir + "/hero.c");
  SaveAs(idChrData, dir + "/hero.dat");
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  SaveAs(idSave, dir + "/hero.bmp");
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");

  // The map: a change marks, its save clears, the name stays the sheet's.
  PlaceMapTile();
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  HeadlessKey('M');
  Dispatch();
  SaveAs(idSave, dir + "/field.map");
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
  HeadlessKey('M');
  Dispatch();

  // A load names the file loaded; a refused one changes nothing.
  WriteBytes(dir + "/bad.bmp", {'B', 'M', 1, 2});
  HeadlessQueueDialogAnswer(dir + "/bad.bmp");
  HeadlessQueueDialogAnswer("");
  HeadlessClick(idLoad);
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
  WriteBytes(dir + "/other.bmp", ReadBytes(dir + "/hero.bmp"));
  DrawDot();
  HeadlessQueueQuestionChoice(1);  // LOAD asks first; the dot is not saved
  SaveAs(idLoad, dir + "/other.bmp");
  EXPECT_EQ(Title(), "other.bmp - ドッタリオ");
  // A dropped file as well.
  HeadlessDrop({dir + "/hero.bmp"});
  Dispatch();
  EXPECT_EQ(Title(), "hero.bmp - ドッタリオ");
  // A name in Shift_JIS from an old archive shows as the characters it spells.
  const std::string shiftJis = "\x83\x65\x83\x58\x83\x67.bmp";  // テスト.bmp
  WriteBytes(dir + "/" + shiftJis, ReadBytes(dir + "/hero.bmp"));
  HeadlessDrop({dir + "/" + shiftJis});
  Dispatch();
  EXPECT_EQ(Title(), "テスト.bmp - ドッタリオ");
  EXPECT_EQ(sheetFileName, dir + "/" + shiftJis) << "the file itself is kept by its bytes";
}

// ---- the close question ------------------------------------------------------------------------

TEST(WindowSession, CloseAsksOnlyWithUnsavedChangesAndNamesThem) {
  struct Case {
    const char* name;
    bool sheet, map;
    const char* text;  // "": no question
  } cases[] = {
      {"nothing changed", false, false, ""},
      {"sheet", true, false, "保存していない変更があります（シート）。保存しますか？"},
      {"map", false, true, "保存していない変更があります（マップ）。保存しますか？"},
      {"both", true, true, "保存していない変更があります（シート／マップ）。保存しますか？"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWindow();
    if (c.sheet) DrawDot();
    if (c.map) PlaceMapTile();
    if (*c.text) {
      // Escape (キャンセル) keeps the window and the changes; 保存しない closes.
      HeadlessQueueQuestionChoice(-1);
      HeadlessClose();
      ASSERT_TRUE(HeadlessRunUntilIdle());
      ASSERT_EQ(HeadlessQuestions().size(), 1u);
      const RecordedQuestion& q = HeadlessQuestions()[0];
      EXPECT_EQ(q.text, c.text);
      EXPECT_EQ(q.okLabel, "保存");
      EXPECT_EQ(q.middleLabel, "保存しない");
      EXPECT_EQ(q.cancelLabel, "キャンセル");
      EXPECT_EQ(q.defaultIndex, 0) << "Return saves: it keeps the work too";
      EXPECT_NE(HeadlessMainWindow(), nullptr);
      EXPECT_EQ(UnsavedChanges(), (c.sheet ? changeSheet : 0) | (c.map ? changeMap : 0));
      HeadlessQueueQuestionChoice(1);
    }
    HeadlessClose();
    EXPECT_FALSE(HeadlessRunUntilIdle()) << "the window closed and the loop ended";
    EXPECT_EQ(HeadlessQuestions().size(), *c.text ? 2u : 0u);
    EXPECT_EQ(HeadlessMainWindow(), nullptr);
  }
  ResetEditorState();
}

// ---- recovery copies ---------------------------------------------------------------------------

TEST(WindowSession, RecoveryCopiesEveryThirtySecondsWhileUnsavedAndGoneAfterTheSave) {
  StateHome state;
  StartWindow();
  HeadlessAdvanceClock(31000);
  Dispatch();
  EXPECT_FALSE(FileExists(state.recovery + "/sheet.bmp")) << "nothing unsaved, nothing written";

  std::string dir = TempDir();
  SaveAs(idSave, dir + "/hero.bmp");
  std::vector<uint8_t> saved = ReadBytes(dir + "/hero.bmp");
  struct stat before;
  ASSERT_EQ(stat((dir + "/hero.bmp").c_str(), &before), 0);
  DrawDot(5, 5);
  HeadlessAdvanceClock(29000);
  Dispatch();
  EXPECT_FALSE(FileExists(state.Sheet())) << "not before the interval";
  HeadlessAdvanceClock(2000);
  Dispatch();
  ASSERT_TRUE(FileExists(state.Sheet()));
  EXPECT_FALSE(FileExists(state.Map())) << "only what changed";
  EXPECT_EQ(ReadBytes(state.Info()), InfoOf(dir + "/hero.bmp"));
  // The copy is the sheet as it is now, written as the bitmap writer writes it.
  std::string check = TempDir() + "/now.bmp";
  ASSERT_EQ(SaveBitmap16(check.c_str(), chrSheetBlock).result, 1);
  EXPECT_EQ(ReadBytes(state.Sheet()), ReadBytes(check));
  // The user's file is untouched, and no stray temporary is left beside the copies.
  struct stat after;
  ASSERT_EQ(stat((dir + "/hero.bmp").c_str(), &after), 0);
  EXPECT_EQ(ReadBytes(dir + "/hero.bmp"), saved);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  PlaceMapTile();
  HeadlessAdvanceClock(30000);
  Dispatch();
  EXPECT_TRUE(FileExists(state.Map()));

  // Saving the sheet removes its copy; the map's stays until the map is saved.
  SaveAs(idSave, dir + "/hero.bmp");
  EXPECT_FALSE(FileExists(state.Sheet()));
  EXPECT_TRUE(FileExists(state.Map()));
  HeadlessKey('M');
  Dispatch();
  SaveAs(idSave, dir + "/field.map");
  EXPECT_FALSE(FileExists(state.Map()));
  EXPECT_FALSE(FileExists(state.Info()));
  EXPECT_TRUE(FileExists(state.recovery + "/" + RecoveryName(copyLock))) << "held while the editor runs";
  ResetEditorState();
}

TEST(WindowSession, SessionEndWritesTheCopiesAndTheNextStartRestoresThem) {
  StateHome state;
  std::string dir = TempDir();
  StartWindow();
  SaveAs(idSave, dir + "/hero.bmp");
  DrawDot(2, 3);
  PlaceMapTile();
  uint32_t drawn = SheetPixel(2, 3);
  std::string sheetCopy = state.Sheet(), mapCopy = state.Map();
  HeadlessEndSession();
  EXPECT_FALSE(HeadlessRunUntilIdle()) << "the session's end closes the window without a question";
  EXPECT_TRUE(HeadlessQuestions().empty());
  ASSERT_TRUE(FileExists(sheetCopy));
  ASSERT_TRUE(FileExists(mapCopy));

  // The next start: asked, restored; still unsaved, under the sheet's own name. The restored work
  // is this editor's own copies now; the ended editor's are gone.
  StartWindow();
  ASSERT_NE(SheetPixel(2, 3), drawn);
  HeadlessQueueQuestionChoice(0);
  OfferRecovery();
  Dispatch();
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  const RecordedQuestion& q = HeadlessQuestions()[0];
  EXPECT_EQ(q.text.rfind("前回保存されなかった変更があります（hero.bmp、", 0), 0u) << q.text;
  EXPECT_NE(q.text.find("）。復元しますか？"), std::string::npos) << q.text;
  EXPECT_EQ(q.okLabel, "復元");
  EXPECT_EQ(q.middleLabel, "破棄");
  EXPECT_EQ(q.cancelLabel, "後で");
  EXPECT_EQ(q.defaultIndex, 0);
  EXPECT_EQ(SheetPixel(2, 3), drawn);
  EXPECT_EQ(MapCell(2, 2), 7);
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  EXPECT_STREQ(bmpFileName, (dir + "/hero.bmp").c_str()) << "SAVE offers the sheet's own file";
  EXPECT_FALSE(FileExists(sheetCopy));
  EXPECT_FALSE(FileExists(mapCopy));
  sheetCopy = state.Sheet();
  mapCopy = state.Map();
  EXPECT_TRUE(FileExists(sheetCopy)) << "kept until saved or closed";
  EXPECT_TRUE(FileExists(mapCopy));

  // That editor ends without a word; at the start after that 破棄 removes its copies and the
  // start-up sheet stays.
  ResetEditorState();
  StartWindow();
  HeadlessQueueQuestionChoice(1);
  OfferRecovery();
  Dispatch();
  EXPECT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_NE(SheetPixel(2, 3), drawn);
  EXPECT_EQ(Title(), "ドッタリオ");
  EXPECT_FALSE(FileExists(sheetCopy));
  EXPECT_FALSE(FileExists(mapCopy));

  // No copies, no question; a close that lets the changes go removes them.
  ResetEditorState();
  StartWindow();
  OfferRecovery();
  EXPECT_TRUE(HeadlessQuestions().empty());
  DrawDot();
  HeadlessAdvanceClock(30000);
  Dispatch();
  sheetCopy = state.Sheet();
  std::string lock = state.recovery + "/" + RecoveryName(copyLock);
  ASSERT_TRUE(FileExists(sheetCopy));
  HeadlessQueueQuestionChoice(1);
  HeadlessClose();
  EXPECT_FALSE(HeadlessRunUntilIdle());
  EXPECT_FALSE(FileExists(sheetCopy));
  EXPECT_FALSE(FileExists(lock)) << "an editor that keeps no copies leaves nothing behind";
  ResetEditorState();
}

TEST(WindowSession, RecoveryNeverWritesOverAFileOfTheUser) {
  StateHome state;
  StartWindow();
  // The user saves the sheet as the very file the copy would be (the folder is there from the start).
  ASSERT_TRUE(FileExists(state.recovery));
  std::string copy = state.Sheet();
  SaveAs(idSave, copy);
  std::vector<uint8_t> saved = ReadBytes(copy);
  DrawDot(9, 9);
  HeadlessAdvanceClock(30000);
  Dispatch();
  HeadlessEndSession();
  HeadlessRunUntilIdle();
  EXPECT_EQ(ReadBytes(copy), saved);
  ResetEditorState();
}

TEST(WindowSession, ASecondEditorLeavesTheFirstOnesCopiesAlone) {
  StateHome state;
  ASSERT_EQ(mkdir(state.dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.recovery.c_str(), 0700), 0);
  // The first editor (of the older single set of files) holds its lock and has a map copy; a
  // third, of its own files, runs as well.
  std::string firstMap = state.recovery + "/map.map", thirdMap = state.recovery + "/editor-1-2-3.map";
  WriteBytes(firstMap, std::vector<uint8_t>(16384, 3));
  WriteBytes(thirdMap, std::vector<uint8_t>(16384, 4));
  int first = open((state.recovery + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
  int third = open((state.recovery + "/editor-1-2-3.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(first, 0);
  ASSERT_GE(third, 0);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(flock(third, LOCK_EX | LOCK_NB), 0);
  StartWindow();
  OfferRecovery();
  EXPECT_TRUE(HeadlessQuestions().empty()) << "not offered: the copies are the running editors'";
  // This editor keeps copies of its own beside theirs.
  DrawDot();
  HeadlessAdvanceClock(30000);
  Dispatch();
  EXPECT_TRUE(FileExists(state.Sheet()));
  HeadlessQueueQuestionChoice(1);
  HeadlessClose();
  EXPECT_FALSE(HeadlessRunUntilIdle());
  EXPECT_TRUE(FileExists(firstMap)) << "a close of the second editor removes only its own";
  EXPECT_TRUE(FileExists(thirdMap));
  EXPECT_EQ(ReadBytes(firstMap), std::vector<uint8_t>(16384, 3));
  close(first);
  close(third);
  ResetEditorState();
}

// ---- window size, shortcuts and wheel ----------------------------------------------------------

TEST(WindowSession, SmallestSizeIsTheFirstLayout) {
  StartWindow();
  MINMAXINFO limits = {};
  SendMessage(HeadlessMainWindow(), WM_GETMINMAXINFO, 0, (LPARAM)&limits);
  EXPECT_EQ(limits.ptMinTrackSize.x, 640);  // outer: the 632 x 453 client with its frame
  EXPECT_EQ(limits.ptMinTrackSize.y, 480);
}

TEST(WindowSession, ShortcutsAreTheButtonsCommands) {
  StartWindow();
  std::string dir = TempDir();
  // Ctrl+S saves through the bitmap dialog while the sheet has no file; Ctrl+O loads through it.
  HeadlessQueueDialogAnswer(dir + "/keys.bmp");
  HeadlessCtrlKey('S');
  Dispatch();
  ASSERT_EQ(HeadlessDialogs().size(), 1u);
  EXPECT_TRUE(HeadlessDialogs()[0].save);
  EXPECT_EQ(ReadBytes(dir + "/keys.bmp").size(), 32886u);
  uint32_t before = SheetPixel(0, 0);
  DrawDot();
  ASSERT_NE(SheetPixel(0, 0), before);
  // Ctrl+Z takes back the dot.
  HeadlessCtrlKey('Z');
  Dispatch();
  EXPECT_EQ(SheetPixel(0, 0), before);
  DrawDot();
  HeadlessQueueQuestionChoice(1);  // asked first: the dot is not saved
  HeadlessQueueDialogAnswer(dir + "/keys.bmp");
  HeadlessCtrlKey('O');
  Dispatch();
  ASSERT_EQ(HeadlessDialogs().size(), 2u);
  EXPECT_FALSE(HeadlessDialogs()[1].save);
  EXPECT_EQ(SheetPixel(0, 0), before);
  EXPECT_EQ(magZoom, 16) << "Ctrl+O is LOAD, not zoom out";
  // Ctrl+C copies the view block, Ctrl+V pastes it back after a shift.
  auto block = [] {
    std::vector<uint32_t> b;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) b.push_back(SheetPixel(x, y));
    return b;
  };
  DrawDot(3, 5);
  std::vector<uint32_t> copied = block();
  HeadlessCtrlKey('C');
  HeadlessKey(39);  // the block shifted right by one pixel
  Dispatch();
  ASSERT_NE(block(), copied);
  HeadlessCtrlKey('V');
  Dispatch();
  EXPECT_EQ(block(), copied);
  // Without Ctrl the letters are what they were: O zooms out.
  HeadlessKey('O');
  Dispatch();
  EXPECT_EQ(magZoom, 8);
  EXPECT_EQ(HeadlessDialogs().size(), 2u);
}

TEST(WindowSession, WheelOverTheViewAreaZoomsAsIAndO) {
  StartWindow();
  HeadlessWheel(100, 100, 120);
  Dispatch();
  EXPECT_EQ(magZoom, 32);
  HeadlessWheel(100, 100, -240);
  Dispatch();
  EXPECT_EQ(magZoom, 8);
  // Half notches add up; outside the view area the wheel does nothing.
  HeadlessWheel(100, 100, 60);
  HeadlessWheel(100, 100, 60);
  Dispatch();
  EXPECT_EQ(magZoom, 16);
  HeadlessWheel(400, 100, 120);
  Dispatch();
  EXPECT_EQ(magZoom, 16);
  // In map mode it zooms the map.
  HeadlessKey('M');
  HeadlessWheel(100, 100, -120);
  Dispatch();
  EXPECT_EQ(mapZoom, 8);
}
