// パレットを読み込む and パレットを書き出す through the headless backend: the dialogs they open, a
// read that recolours the picture with every pixel at its index and the hex panel following, the
// note of a file of more than sixteen colours, refusals that leave everything as it was (the
// history too) and name the line, and each kind written to what the encoder makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "edit/edit.h"
#include "platform/headless/headless.h"
#include "sheet/palette_files.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Copies the characters one for one, so a string of bytes, line endings included, can be written
// to a file or compared with what was read back.
Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The answer is queued before the menu item is chosen, since the dialog takes it from the queue
// while it is handled. The ASSERT ends this helper alone, so a test goes on to its own checks
// after a failed choice.
void Choose(int id, const std::string& answer) {
  HeadlessQueueDialogAnswer(answer);
  ASSERT_TRUE(HeadlessChooseMenuItem(id));
  HeadlessRunUntilIdle();
}

// Each pixel's palette index, as the writers put it down.
std::vector<int> Indices() {
  // Built afresh on every call, so that indices taken after a read do not rest on a lookup made
  // before it.
  IndexLookup lookup;
  BuildIndexLookup(&lookup);
  std::vector<int> out;
  for (uint32_t c : SheetFromTop()) out.push_back(WrittenIndex(lookup, c));
  return out;
}

}  // namespace

TEST(WindowPaletteFiles, ReadingRecoloursThePictureAtTheSameIndices) {
  StartWindow();
  std::string path = TempDir() + "/dawn.gpl";
  // Three colours for sixteen entries: the read must replace entries 0 to 2 and leave 3 to 15.
  WriteBytes(path, Of("GIMP Palette\nName: dawn\n#\n 18  52  86\tA\n254 220 186\tB\n  0 128 255\tC\n"));
  std::vector<int> indices = Indices();
  std::vector<uint32_t> pal(Pal, Pal + 16);
  HeadlessClearMessageBoxes();
  Choose(idPaletteRead, path);
  ASSERT_EQ(HeadlessDialogs().size(), 1u);
  EXPECT_FALSE(HeadlessDialogs()[0].save);
  // rfind from position 0 that returns 0 is a prefix test; the filters after the first pair are
  // left open.
  EXPECT_EQ(HeadlessDialogs()[0].filter.rfind("パレット(*.pal *.gpl *.txt *.act *.hex)|*.pal;*.gpl;*.txt;*.act;*.hex|", 0), 0u);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // The file's bytes lose their low nibbles: 18, 52, 86 is 0x123456 and is kept as 0x103050.
  pal[0] = 0x103050, pal[1] = 0xF0D0B0, pal[2] = 0x0080F0;
  EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
  EXPECT_EQ(Indices(), indices);
  // The drawing colour is held apart from the palette, so it has to follow the recoloured entry.
  EXPECT_EQ(curColour, Pal[curIndex]);
  EXPECT_EQ(HeadlessEditText(), SheetHexNow());
  EXPECT_STREQ(UndoStepName(), "パレットの読み込み");
  EXPECT_EQ(HeadlessTextOf(HeadlessMainWindow()).rfind("*", 0), 0u) << "the sheet is unsaved";
}

TEST(WindowPaletteFiles, MoreThanSixteenColoursAreToldFewerLeaveTheRest) {
  StartWindow();
  std::string hex;
  // The two colours alternate, so an entry one place off would show the wrong one; ffffff is
  // expected back as F0F0F0.
  for (int k = 0; k < 40; k++) hex += k % 2 ? "ffffff\n" : "102030\n";
  std::string path = TempDir() + "/forty.hex";
  WriteBytes(path, Of(hex));
  HeadlessClearMessageBoxes();
  Choose(idPaletteRead, path);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "パレットファイルの色が16色を超えています。最初の16色を使いました。\n（ファイルの色は40色）");
  EXPECT_EQ(HeadlessMessageBoxes()[0].title, "パレット");
  for (int k = 0; k < 16; k++) EXPECT_EQ(Pal[k], k % 2 ? 0xF0F0F0u : 0x102030u);
}

TEST(WindowPaletteFiles, RefusedFilesLeaveEverythingAsItWasAndNameTheLine) {
  std::string dir = TempDir();
  WriteBytes(dir + "/bad.pal", Of("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 six\r\n"));
  // One byte more than the 768 that are accepted.
  WriteBytes(dir + "/bad.act", Bytes(769, 0));
  struct Case {
    std::string path, text;
  } cases[] = {
      {dir + "/bad.pal", "パレットファイルが壊れています。色の行が0～255の数の並びではありません。\n5行目"},
      {dir + "/bad.act", "ACTのパレットファイルは768バイトか772バイトです。"},
      {dir + "/none.gpl", "ファイルを開けません。\n原因：ファイルがありません。"},
      {dir + "/bad.png", "この種類のパレットファイルは利用できません。（.pal .gpl .txt .act .hex）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new window for each case, so the empty undo name below can't be affected by the case
    // before.
    StartWindow();
    std::vector<uint32_t> sheet = SheetFromTop(), pal(Pal, Pal + 16);
    int index = curIndex;
    HeadlessClearMessageBoxes();
    Choose(idPaletteRead, c.path);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.text);
    EXPECT_EQ(SheetFromTop(), sheet);
    EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
    EXPECT_EQ(curIndex, index);
    EXPECT_STREQ(UndoStepName(), "");
  }
  // A cancelled dialog does nothing at all.
  StartWindow();
  std::vector<uint32_t> pal(Pal, Pal + 16);
  HeadlessClearMessageBoxes();
  Choose(idPaletteRead, "");
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), pal);
}

TEST(WindowPaletteFiles, WritingGivesEachKindAsItsEncoderMakesIt) {
  StartWindow();
  std::string dir = TempDir();
  for (const char* name : {"a.pal", "a.gpl", "a.txt", "a.act", "a.hex"}) {
    SCOPED_TRACE(name);
    HeadlessClearMessageBoxes();
    Choose(idPaletteWrite, dir + "/" + name);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_TRUE(HeadlessDialogs().back().save);
    std::string want;
    EncodePaletteFile(PaletteFileKind(name), "a", &want);
    EXPECT_EQ(ReadBytes(dir + "/" + name), Of(want));
  }
  HeadlessClearMessageBoxes();
  // The folder is never made, so the dialog is answered as usual and the failure comes from
  // creating the file.
  Choose(idPaletteWrite, dir + "/nofolder/a.hex");
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ファイル作成に失敗しました。空き容量を確認してください\n原因：保存先のフォルダがありません。");
}
