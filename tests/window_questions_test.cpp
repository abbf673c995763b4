// The question before unsaved work is lost, through the headless backend: LOAD of a sheet (the
// button, Ctrl+O, a drop) while the sheet has unsaved changes, LOAD of a map while the map has
// them, and the close: each of 保存, 保存しない, キャンセル and Escape. 保存 writes the work to its
// own file (or through the save dialog when it has none) and only then goes on; a save that
// fails or is cancelled, キャンセル and Escape leave everything as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/session.h"
#include "map/map.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

std::string Title() { return HeadlessTextOf(HeadlessMainWindow()); }

const uint32_t otherColour = 0x102030;

// The work of one case: the sheet saved as work.bmp and the map as work.map through SAVE, then a
// change of each; other.bmp (one colour) and other.map (tile 9 everywhere) to load over them.
struct Work {
  std::string dir;
  std::string Path(const char* name) const { return dir + "/" + name; }
};

void SaveThroughDialog(const std::string& path) {
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(idSave);
  Dispatch();
}

Work StartWithWork(bool saveMap = true) {
  Work w{TempDir()};
  StartWindow();
  SaveThroughDialog(w.Path("work.bmp"));
  if (saveMap) {
    HeadlessKey('M');
    Dispatch();
    SaveThroughDialog(w.Path("work.map"));
    HeadlessKey('M');
    Dispatch();
  }
  WriteBytes(w.Path("other.bmp"), MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0x000000, otherColour}));
  WriteBytes(w.Path("other.map"), std::vector<uint8_t>(16384, 9));
  HeadlessClearMessageBoxes();
  return w;
}

// A sheet pixel in a colour it did not have: an unsaved change of the sheet.
void ChangeSheet() { SheetPixel(5, 6) = SheetPixel(5, 6) == Pal[3] ? Pal[4] : Pal[3]; }
void ChangeMap() { MapCell(2, 2) = 7; }

// The file the sheet's writer makes of the sheet as it is now.
std::vector<uint8_t> SheetFileNow() {
  std::string path = TempDir() + "/now.bmp";
  EXPECT_EQ(SaveBitmap16(path.c_str(), chrSheetBlock).result, 1);
  return ReadBytes(path);
}
std::vector<uint8_t> MapFileNow() {
  std::vector<uint8_t> bytes(mapFileBytes);
  EncodeMapFile(bytes.data());
  return bytes;
}

enum { byButton, byCtrlO, byDrop };

// The LOAD of other.bmp (other.map in map mode) the way given, its dialog answered.
void Load(const Work& w, int how) {
  std::string file = w.Path(mapMode ? "other.map" : "other.bmp");
  if (how == byDrop) {
    HeadlessDrop({file});
  } else {
    HeadlessQueueDialogAnswer(file);
    if (how == byButton)
      HeadlessClick(idLoad);
    else
      HeadlessCtrlKey('O');
  }
  Dispatch();
}

void ExpectTheQuestion(const char* named) {
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  const RecordedQuestion& q = HeadlessQuestions()[0];
  EXPECT_EQ(q.text, std::string("保存していない変更があります（") + named + "）。保存しますか？");
  EXPECT_EQ(q.title, "確認");
  EXPECT_EQ(q.okLabel, "保存");
  EXPECT_EQ(q.middleLabel, "保存しない");
  EXPECT_EQ(q.cancelLabel, "キャンセル");
  EXPECT_EQ(q.defaultIndex, 0);
}

const int answers[] = {0, 1, 2, -1};  // 保存, 保存しない, キャンセル, Escape
const char* const answerNames[] = {"保存", "保存しない", "キャンセル", "Escape"};

}  // namespace

TEST(WindowQuestions, SheetLoadAsksFirstAndEachAnswerDoesItsPart) {
  const char* const hows[] = {"LOAD button", "Ctrl+O", "drop"};
  for (int how : {byButton, byCtrlO, byDrop})
    for (int a = 0; a < 4; a++) {
      SCOPED_TRACE(std::string(hows[how]) + ", " + answerNames[a]);
      Work w = StartWithWork();
      std::vector<uint8_t> saved = ReadBytes(w.Path("work.bmp"));
      ChangeSheet();
      std::vector<uint8_t> drawn = SheetFileNow();
      uint32_t changed = SheetPixel(5, 6);
      size_t dialogs = HeadlessDialogs().size();
      HeadlessQueueQuestionChoice(answers[a]);
      Load(w, how);
      ExpectTheQuestion("シート");
      bool goesOn = answers[a] == 0 || answers[a] == 1;
      // 保存 writes the sheet to its own file without a dialog; nothing else writes it.
      EXPECT_EQ(ReadBytes(w.Path("work.bmp")), answers[a] == 0 ? drawn : saved);
      EXPECT_EQ(HeadlessDialogs().size(), dialogs + (goesOn && how != byDrop ? 1 : 0)) << "the open dialog";
      if (goesOn) {
        EXPECT_EQ(SheetPixel(5, 6), otherColour);
        EXPECT_EQ(Title(), "other.bmp - ドッタリオ");
      } else {
        EXPECT_EQ(SheetPixel(5, 6), changed) << "everything as it was";
        EXPECT_EQ(Title(), "*work.bmp - ドッタリオ");
        EXPECT_EQ(UnsavedChanges(), changeSheet);
      }
      EXPECT_TRUE(HeadlessMessageBoxes().empty());
    }
  ResetEditorState();
}

TEST(WindowQuestions, MapLoadAsksFirstAndEachAnswerDoesItsPart) {
  for (int how : {byButton, byCtrlO})
    for (int a = 0; a < 4; a++) {
      SCOPED_TRACE(std::string(how == byButton ? "LOAD button" : "Ctrl+O") + ", " + answerNames[a]);
      Work w = StartWithWork();
      HeadlessKey('M');
      Dispatch();
      std::vector<uint8_t> saved = ReadBytes(w.Path("work.map"));
      ChangeMap();
      std::vector<uint8_t> placed = MapFileNow();
      HeadlessQueueQuestionChoice(answers[a]);
      Load(w, how);
      ExpectTheQuestion("マップ");
      bool goesOn = answers[a] == 0 || answers[a] == 1;
      EXPECT_EQ(ReadBytes(w.Path("work.map")), answers[a] == 0 ? placed : saved);
      EXPECT_EQ(MapCell(2, 2), goesOn ? 9 : 7);
      EXPECT_EQ(UnsavedChanges(), goesOn ? 0 : changeMap);
      EXPECT_EQ(Title(), goesOn ? "work.bmp - ドッタリオ" : "*work.bmp - ドッタリオ");
    }
  ResetEditorState();
}

// A LOAD asks only about the work it would replace, and only when that has unsaved changes.
TEST(WindowQuestions, NoQuestionWhenTheLoadLosesNothing) {
  struct Case {
    const char* name;
    bool sheetChanged, mapChanged, mapMode;
  } cases[] = {
      {"sheet LOAD, nothing changed", false, false, false},
      {"sheet LOAD, only the map changed", false, true, false},
      {"map LOAD, only the sheet changed", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Work w = StartWithWork();
    if (c.sheetChanged) ChangeSheet();
    if (c.mapChanged) ChangeMap();
    if (c.mapMode) HeadlessKey('M');
    Dispatch();
    Load(w, byButton);
    EXPECT_TRUE(HeadlessQuestions().empty());
    if (c.mapMode) {
      EXPECT_EQ(MapCell(2, 2), 9);
    } else {
      EXPECT_EQ(SheetPixel(5, 6), otherColour);
    }
  }
  ResetEditorState();
}

// 保存 of a sheet that has no file yet goes through the save dialog; cancelled or failed, the
// work stays and nothing is loaded.
TEST(WindowQuestions, SaveThroughTheDialogOrAFailedSaveComesFirst) {
  struct Case {
    const char* name;
    const char* saveAnswer;  // the save dialog's answer: "" cancels
    bool writeFails;
    bool loads;
  } cases[] = {
      {"named in the dialog", "named.bmp", false, true},
      {"dialog cancelled", "", false, false},
      {"write failed", "named.bmp", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TempDir();
    WriteBytes(dir + "/other.bmp", MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0x000000, otherColour}));
    StartWindow();
    ChangeSheet();
    uint32_t changed = SheetPixel(5, 6);
    std::vector<uint8_t> drawn = SheetFileNow();
    HeadlessQueueQuestionChoice(0);
    HeadlessQueueDialogAnswer(*c.saveAnswer ? dir + "/" + c.saveAnswer : "");
    HeadlessQueueDialogAnswer(dir + "/other.bmp");
    writeFailAfterBytes = c.writeFails ? 100 : -1;
    HeadlessClick(idLoad);
    Dispatch();
    writeFailAfterBytes = -1;
    ASSERT_GE(HeadlessDialogs().size(), 1u);
    EXPECT_TRUE(HeadlessDialogs()[0].save) << "the save dialog first";
    EXPECT_EQ(HeadlessDialogs().size(), c.loads ? 2u : 1u);
    EXPECT_EQ(SheetPixel(5, 6), c.loads ? otherColour : changed);
    if (c.loads) {
      EXPECT_EQ(ReadBytes(dir + "/named.bmp"), drawn);
    } else {
      EXPECT_FALSE(FileExists(dir + "/named.bmp")) << "a failed write leaves no file";
    }
    EXPECT_EQ(HeadlessMessageBoxes().size(), c.writeFails ? 1u : 0u) << "the failure is shown";
  }
  ResetEditorState();
}

TEST(WindowQuestions, CloseSavesEachChangedPartAndClosesOnlyWhenAllAreSaved) {
  struct Case {
    const char* name;
    bool sheet, map;
    int answer;
    bool mapDialogCancelled;  // the map has no file of its own: its save dialog is cancelled
    const char* named;
    bool closes, sheetWritten, mapWritten;
    int unsavedAfter;         // what is still unsaved when the window stays
  } cases[] = {
      {"sheet, 保存", true, false, 0, false, "シート", true, true, false, 0},
      {"map, 保存", false, true, 0, false, "マップ", true, false, true, 0},
      {"both, 保存", true, true, 0, false, "シート／マップ", true, true, true, 0},
      {"both, 保存, the map's dialog cancelled", true, true, 0, true, "シート／マップ", false, true, false, changeMap},
      {"both, 保存しない", true, true, 1, false, "シート／マップ", true, false, false, 0},
      {"both, キャンセル", true, true, 2, false, "シート／マップ", false, false, false, changeSheet | changeMap},
      {"both, Escape", true, true, -1, false, "シート／マップ", false, false, false, changeSheet | changeMap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Work w = StartWithWork(!c.mapDialogCancelled);
    if (c.mapDialogCancelled) WriteBytes(w.Path("work.map"), std::vector<uint8_t>(16384, 1));  // not the map's
    std::vector<uint8_t> sheetBefore = ReadBytes(w.Path("work.bmp")), mapBefore = ReadBytes(w.Path("work.map"));
    if (c.sheet) ChangeSheet();
    if (c.map) ChangeMap();
    std::vector<uint8_t> sheetNow = SheetFileNow(), mapNow = MapFileNow();
    HeadlessQueueQuestionChoice(c.answer);
    if (c.mapDialogCancelled) HeadlessQueueDialogAnswer("");
    HeadlessClose();
    EXPECT_EQ(HeadlessRunUntilIdle(), !c.closes);
    ExpectTheQuestion(c.named);
    EXPECT_EQ(HeadlessMainWindow() == nullptr, c.closes);
    EXPECT_EQ(ReadBytes(w.Path("work.bmp")), c.sheetWritten ? sheetNow : sheetBefore);
    EXPECT_EQ(ReadBytes(w.Path("work.map")), c.mapWritten ? mapNow : mapBefore);
    if (!c.closes) {
      EXPECT_EQ(UnsavedChanges(), c.unsavedAfter);
    }
  }
  ResetEditorState();
}
