// Palette files: each kind written and read back to the same levels; files written by hand from
// each format's description (with the liberties the format allows: comments, line ends, a byte
// order mark, an alpha column, short forms) read to the levels their bytes give; more than
// sixteen colours and fewer; the pixels keeping their indices; and every hostile file refused
// with its fault and line, the store untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sheet/palette_files.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// Checks the palette file encoder, decoder, and the functions that read, write and apply them,
// with gtest. Encoding takes its colours from the global Pal; decoding fills a separate
// PaletteColours and changes no entry until ApplyPaletteColours is called with it. Colours are
// 0xRRGGBB values of which just the high nibble of each channel counts as its level, so expected
// values are the file's bytes with the low nibbles cleared. Tests that use Pal or the sheet call
// ResetEditorState first, because both are shared by the whole program.
typedef std::vector<uint8_t> Bytes;

// The copy goes by the string's length, so a NUL inside it is kept as long as the string itself
// was built with an explicit length.
Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Sixteen entries of pure levels, every level 0 to F in some channel, low nibbles in none.
const uint32_t levels[16] = {0xF0F0F0, 0x000000, 0x102030, 0xF00000, 0x00F000, 0x0000F0, 0x405060, 0x708090,
                             0xA0B0C0, 0xD0E0F0, 0xE0D0C0, 0x30A050, 0x90C010, 0x60E020, 0xB04070, 0xC08090};

// The values also index kindNames, so the names there must stand in the order of the constants'
// values, with the empty name at 0.
const int kinds[] = {paletteFileJasc, paletteFileGimp, paletteFilePaintNet, paletteFileAct, paletteFileHex};
const char* const kindNames[] = {"", "JASC-PAL", "GIMP", "Paint.NET", "ACT", "hex"};

// An Adobe colour table of these colours, 768 bytes, or 772 with the count and transparent index.
Bytes Act(const std::vector<uint32_t>& colours, bool counted, int count = -1, int transparent = 0xFFFF) {
  // Zero filled, so slots behind the given colours are black. At most 256 colours fit: a 257th
  // would be written over the count, or past the end of the 768-byte form.
  Bytes b(counted ? 772 : 768, 0);
  for (size_t k = 0; k < colours.size(); k++) {
    // Red comes first: 0x12AB9F is stored as 12 AB 9F.
    b[3 * k] = (uint8_t)(colours[k] >> 16);
    b[3 * k + 1] = (uint8_t)(colours[k] >> 8);
    b[3 * k + 2] = (uint8_t)colours[k];
  }
  if (counted) {
    // A negative count stands for the real number of colours. Passing one explicitly lets a test
    // state a wrong count, such as 0 or 257 for a single colour.
    int n = count < 0 ? (int)colours.size() : count;
    // Both trailing fields are big-endian: 16 colours give 00 10, and 257 gives 01 01. The default
    // transparent index gives FF FF, which marks no entry as transparent.
    b[768] = (uint8_t)(n >> 8), b[769] = (uint8_t)n;
    b[770] = (uint8_t)(transparent >> 8), b[771] = (uint8_t)transparent;
  }
  return b;
}

// Makes n colour lines; the format must take exactly three ints, and a line longer than 63
// characters would be cut.
std::string Lines(int n, const char* format) {
  std::string s;
  char line[64];
  for (int k = 0; k < n; k++) {
    // The three channels run differently, so a swapped channel or skipped line shows up. Line k =
    // 15 has 195, 105 and 240; at k = 20 the first has wrapped from 260 to 4.
    snprintf(line, sizeof line, format, k * 13 % 256, k * 7 % 256, 255 - k);
    s += line;
  }
  return s;
}

}  // namespace

TEST(PaletteFiles, EveryKindWrittenAndReadBackGivesTheSameLevels) {
  for (int kind : kinds) {
    SCOPED_TRACE(kindNames[kind]);
    ResetEditorState();
    memcpy(Pal, levels, sizeof Pal);
    std::string text;
    EncodePaletteFile(kind, "hero", &text);
    // Cleared so that the colours compared below can come from the encoded text alone, not from
    // entries still in Pal.
    memset(Pal, 0, sizeof Pal);
    PaletteColours read;
    ASSERT_EQ(DecodePaletteFile(kind, (const uint8_t*)text.data(), text.size(), &read).result, 1);
    EXPECT_EQ(read.count, 16);
    // This holds for ACT too: its table has 256 slots, but the written trailer counts 16.
    EXPECT_EQ(read.total, 16);
    // Exact equality works because these colours have no low nibbles: level 1 is written as 0x11
    // and read back as 0x10.
    for (int k = 0; k < 16; k++) EXPECT_EQ(read.colour[k], levels[k]) << "entry " << k;
  }
}

TEST(PaletteFiles, WrittenChannelsAreEachLevelTimesSeventeen) {
  ResetEditorState();
  memcpy(Pal, levels, sizeof Pal);
  Pal[2] = 0x1A2B3C;  // low nibbles, as a 4-bit bitmap's table may hold: its levels are 1, 2, 3
  struct {
    int kind;
    std::string head;  // the file's start: its header and the first three entries
  } cases[] = {
      {paletteFileJasc, "JASC-PAL\r\n0100\r\n16\r\n255 255 255\r\n0 0 0\r\n17 34 51\r\n255 0 0\r\n"},
      {paletteFileGimp, "GIMP Palette\nName: hero\nColumns: 16\n#\n255 255 255\tIndex 0\n  0   0   0\tIndex 1\n"
                        " 17  34  51\tIndex 2\n"},
      {paletteFilePaintNet, "; paint.net Palette File\r\n; 16 colours as AARRGGBB, written by dottario\r\n"
                            "FFFFFFFF\r\nFF000000\r\nFF112233\r\n"},
      {paletteFileHex, "ffffff\n000000\n112233\nff0000\n00ff00\n0000ff\n445566\n778899\naabbcc\nddeeff\n"
                       "eeddcc\n33aa55\n99cc11\n66ee22\nbb4477\ncc8899\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kindNames[c.kind]);
    std::string text;
    EncodePaletteFile(c.kind, "hero", &text);
    // Just the start is compared, except for the hex list, whose expected text is all sixteen
    // lines.
    EXPECT_EQ(text.substr(0, c.head.size()), c.head);
  }
  std::string act;
  EncodePaletteFile(paletteFileAct, "hero", &act);
  // Must hold before the cuts below, since substr throws when its start lies past the end.
  ASSERT_EQ(act.size(), 772u);
  // The length 9 is needed because the literal contains NUL bytes, at which a plain conversion
  // from a C string would stop.
  EXPECT_EQ(act.substr(0, 9), std::string("\xFF\xFF\xFF\0\0\0\x11\x22\x33", 9));
  // Sixteen entries of 3 bytes end at 48; the other 240 take 720 bytes and reach the count at 768.
  EXPECT_EQ(act.substr(48, 720), std::string(720, '\0'));  // the entries behind the sixteen
  EXPECT_EQ(act.substr(768), std::string("\x00\x10\xFF\xFF", 4));  // sixteen colours, none transparent
}

// Files as each format's description has them, and as other programs write them; the levels are
// the high nibbles of each channel byte.
TEST(PaletteFiles, FilesWrittenByHandFromEachFormatsDescriptionReadToTheirLevels) {
  // In the decimal formats below, the second colour is 18 171 159 and the third 15 16 32.
  const std::vector<uint32_t> three = {0xFFFFFF, 0x12AB9F, 0x0F1020};
  // Low nibbles are cut, not rounded: 0x0F gives 0x00 and 0x9F gives 0x90, where the nearest
  // levels would be 0x10 and 0xA0.
  const std::vector<uint32_t> threeLevels = {0xF0F0F0, 0x10A090, 0x001020};
  struct Case {
    const char* name;
    int kind;
    Bytes file;
  } cases[] = {
      {"JASC-PAL as Paint Shop Pro writes it", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n3\r\n255 255 255\r\n18 171 159\r\n15 16 32\r\n")},
      {"JASC-PAL with LF, extra spaces, a blank line at the end", paletteFileJasc,
       Of("JASC-PAL\n0100\n  3 \n255 255 255\n 18\t171  159 \n15 16 32\n\n")},
      {"GIMP palette with its header lines and names", paletteFileGimp,
       Of("GIMP Palette\nName: Three\nColumns: 3\n#\n# a comment\n255 255 255\tWhite\n 18 171 159\tTeal green\n 15  16  32 Untitled\n")},
      {"GIMP palette without names, CR LF, a byte order mark", paletteFileGimp,
       Of("\xEF\xBB\xBFGIMP Palette\r\n255 255 255\r\n18 171 159\r\n\r\n15 16 32\r\n")},
      {"GIMP palette with an alpha column", paletteFileGimp,
       Of("GIMP Palette\nChannels: RGBA\n#\n255 255 255 255 White\n 18 171 159   0 Clear\n 15  16  32 128 Half\n")},
      {"GIMP palette saying RGB", paletteFileGimp, Of("GIMP Palette\nChannels: RGB\n255 255 255\n18 171 159\n15 16 32\n")},
      {"Paint.NET palette", paletteFilePaintNet,
       Of("; paint.net Palette File\r\n; Lines that start with a semicolon are comments.\r\nFFFFFFFF\r\nff12ab9f\r\n800F1020\r\n")},
      {"Paint.NET palette of RRGGBB lines", paletteFilePaintNet, Of("FFFFFF\n12AB9F\n0F1020\n")},
      {"hex list as palette sites give it", paletteFileHex, Of("ffffff\n12ab9f\n0f1020\n")},
      {"hex list with #, capitals, CR LF, no last line end", paletteFileHex, Of("#FFFFFF\r\n#12AB9F\r\n  0F1020")},
      {"ACT of 768 bytes", paletteFileAct, Act(three, false)},
      {"ACT of 772 bytes with its count and a transparent entry", paletteFileAct, Act(three, true, 3, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaletteColours read;
    ASSERT_EQ(DecodePaletteFile(c.kind, c.file.data(), c.file.size(), &read).result, 1);
    // Without a count, a 768-byte table is taken as 256 colours, of which the first 16 are kept.
    // The 772-byte form states its own count, here 3.
    EXPECT_EQ(read.total, c.kind == paletteFileAct && c.file.size() == 768 ? 256 : 3);
    EXPECT_EQ(read.count, c.kind == paletteFileAct && c.file.size() == 768 ? 16 : 3);
    for (int k = 0; k < 3; k++) EXPECT_EQ(read.colour[k], threeLevels[k]) << "colour " << k;
  }
}

TEST(PaletteFiles, MoreThanSixteenGiveTheFirstSixteenAndFewerLeaveTheRest) {
  struct Case {
    int kind;
    Bytes file;
    int total;
  } cases[] = {
      {paletteFileJasc, Of("JASC-PAL\r\n0100\r\n256\r\n" + Lines(256, "%d %d %d\r\n")), 256},
      {paletteFileGimp, Of("GIMP Palette\n" + Lines(20, "%d %d %d\tName\n")), 20},
      {paletteFileHex, Of(Lines(17, "%02x%02x%02x\n")), 17},
      {paletteFilePaintNet, Of(Lines(96, "FF%02X%02X%02X\n")), 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindNames[c.kind]);
    PaletteColours read;
    ASSERT_EQ(DecodePaletteFile(c.kind, c.file.data(), c.file.size(), &read).result, 1);
    // The total is the number of colours in the file, while count is how many were kept, at most
    // 16; a caller can tell from the two that some were left out.
    EXPECT_EQ(read.total, c.total);
    EXPECT_EQ(read.count, 16);
    // The expected levels repeat the arithmetic of Lines with the low nibbles masked off: entry 15
    // is C3 69 F0 in the file and 0xC060F0 when read.
    for (int k = 0; k < 16; k++)
      EXPECT_EQ(read.colour[k], (uint32_t)((k * 13 % 256) & 0xF0) << 16 | (uint32_t)((k * 7 % 256) & 0xF0) << 8 |
                                    (uint32_t)((255 - k) & 0xF0));
  }
  // Three colours replace entries 0 to 2; the other thirteen stay.
  ResetEditorState();
  // Applying colours also recolours the sheet's pixels, so there has to be a sheet.
  MakeSheet(0);
  memcpy(Pal, levels, sizeof Pal);
  PaletteColours read;
  Bytes hex = Of("123456\n789abc\ndef012\n");
  ASSERT_EQ(DecodePaletteFile(paletteFileHex, hex.data(), hex.size(), &read).result, 1);
  ApplyPaletteColours(read);
  EXPECT_EQ(Pal[0], 0x103050u);
  EXPECT_EQ(Pal[1], 0x7090B0u);
  EXPECT_EQ(Pal[2], 0xD0F010u);
  for (int k = 3; k < 16; k++) EXPECT_EQ(Pal[k], levels[k]) << "entry " << k;
}

// Pixels hold colours, not indices, so applying a palette has to find each pixel's entry by the
// old colours and then give it the new colour of that entry.
TEST(PaletteFiles, EveryPixelKeepsItsIndexAndTakesTheNewColour) {
  ResetEditorState();
  MakeSheet(0);
  memcpy(Pal, someColours, sizeof Pal);
  Pal[9] = Pal[2];  // one colour in two entries: its pixels are at the first, as the writers put them
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[ColourNumber(x, y)];
  SheetPixel(7, 7) = 0x010203;  // a colour in no entry: index 0, as every output writes it
  // The selected row has to survive the change while the current colour follows its entry, here to
  // levels[10], 0xE0D0C0.
  SelectPalRow(5);
  PaletteColours colours;
  // No file is read here, so both counts are set by hand.
  colours.count = colours.total = 16;
  // The sixteen levels are all different, so a pixel moved to a wrong entry cannot pass by having
  // an equal colour.
  for (int k = 0; k < 16; k++) colours.colour[k] = levels[15 - k];
  ApplyPaletteColours(colours);
  for (int k = 0; k < 16; k++) EXPECT_EQ(Pal[k], levels[15 - k]);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      // Entries 2 and 9 were equal before the change, so pixels drawn with 9 count as 2 and become
      // levels[13], 0x60E020, not levels[6].
      int index = ColourNumber(x, y) == 9 ? 2 : ColourNumber(x, y);
      if (x == 7 && y == 7) index = 0;
      // ASSERT stops at the first wrong pixel, where EXPECT could report up to 65536 of them.
      ASSERT_EQ(SheetPixel(x, y), levels[15 - index]) << x << "," << y;
    }
  EXPECT_EQ(curIndex, 5);
  EXPECT_EQ(curColour, Pal[5]);
}

TEST(PaletteFiles, HostileFilesAreRefusedWithTheirFaultAndLine) {
  // One byte over the file limit. Decoding from memory does not apply that limit, so this is
  // refused for having no colours; ReadPaletteFile refuses the same size as too large.
  std::string big(paletteFileMaxBytes + 1, '\n');
  struct Case {
    const char* name;
    int kind;
    Bytes file;
    int fault, line;
  } cases[] = {
      {"empty JASC", paletteFileJasc, {}, faultJascHeader, 1},
      {"JASC of another version", paletteFileJasc, Of("JASC-PAL\r\n0200\r\n1\r\n0 0 0\r\n"), faultJascHeader, 2},
      {"JASC count missing", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n"), faultPaletteCount, 0},
      {"JASC count not a number", paletteFileJasc, Of("JASC-PAL\r\n0100\r\nx\r\n0 0 0\r\n"), faultPaletteCount, 3},
      {"JASC count huge", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n99999999999\r\n0 0 0\r\n"), faultPaletteCount, 3},
      {"JASC count above its lines", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n1 1 1\r\n"), faultPaletteCount, 3},
      {"JASC count below its lines", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n1 1 1\r\n"), faultPaletteCount, 5},
      {"JASC count zero", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n0\r\n"), faultPaletteEmpty, 0},
      {"JASC channel over 255", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n256 0 0\r\n"), faultPaletteDecimalLine, 5},
      {"JASC channel negative", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n1\r\n-1 0 0\r\n"), faultPaletteDecimalLine, 4},
      {"JASC two channels", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n1\r\n10 20\r\n"), faultPaletteDecimalLine, 4},
      {"JASC four channels", paletteFileJasc, Of("JASC-PAL\r\n0100\r\n1\r\n10 20 30 40\r\n"), faultPaletteDecimalLine, 4},
      {"JASC a NUL in a colour", paletteFileJasc, Of(std::string("JASC-PAL\r\n0100\r\n1\r\n1\0 2 3\r\n", 27)), faultPaletteDecimalLine, 4},
      {"GIMP without its header", paletteFileGimp, Of("255 255 255\n"), faultGimpHeader, 1},
      {"GIMP of other channels", paletteFileGimp, Of("GIMP Palette\nChannels: CMYK\n1 2 3 4\n"), faultGimpHeader, 2},
      {"GIMP RGBA line without alpha", paletteFileGimp, Of("GIMP Palette\nChannels: RGBA\n1 2 3 Name\n"), faultPaletteDecimalLine, 3},
      {"GIMP number glued to a name", paletteFileGimp, Of("GIMP Palette\n1 2 3x\n"), faultPaletteDecimalLine, 2},
      {"GIMP header alone", paletteFileGimp, Of("GIMP Palette\nName: x\n#\n"), faultPaletteEmpty, 0},
      {"Paint.NET seven digits", paletteFilePaintNet, Of("; x\nFFFFFFFF\nFFFFFFF\n"), faultPaintNetLine, 3},
      {"Paint.NET not hexadecimal", paletteFilePaintNet, Of("FFGGFFFF\n"), faultPaintNetLine, 1},
      {"Paint.NET comments alone", paletteFilePaintNet, Of("; paint.net Palette File\n"), faultPaletteEmpty, 0},
      {"hex of five digits", paletteFileHex, Of("ffffff\nfffff\n"), faultPaletteHexLine, 2},
      {"hex with a name after it", paletteFileHex, Of("ffffff white\n"), faultPaletteHexLine, 1},
      {"hex empty", paletteFileHex, {}, faultPaletteEmpty, 0},
      {"ACT one byte short", paletteFileAct, Bytes(767, 0), faultActSize, 0},
      {"ACT of 772 bytes counting none", paletteFileAct, Act({0xFFFFFF}, true, 0), faultActCount, 0},
      {"ACT of 772 bytes counting 257", paletteFileAct, Act({0xFFFFFF}, true, 257), faultActCount, 0},
      {"ACT of 1024 bytes", paletteFileAct, Bytes(1024, 0), faultActSize, 0},
      {"hex a megabyte of blank lines", paletteFileHex, Of(big), faultPaletteEmpty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaletteColours read;
    Report r = DecodePaletteFile(c.kind, c.file.data(), c.file.size(), &read);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.fault, c.fault) << ReportEnglish(r);
    // The line comes back in the PaletteColours, not in the Report, so it has to be set even when
    // the file is refused.
    EXPECT_EQ(read.line, c.line);
  }
}

TEST(PaletteFiles, FilesAreReadByTheirExtensionAndRefusedWhole) {
  ResetEditorState();
  std::string dir = TempDir();
  // The capitals show that the extension is matched without regard to case.
  WriteBytes(dir + "/a.GPL", Of("GIMP Palette\n255 0 0\n"));
  // The same valid bytes as a.GPL: the name alone decides the kind, and the contents do not rescue
  // a wrong extension.
  WriteBytes(dir + "/a.png", Of("GIMP Palette\n255 0 0\n"));
  WriteBytes(dir + "/huge.hex", Bytes(paletteFileMaxBytes + 1, '\n'));
  PaletteColours read;
  EXPECT_EQ(ReadPaletteFile((dir + "/a.GPL").c_str(), &read).result, 1);
  EXPECT_EQ(read.colour[0], 0xF00000u);
  EXPECT_EQ(ReadPaletteFile((dir + "/a.png").c_str(), &read).fault, faultPaletteKind);
  EXPECT_EQ(ReadPaletteFile((dir + "/huge.hex").c_str(), &read).fault, faultTooLarge);
  Report none = ReadPaletteFile((dir + "/none.pal").c_str(), &read);
  EXPECT_EQ(none.fault, faultOpen);
  // The text includes the system's reason, not just the fault.
  EXPECT_STREQ(ReportEnglish(none), "cannot open file: no such file");
  // Written by the extension's kind, named after the file.
  memcpy(Pal, levels, sizeof Pal);
  ASSERT_EQ(WritePaletteFile((dir + "/dawn.gpl").c_str()).result, 1);
  // The name inside the file is the path without folder and extension. The size test comes first
  // so that memcmp has its 24 bytes, 13 for the header line and 11 for the name line.
  EXPECT_EQ(ReadBytes(dir + "/dawn.gpl").size() > 30 && memcmp(ReadBytes(dir + "/dawn.gpl").data(), "GIMP Palette\nName: dawn\n", 24) == 0, true);
  EXPECT_EQ(WritePaletteFile((dir + "/dawn.bmp").c_str()).fault, faultPaletteKind);
  // The extension is a valid one, so the fault comes from the folder that does not exist; on
  // writing, this is faultWrite, not the faultOpen that reading gives.
  EXPECT_EQ(WritePaletteFile((dir + "/nofolder/dawn.act").c_str()).fault, faultWrite);
}
