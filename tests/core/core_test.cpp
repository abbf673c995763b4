// The layers below the window on their own: this program links the sheet, map, export and state
// layers and the file access of the window layer, and nothing else (no app, no backend, no Qt).
// It reads a sheet, writes every output and reads refusals as reports, as a program without a
// window does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/export.h"
#include "platform/files.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "state/report.h"
#include "state/state.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void Put(Bytes& b, size_t at, uint32_t v, int n) {
  for (int k = 0; k < n; k++) b[at + k] = (uint8_t)(v >> (8 * k));
}

// A 4-bit 256 x 256 bitmap in the form the editor writes: 40-byte header, sixteen table entries.
Bytes Bitmap4(const uint32_t (&table)[16], int (*index)(int x, int y)) {
  Bytes b(118 + 128 * 256, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put(b, 2, (uint32_t)b.size(), 4);
  Put(b, 10, 118, 4);
  Put(b, 14, 40, 4);
  Put(b, 18, 256, 4);
  Put(b, 22, 256, 4);
  Put(b, 26, 1, 2);
  Put(b, 28, 4, 2);
  for (int k = 0; k < 16; k++) Put(b, 54 + 4 * k, table[k], 4);
  for (int r = 0; r < 256; r++)
    for (int x = 0; x < 256; x++)
      b[118 + 128 * r + x / 2] |= (uint8_t)(index(x, 255 - r) << (x % 2 ? 0 : 4));
  return b;
}

Bytes FileBytes(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = fgetc(f)) != EOF) out.push_back((uint8_t)c);
  fclose(f);
  return out;
}

std::string ScratchDir() {
  std::string dir = "/tmp/dottario-core-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

void ResetLayers() {
  ResetSharedState();
  ResetSheetState();
  ResetMapState();
  ResetExportState();
}

const uint32_t levels[16] = {0xF0F0F0, 0x000000, 0x102030, 0xF00000, 0x00F000, 0x0000F0, 0x707070, 0xF0F000,
                             0x00F0F0, 0xF000F0, 0x304050, 0x605040, 0x90A0B0, 0xC0D0E0, 0x203010, 0x801020};
int Pattern(int x, int y) { return (x / 16 + 3 * (y / 16) + (x > y ? 5 : 0)) % 16; }

}  // namespace

// Every fault has its window text, its title and its English reason.
TEST(CoreReports, EveryFaultHasItsTexts) {
  for (int f = faultNone + 1; f < faultCount; f++) {
    Report r = Refused(f);
    SCOPED_TRACE("fault " + std::to_string(f));
    ASSERT_NE(ReportText(r), nullptr);
    EXPECT_GT(strlen(ReportText(r)), 0u);
    EXPECT_GT(strlen(ReportTitle(r)), 0u);
    EXPECT_GT(strlen(ReportEnglish(r)), 0u);
  }
  EXPECT_STREQ(ReportText(Done()), "");
}

// A sheet read and written again without a window gives the file back byte for byte, and the
// other outputs are written whole; refusals come back as reports and change nothing.
TEST(CoreLayers, ReadWriteAndRefuseWithoutAWindow) {
  ResetLayers();
  std::string dir = ScratchDir();
  Bytes in = Bitmap4(levels, Pattern);
  ASSERT_EQ(LoadBitmapBytes(in.data(), in.size(), 1).result, 1);
  EXPECT_EQ(SheetPixel(40, 7), levels[Pattern(40, 7)]);

  ASSERT_EQ(SaveBitmap16((dir + "/out.bmp").c_str(), chrSheetBlock).result, 1);
  EXPECT_EQ(FileBytes(dir + "/out.bmp"), in);
  ASSERT_EQ(WriteChrData((dir + "/out.dat").c_str()).result, 1);
  EXPECT_EQ(FileBytes(dir + "/out.dat").size(), 16384u);
  MapCell(5, 9) = 77;
  ASSERT_EQ(WriteMapFile((dir + "/out.map").c_str()).result, 1);
  MapCell(5, 9) = 0;
  ASSERT_EQ(ReadMapFile((dir + "/out.map").c_str()).result, 1);
  EXPECT_EQ(MapCell(5, 9), 77);
  ASSERT_EQ(WriteCSource((dir + "/out.c").c_str()).result, 1);
  EXPECT_GT(FileBytes(dir + "/out.c").size(), 16384u);

  Bytes cut(in.begin(), in.begin() + 60);
  Report refused = LoadBitmapBytes(cut.data(), cut.size(), 1);
  EXPECT_EQ(refused.result, 0);
  EXPECT_STREQ(ReportEnglish(refused), "truncated colour table");
  EXPECT_EQ(SheetPixel(40, 7), levels[Pattern(40, 7)]);
  Report missing = ReadMapFile((dir + "/none.map").c_str());
  EXPECT_STREQ(ReportText(missing), "ファイルを開けません。");
  Report unwritable = WriteChrData((dir + "/no-folder/out.dat").c_str());
  EXPECT_EQ(unwritable.result, 0);
  EXPECT_STREQ(ReportTitle(unwritable), "書き込みエラー");
  EXPECT_NE(unwritable.cause, 0);
  ResetSheetState();
}

// How a file name's bytes show: UTF-8 as it is, Shift_JIS (code page 932) read as such, anything
// else with U+FFFD for each byte that is neither.
TEST(CoreFiles, FileNamesShowAsUtf8ElseShiftJisElseReplaced) {
  const struct {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"hero.bmp", "hero.bmp"},
      {"ドット絵.bmp", "ドット絵.bmp"},
      {"\x83\x65\x83\x58\x83\x67.bmp", "テスト.bmp"},
      {"\x82\xa0\x87\x40.bmp", "あ①.bmp"},        // a code page 932 extension (circled one)
      {"\xb1\xc6\xd2.bmp", "ｱﾆﾒ.bmp"},              // half-width katakana, one byte each
      {"\xff\xfe.bmp", "\xef\xbf\xbd\xef\xbf\xbd.bmp"},  // neither: replaced byte by byte
      {"\xed\xa0\x80\x83.bmp", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.bmp"},  // a surrogate is no UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(ShownFileName(c.bytes), c.shown) << c.bytes;
}
