// The C source and the character data read back: every sheet written with several selected
// entries reads back with the colours it was written with (left half, palette in the order the
// file lists it, map), and written again with entry 0 selected gives the same bytes; whitespace,
// comments and line ends may differ; anything else is refused with the line and what was
// expected, and the store and the map stay as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A colour as its three 4-bit levels, each as level x 16: what the outputs write of it.
uint32_t Levels(uint32_t c) { return c & 0xF0F0F0; }

// The sheets the round trips start from: a palette, and the picture drawn with its entries.
struct SheetCase {
  const char* name;
  std::function<void()> draw;  // sets Pal and the 256 x 256 sheet
  bool everyPixelInPal;        // false: some pixels equal no entry (written as digit 0)
};

void DrawNumbers(const uint32_t* pal) {
  memcpy(Pal, pal, sizeof Pal);
  MakeSheet(Pal[0]);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[ColourNumber(x, y)];
}

const uint32_t levelPal[16] = {0xF0F0F0, 0x707070, 0xF0C090, 0xD0A060, 0xF00000, 0x700000,
                               0x00F000, 0x007000, 0x0000F0, 0x000070, 0x00F0F0, 0xF0B0F0,
                               0xF0F000, 0x707000, 0xF000F0, 0x000000};
uint32_t someLevels[16];

const SheetCase sheetCases[] = {
    {"the starting palette, all sixteen entries drawn", [] { DrawNumbers(levelPal); }, true},
    {"levels of colours with low bits", [] {
       for (int k = 0; k < 16; k++) someLevels[k] = Levels(someColours[k]);
       DrawNumbers(someLevels);
     }, true},
    {"tiles of one entry each", [] {
       DrawNumbers(levelPal);
       for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[(x / 16 * 3 + y / 16) % 16];
     }, true},
    {"pixels of no entry", [] {
       DrawNumbers(levelPal);
       for (int y = 0; y < 256; y += 3) SheetPixel((y * 7) % 128, y) = 0x123456;
     }, false},
};

void DrawMap() {
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) MapCell(x, y) = (uint8_t)(x * 7 + y * 3 + x * y);
}

std::string CSourceText() {
  std::string text;
  EncodeCSource(&text);
  return text;
}

Bytes ChrData() {
  Bytes b(chrDataSize);
  EncodeChrData(b.data());
  return b;
}

Report ReadC(const std::string& text) { return ReadCSourceBytes((const uint8_t*)text.data(), text.size()); }

struct Store {
  std::vector<uint32_t> sheet, pal;
  std::vector<uint8_t> map;
  bool operator==(const Store& o) const { return sheet == o.sheet && pal == o.pal && map == o.map; }
};
Store TakeStore() { return {SheetFromTop(), std::vector<uint32_t>(Pal, Pal + 16), Bytes(map_data, map_data + 16384)}; }

// What a read must give of the sheet written from `shown` (rows from the top) with the palette
// listed as `listed`: the left half's colours as their levels, the right half entry 0.
void ExpectReadBack(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& listed, bool everyPixelInPal) {
  EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), listed);
  int wrong = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      uint32_t want = x >= 128 ? listed[0] : Levels(shown[y * 256 + x]);
      if (x < 128 && !everyPixelInPal) continue;
      wrong += SheetPixel(x, y) != want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(sheetReadForm, (int)readFormOther);
}

}  // namespace

TEST(ReadBack, EverySheetWithSeveralSelectedEntriesComesBackAndGivesTheSameBytes) {
  for (const SheetCase& c : sheetCases)
    for (int k : {0, 1, 9, 15}) {
      SCOPED_TRACE(std::string(c.name) + ", entry " + std::to_string(k) + " selected");
      ResetEditorState();
      c.draw();
      DrawMap();
      SelectPalRow(k);
      std::vector<uint32_t> shown = SheetFromTop(), listed;
      for (int j = 0; j < 16; j++) listed.push_back(ExchangedPalEntry(j));
      std::vector<uint8_t> map(map_data, map_data + 16384);
      std::string text = CSourceText();
      Bytes data = ChrData();

      // The C source: sheet, palette and map, over a store of other things.
      MakeSheet(0x102030);
      memset(map_data, 0, sizeof map_data);
      ASSERT_EQ(1, Shown(ReadC(text)));
      ExpectReadBack(shown, listed, c.everyPixelInPal);
      EXPECT_EQ(Bytes(map_data, map_data + 16384), map);
      SelectAfterSheetRead();
      SelectPalRow(0);
      std::string again = CSourceText();
      EXPECT_TRUE(again == text) << "the C source written again differs";
      EXPECT_TRUE(ChrData() == data) << "the data of the C source read back differs";

      // The data: the palette the window has, as the outputs list it with entry k selected.
      c.draw();
      SelectPalRow(k);
      memset(map_data, 0, sizeof map_data);
      ASSERT_EQ(1, Shown(ReadChrDataBytes(data.data(), data.size())));
      ExpectReadBack(shown, listed, c.everyPixelInPal);
      EXPECT_EQ(Bytes(map_data, map_data + 16384), Bytes(16384, 0)) << "the data holds no map";
      SelectAfterSheetRead();
      SelectPalRow(0);
      EXPECT_TRUE(ChrData() == data) << "the data written again differs";
    }
  ResetEditorState();
}

// The text as another editor or program may leave it: other line ends, comments, spaces,
// lowercase digits, no comma after the last value. Each reads to the same store.
TEST(ReadBack, WhitespaceCommentsAndLineEndsMayDiffer) {
  ResetEditorState();
  DrawNumbers(levelPal);
  DrawMap();
  SelectPalRow(5);
  const std::string text = CSourceText();
  ASSERT_EQ(1, Shown(ReadC(text)));
  const Store want = TakeStore();

  auto replaceAll = [](std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
  };
  // The digits of every value in lowercase.
  auto lower = [](std::string s) {
    for (size_t i = 2; i < s.size(); i++) {
      bool inValue = s[i - 2] == '0' && s[i - 1] == 'x';
      for (size_t back = 3; !inValue && back <= 4 && back <= i; back++)
        inValue = s[i - back] == '0' && s[i - back + 1] == 'x' && isxdigit((unsigned char)s[i - 1]) &&
                  (back == 3 || isxdigit((unsigned char)s[i - 2]));
      if (inValue && s[i] >= 'A' && s[i] <= 'F') s[i] = (char)(s[i] - 'A' + 'a');
    }
    return s;
  };
  struct Variant {
    const char* name;
    std::string text;
  } variants[] = {
      {"LF line ends", replaceAll(text, "\r\n", "\n")},
      {"CR line ends", replaceAll(text, "\r\n", "\r")},
      {"comments and spaces between every token",
       replaceAll(replaceAll(replaceAll(text, "[]={", " [ ] /* size */ = // values\n {"), ",", " , "), "};", "} ;")},
      {"a comment over several lines, and text before and after",
       "// hero.c\n/* made by\n   the editor */\n" + replaceAll(text, "long Pal", "/*\r\n*/long\tPal") + "\n// end\n"},
      {"no comma after the last value", replaceAll(text, ",\r\n};", "\r\n};")},
      {"lowercase digits and 0X", replaceAll(lower(text), "0x1", "0X1")},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    MakeSheet(0x102030);
    memset(map_data, 0, sizeof map_data);
    ASSERT_EQ(1, Shown(ReadC(v.text)));
    EXPECT_TRUE(TakeStore() == want);
  }
  ResetEditorState();
}

TEST(ReadBack, AnythingElseIsRefusedWithTheLineAndWhatWasExpected) {
  ResetEditorState();
  DrawNumbers(levelPal);
  DrawMap();
  const std::string text = CSourceText();
  auto replaced = [&](const std::string& from, const std::string& to, size_t after = 0) {
    std::string s = text;
    size_t at = s.find(from, after);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // Where line n (from 1) starts.
  auto lineStart = [&](int n) {
    size_t at = 0;
    for (int i = 1; i < n; i++) at = text.find("\r\n", at) + 2;
    return at;
  };
  const char* form = "Ｃソースの形式が違います。";
  const char* formEnglish = "not a C source in the form the editor writes";
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* expected;
    const char* expectedEnglish;
  } cases[] = {
      {"empty", "", 1, "「char」", "\"char\""},
      {"a picture named .c", "\x89PNG\r\n\x1A\n", 1, "「char」", "\"char\""},
      {"another array name", replaced("cChrBg", "cChrBG"), 1, "「cChrBg」", "\"cChrBg\""},
      {"a comma missing", replaced(",", " ", lineStart(3)), 3, "「,」", "\",\""},
      {"not hexadecimal", replaced("0x", "0y", lineStart(13)), 13, "0x00～0xFFの値", "a value 0x00 to 0xFF"},
      {"three digits for a byte", replaced("0x", "0x0", lineStart(3)), 3, "0x00～0xFFの値", "a value 0x00 to 0xFF"},
      {"a digit glued to a word", replaced(",", "q,", lineStart(3)), 3, "0x00～0xFFの値", "a value 0x00 to 0xFF"},
      {"one tile short", text.substr(0, lineStart(256)) + text.substr(lineStart(258)), 256, "0x00～0xFFの値",
       "a value 0x00 to 0xFF"},
      {"one value more", replaced(",\r\n};", ",0x00,\r\n};"), 257, "「}」", "\"}\""},
      {"int for long", replaced("long", "int"), 259, "「long」", "\"long\""},
      {"fifteen colours", replaced(",0x000\r\n};", "\r\n};"), 261, "「,」", "\",\""},
      {"a colour of four digits", replaced("0x", "0x0", lineStart(260)), 260, "0x000～0xFFFの色",
       "a colour 0x000 to 0xFFF"},
      {"a map value over 0xFF", replaced("0x", "0x1F", lineStart(263)), 263, "0x00～0xFFの値", "a value 0x00 to 0xFF"},
      {"the last line missing", text.substr(0, lineStart(775)), 775, "「}」", "\"}\""},
      {"text after the end", text + "int x;\r\n", 776, "ファイルの終わり", "the end of the file"},
      {"a comment not closed", text.substr(0, lineStart(259)) + "/* " + text.substr(lineStart(259)), 259, "「*/」",
       "\"*/\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawNumbers(someColours);
    memset(map_data, 9, sizeof map_data);
    const Store before = TakeStore();
    Report r = ReadC(c.text);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.fault, faultCSourceForm);
    EXPECT_EQ(std::string(ReportMessage(r)),
              std::string(form) + "\n" + std::to_string(c.line) + "行目：" + c.expected + "がありません。");
    EXPECT_EQ(std::string(ReportEnglish(r)),
              std::string(formEnglish) + ": line " + std::to_string(c.line) + ": expected " + c.expectedEnglish);
    EXPECT_TRUE(TakeStore() == before) << "the store or the map changed";
  }

  // Data of another length.
  for (size_t size : {0u, 16383u, 16385u, 32768u}) {
    SCOPED_TRACE(size);
    Bytes data(size, 0x12);
    const Store before = TakeStore();
    Report r = ReadChrDataBytes(data.data(), data.size());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(std::string(ReportMessage(r)), "キャラクタデータは16384バイト必要です。");
    EXPECT_EQ(std::string(ReportEnglish(r)), "character data is not 16384 bytes");
    EXPECT_TRUE(TakeStore() == before);
  }
  ResetEditorState();
}

// LOAD's read of any sheet file goes by the name for the two files the editor writes, in any
// letter case, and to the picture readers otherwise.
TEST(ReadBack, TheNameChoosesTheCSourceAndTheData) {
  ResetEditorState();
  DrawNumbers(levelPal);
  DrawMap();
  std::string dir = TempDir();
  std::string text = CSourceText();
  Bytes data = ChrData();
  WriteBytes(dir + "/a.C", Bytes(text.begin(), text.end()));
  WriteBytes(dir + "/a.DAT", data);
  WriteBytes(dir + "/c.bmp", data);
  const Store written = TakeStore();
  MakeSheet(0);
  EXPECT_EQ(1, Shown(LoadSheetOrExport((dir + "/a.C").c_str())));
  std::vector<uint32_t> fromText = SheetFromTop();
  MakeSheet(0);
  EXPECT_EQ(1, Shown(LoadSheetOrExport((dir + "/a.DAT").c_str())));
  EXPECT_EQ(SheetFromTop(), fromText);
  EXPECT_EQ(Bytes(map_data, map_data + 16384), written.map);
  EXPECT_EQ(LoadSheetOrExport((dir + "/c.bmp").c_str()).fault, faultFormatUnknown);
  Report missing = LoadSheetOrExport((dir + "/none.c").c_str());
  EXPECT_EQ(missing.fault, faultOpen);
  ResetEditorState();
}
