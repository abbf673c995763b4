// Save and Save As through the headless backend: Ctrl+S and the menu's 保存 write the work to the
// file it came from without a dialog when its writer gives that file back (a 4-bit bitmap or
// PNG, however it was opened; the map's own file), and show the save dialog when there is no
// file yet or saving would change it (a 24- or 8-bit original, another header, run-length codes,
// a PNG of another kind, a palette index the writer would not put back, a map file with more
// than the map), so that an artist's original is never overwritten by its 16-colour reduction.
// 名前を付けて保存 and SAVE always show the dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/session.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

std::string Title() { return HeadlessTextOf(HeadlessMainWindow()); }

uint32_t Number(int x, int y) { return (uint32_t)ColourNumber(x, y); }
uint32_t NumberSample(int x, int y, int) { return (uint32_t)ColourNumber(x, y); }
const std::vector<uint32_t> colours(someColours, someColours + 16);

// The ways a sheet comes from its file.
enum { byLoad, byDrop, byCommandLine };
const char* const howNames[] = {"LOAD", "drop", "command line"};

void Open(const std::string& path, int how) {
  if (how == byCommandLine) {
    static const std::string dir = MakeStartupDir();
    ResetEditorState();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    startupFile = path;
    CreateMainWindow(SW_SHOWDEFAULT);
    HeadlessRunUntilIdle();
    return;
  }
  StartWindow();
  if (how == byDrop) {
    HeadlessDrop({path});
  } else {
    HeadlessQueueDialogAnswer(path);
    HeadlessClick(idLoad);
  }
  Dispatch();
}

void CtrlS() {
  HeadlessCtrlKey('S');
  Dispatch();
}

// A sheet pixel in a colour it did not have.
void ChangeSheet() { SheetPixel(7, 8) = SheetPixel(7, 8) == Pal[2] ? Pal[9] : Pal[2]; }

// The file the writer of path's kind makes of the sheet as it is now.
std::vector<uint8_t> WrittenNow(const std::string& path) {
  std::string check = TempDir() + (IsPngName(path.c_str()) ? "/now.png" : "/now.bmp");
  EXPECT_EQ(SaveSheetFile(check.c_str(), chrSheetBlock).result, 1);
  return ReadBytes(check);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A 4-bit bitmap whose pixels use entry 5, whose colour entry 2 holds as well: the writer would
// put those pixels down as 2.
std::vector<uint8_t> LaterEntryInUse() {
  std::vector<uint32_t> table = colours;
  table[5] = table[2];
  return MakeBmp(4, 256, 256, [](int x, int) { return x < 128 ? 5u : 1u; }, table);
}

// A 4-bit bitmap as a 108-byte header holds it: the plain file with the header grown.
std::vector<uint8_t> Header108() {
  std::vector<uint8_t> plain = MakeBmp(4, 256, 256, Number, colours);
  std::vector<uint8_t> b(plain.begin(), plain.begin() + 54);
  b.insert(b.end(), 68, 0);
  b.insert(b.end(), plain.begin() + 54, plain.end());
  PutLe32(b, 2, (uint32_t)b.size());
  PutLe32(b, 10, GetLe32(plain, 10) + 68);
  PutLe32(b, 14, 108);
  return b;
}

}  // namespace

TEST(WindowSave, SaveWritesTheFileTheSheetCameFromWithoutADialog) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"4-bit bitmap", "hero.bmp", MakeBmp(4, 256, 256, Number, colours)},
      {"4-bit bitmap of three colours", "few.bmp", MakeBmp(4, 256, 256, [](int x, int) { return (uint32_t)(x % 3); },
                                                           {0x102030, 0x405060, 0x708090})},
      {"4-bit indexed PNG", "hero.png", MakePng(3, 4, 256, 256, NumberSample, colours)},
      {"4-bit indexed PNG, interlaced", "laced.png", MakePng(3, 4, 256, 256, NumberSample, colours, true)},
  };
  for (const Case& c : cases)
    for (int how : {byLoad, byDrop, byCommandLine}) {
      SCOPED_TRACE(std::string(c.name) + " by " + howNames[how]);
      std::string path = TempDir() + "/" + c.file;
      WriteBytes(path, c.bytes);
      Open(path, how);
      ASSERT_EQ(sheetFileName, path);
      size_t dialogs = HeadlessDialogs().size();
      ChangeSheet();
      std::vector<uint8_t> want = WrittenNow(path);
      CtrlS();
      EXPECT_EQ(HeadlessDialogs().size(), dialogs) << "no dialog";
      EXPECT_EQ(ReadBytes(path), want);
      EXPECT_EQ(Title(), NameOf(path) + " - ドッタリオ");
      // The menu's 保存 is the same command.
      ChangeSheet();
      want = WrittenNow(path);
      SaveFileCommand();
      EXPECT_EQ(HeadlessDialogs().size(), dialogs);
      EXPECT_EQ(ReadBytes(path), want);
      EXPECT_EQ(UnsavedChanges(), 0);
      EXPECT_TRUE(HeadlessMessageBoxes().empty());
    }
  ResetEditorState();
}

TEST(WindowSave, SaveShowsTheDialogWhenSavingWouldNotGiveTheFileBack) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"24-bit bitmap", "art.bmp", MakeBmp(24, 256, 256, [](int x, int y) { return (uint32_t)(x << 16 | y << 8 | 7); })},
      {"8-bit bitmap", "art8.bmp", MakeBmp(8, 256, 256, Number, colours)},
      {"4-bit bitmap behind a 108-byte header", "v4.bmp", Header108()},
      {"4-bit bitmap using a later entry of a colour", "twice.bmp", LaterEntryInUse()},
      {"truecolour PNG", "art.png", MakePng(2, 8, 256, 256, [](int x, int y, int c) { return (uint32_t)(c ? y : x); })},
      {"8-bit indexed PNG", "eight.png", MakePng(3, 8, 256, 256, NumberSample, colours)},
      {"2-bit indexed PNG", "two.png", MakePng(3, 2, 256, 256, [](int x, int, int) { return (uint32_t)(x % 4); },
                                               {0x102030, 0x405060, 0x708090, 0xA0B0C0})},
      {"4-bit indexed PNG with transparency", "clear.png", MakePng(3, 4, 256, 256, NumberSample, colours, false, {0, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TempDir(), path = dir + "/" + c.file;
    WriteBytes(path, c.bytes);
    Open(path, byLoad);
    ASSERT_EQ(sheetFileName, path) << "read";
    EXPECT_FALSE(SheetSavesInPlace());
    ChangeSheet();
    // The dialog, at the original; cancelled, nothing is written.
    CtrlS();
    ASSERT_EQ(HeadlessDialogs().size(), 2u);
    EXPECT_TRUE(HeadlessDialogs()[1].save);
    EXPECT_EQ(HeadlessDialogs()[1].initialPath, path);
    EXPECT_EQ(ReadBytes(path), c.bytes) << "the original as it was";
    EXPECT_EQ(Title(), "*" + NameOf(path) + " - ドッタリオ");
    // Named in the dialog: the new file takes the sheet, and the next Ctrl+S goes there at once.
    std::string copy = dir + (IsPngName(c.file) ? "/copy.png" : "/copy.bmp");
    HeadlessQueueDialogAnswer(copy);
    CtrlS();
    EXPECT_EQ(ReadBytes(copy), WrittenNow(copy));
    EXPECT_EQ(Title(), NameOf(copy) + " - ドッタリオ");
    ChangeSheet();
    CtrlS();
    EXPECT_EQ(HeadlessDialogs().size(), 3u);
    EXPECT_EQ(ReadBytes(copy), WrittenNow(copy));
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
  ResetEditorState();
}

TEST(WindowSave, SaveShowsTheDialogWhileTheSheetHasNoFile) {
  StartWindow();  // data.bmp is a start-up file, not the sheet's
  EXPECT_EQ(sheetFileName, "");
  ChangeSheet();
  SaveFileCommand();
  ASSERT_EQ(HeadlessDialogs().size(), 1u);
  EXPECT_TRUE(HeadlessDialogs()[0].save);
  EXPECT_EQ(UnsavedChanges(), changeSheet);
}

// 名前を付けて保存 and the SAVE button show the dialog even for a file Ctrl+S writes at once.
TEST(WindowSave, SaveAsAndTheSaveButtonAlwaysShowTheDialog) {
  std::string dir = TempDir(), path = dir + "/hero.bmp";
  WriteBytes(path, MakeBmp(4, 256, 256, Number, colours));
  for (bool button : {false, true}) {
    SCOPED_TRACE(button ? "SAVE" : "名前を付けて保存");
    Open(path, byLoad);
    ChangeSheet();
    std::string other = dir + (button ? "/button.bmp" : "/as.bmp");
    HeadlessQueueDialogAnswer(other);
    if (button)
      HeadlessClick(idSave);
    else
      SaveAsCommand();
    Dispatch();
    ASSERT_EQ(HeadlessDialogs().size(), 2u);
    EXPECT_TRUE(HeadlessDialogs()[1].save);
    EXPECT_EQ(HeadlessDialogs()[1].initialPath, path);
    EXPECT_EQ(ReadBytes(other), WrittenNow(other));
    EXPECT_EQ(sheetFileName, other);
    EXPECT_EQ(ReadBytes(path), MakeBmp(4, 256, 256, Number, colours));
  }
  ResetEditorState();
}

TEST(WindowSave, MapSaveWritesItsFileWithoutADialogUnlessItHeldMore) {
  struct Case {
    const char* name;
    size_t size;  // the map file's length: 16384, or more behind the map
    bool inPlace;
  } cases[] = {
      {"the map's own file", 16384, true},
      {"a file with more than the map", 16384 + 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempDir() + "/field.map";
    std::vector<uint8_t> bytes(c.size, 4);
    WriteBytes(path, bytes);
    StartWindow();
    HeadlessKey('M');
    HeadlessQueueDialogAnswer(path);
    HeadlessClick(idLoad);
    Dispatch();
    ASSERT_EQ(MapCell(3, 3), 4);
    MapCell(3, 3) = 11;
    HeadlessCtrlKey('S');
    Dispatch();
    EXPECT_EQ(HeadlessDialogs().size(), c.inPlace ? 1u : 2u);
    std::vector<uint8_t> now = ReadBytes(path);
    if (c.inPlace) {
      ASSERT_EQ(now.size(), 16384u);
      EXPECT_EQ(now[3 * 128 + 3], 11);
      EXPECT_EQ(UnsavedChanges(), 0);
    } else {
      EXPECT_EQ(now, bytes) << "nothing cut off";
      EXPECT_EQ(HeadlessDialogs()[1].initialPath, path);
      EXPECT_EQ(UnsavedChanges(), changeMap);
    }
  }
  ResetEditorState();
}
