// LOAD knows a picture by its first bytes: a format it does not read is refused with a message
// naming it and the formats the editor reads, whatever the file's name, and a file of no known
// signature that is no bitmap either is refused as of unknown format, never as a damaged bitmap.
// The store stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Of(const std::string& head, size_t size = 64) {
  Bytes b(head.begin(), head.end());
  b.resize(std::max(size, b.size()), 0x5A);
  return b;
}

const char* reads = "読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。";
const char* readsEnglish = "the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)";

std::string Message(const char* format) { return std::string(format) + "の画像は読み込めません。" + reads; }
std::string English(const char* format) { return std::string(format) + " pictures are not read; " + readsEnglish; }

struct Store {
  std::vector<uint32_t> sheet, pal;
  bool operator==(const Store& o) const { return sheet == o.sheet && pal == o.pal; }
};
Store Take() { return {SheetFromTop(), std::vector<uint32_t>(Pal, Pal + 16)}; }

}  // namespace

TEST(SheetFormat, OtherFormatsAreRefusedByName) {
  ResetEditorState();
  std::string dir = TempDir();
  const std::string unknown = std::string("この形式のファイルは読み込めません。") + reads;
  const std::string unknownEnglish = std::string("unknown file format; ") + readsEnglish;
  struct Case {
    const char* name;
    const char* file;
    Bytes bytes;
    int fault;
    std::string message, english;
  } cases[] = {
      {"JPEG", "a.jpg", Of("\xFF\xD8\xFF\xE0\x00\x10JFIF"), faultFormatJpeg, Message("JPEG"), English("JPEG")},
      {"JPEG named .png", "a.png", Of("\xFF\xD8\xFF\xDB"), faultFormatJpeg, Message("JPEG"), English("JPEG")},
      {"JPEG named .bmp", "a.bmp", Of("\xFF\xD8\xFF\xE1"), faultFormatJpeg, Message("JPEG"), English("JPEG")},
      {"WebP", "a.webp", Of(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), faultFormatWebp, Message("WebP"), English("WebP")},
      {"TIFF little-endian", "a.tif", Of(std::string("II*\0\x08\0\0\0", 8)), faultFormatTiff, Message("TIFF"), English("TIFF")},
      {"TIFF big-endian", "a.tiff", Of(std::string("MM\0*\0\0\0\x08", 8)), faultFormatTiff, Message("TIFF"), English("TIFF")},
      {"QOI", "a.qoi", Of(std::string("qoif\0\0\1\0\0\0\1\0\4\0", 14)), faultFormatQoi, Message("QOI"), English("QOI")},
      {"icon", "a.ico", Of(std::string("\0\0\1\0\1\0\x10\x10", 8)), faultFormatIco, Message("アイコン（ICO/CUR）"),
       English("icon (ICO/CUR)")},
      {"cursor", "a.cur", Of(std::string("\0\0\2\0\1\0\x10\x10", 8)), faultFormatIco, Message("アイコン（ICO/CUR）"),
       English("icon (ICO/CUR)")},
      {"Aseprite", "a.aseprite", Of(std::string("\x80\0\0\0\xE0\xA5\1\0", 8)), faultFormatAseprite, Message("Aseprite"),
       English("Aseprite")},
      {"a text", "notes.bmp", Of("hello, world\n"), faultFormatUnknown, unknown, unknownEnglish},
      {"an empty file", "empty.bmp", Bytes(), faultFormatUnknown, unknown, unknownEnglish},
      {"a GIF signature of another version", "a.gif", Of("GIF88a"), faultFormatUnknown, unknown, unknownEnglish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir + "/" + c.file, c.bytes);
    MakeSheet(0x102030);
    Store before = Take();
    Report r = LoadSheetFile((dir + "/" + c.file).c_str());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(ReportMessage(r), c.message);
    EXPECT_EQ(ReportEnglish(r), c.english);
    EXPECT_TRUE(Take() == before);
    // The look of the file dialog's preview gives the same refusal.
    SheetPicture picture;
    EXPECT_EQ(ReadSheetPicture((dir + "/" + c.file).c_str(), &picture).fault, c.fault);
  }
  ResetEditorState();
}

// Files of those formats as ImageMagick writes them (those its build writes).
TEST(SheetFormat, FilesOfImageMagickAreRefusedByTheirFormat) {
  if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  ResetEditorState();
  std::string dir = TempDir();
  struct Case {
    const char* file;
    int fault;
  } cases[] = {{"x.jpg", faultFormatJpeg}, {"x.tif", faultFormatTiff}, {"x.ico", faultFormatIco},
               {"x.webp", faultFormatWebp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir + "/" + c.file;
    std::string cmd = "convert -size 64x64 xc:orange '" + path + "' 2>/dev/null";
    if (system(cmd.c_str()) != 0 || ReadBytes(path).empty()) continue;  // no writer of it in this build
    MakeSheet(0x102030);
    Store before = Take();
    EXPECT_EQ(LoadSheetFile(path.c_str()).fault, c.fault);
    EXPECT_TRUE(Take() == before);
  }
  ResetEditorState();
}

// The bitmap and PNG readers are still chosen as before: a bitmap under any first bytes, a
// damaged bitmap that starts as one told what is wrong with it, a .png that is none told so.
TEST(SheetFormat, BitmapsAndPngsKeepTheirOwnMessages) {
  ResetEditorState();
  std::string dir = TempDir();
  Bytes bmp = MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)ColourNumber(x, y); },
                      std::vector<uint32_t>(someColours, someColours + 16));
  Bytes odd = bmp;
  odd[0] = 'Q';
  odd[1] = 0;
  WriteBytes(dir + "/odd.bmp", odd);
  EXPECT_EQ(1, Shown(LoadSheetFile((dir + "/odd.bmp").c_str())));
  WriteBytes(dir + "/cut.bmp", Cut(bmp, 30));
  EXPECT_EQ(LoadSheetFile((dir + "/cut.bmp").c_str()).fault, faultHeaderCut);
  WriteBytes(dir + "/text.png", Of("hello"));
  EXPECT_EQ(LoadSheetFile((dir + "/text.png").c_str()).fault, faultPngSignature);
  WriteBytes(dir + "/cut.png", Cut(MakePng(3, 4, 256, 256, [](int, int, int) { return 1u; }, {0, 0xFFFFFF}), 40));
  EXPECT_EQ(LoadSheetFile((dir + "/cut.png").c_str()).fault, faultPngCut);
  ResetEditorState();
}
