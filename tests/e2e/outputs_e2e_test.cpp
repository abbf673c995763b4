// The real program under Xvfb: animation frames added from three view positions and played in
// the preview; the C source compiled by the system compiler against the character data file;
// the 16-colour bitmap read back by ImageMagick. Every file goes through the real save dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"
#include "tests/fixtures.h"

namespace {

// The 64 x 64 frame preview at (330, 378) of a 16 x 16 frame at sheet (x0, y0): each sheet
// pixel four times across and down.
std::vector<uint32_t> PreviewOf(const Shot& sheet, int x0, int y0) {
  std::vector<uint32_t> px(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) px[y * 64 + x] = sheet.At(x0 + x / 4, y0 + y / 4);
  return px;
}

std::vector<uint32_t> PreviewIn(const Shot& s) {
  std::vector<uint32_t> px(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) px[y * 64 + x] = s.Get(330 + x, 378 + y);
  return px;
}

}  // namespace

TEST(EndToEndOutputs, AnimationPlaysTheFramesAdded) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));

  // Three frames of the walker along tile row 0, each taken from the view moved there.
  const int frameX[3] = {128, 144, 160};
  std::vector<std::vector<uint32_t>> frames;
  for (int x0 : frameX) frames.push_back(PreviewOf(st.sheet, x0, 0));
  ASSERT_NE(frames[0], frames[1]);
  ASSERT_NE(frames[1], frames[2]);
  ASSERT_NE(frames[0], frames[2]);
  for (int x0 : frameX) {
    ClickAt(e, sheetViewX + x0 + 3, sheetViewY + 3);
    WaitForShot(e, [&](const Shot& s) { return s.Get(sheetViewX + x0 + 16, sheetViewY + 8) == 0x00FF00; });
    ClickButton(e, 269, 406, 60, 20);  // "add"
  }
  // Stopped, the preview shows the first frame.
  Shot s = WaitForShot(e, [&](const Shot& s) { return PreviewIn(s) == frames[0]; });
  EXPECT_EQ(PreviewIn(s), frames[0]) << "before playback";

  ClickButton(e, 395, 384, 50, 20);  // "ｱﾆﾒ"
  std::set<int> seen;
  int strangers = 0;
  for (int waited = 0; seen.size() < 3 && waited < 8000; waited += 50) {
    std::vector<uint32_t> shown = PreviewIn(Capture(e));
    int which = -1;
    for (int k = 0; k < 3; k++)
      if (shown == frames[k]) which = k;
    if (which < 0) strangers++;
    else seen.insert(which);
    SleepMs(50);
  }
  EXPECT_EQ(seen.size(), 3u) << "frames seen while playing";
  EXPECT_EQ(strangers, 0) << "captures whose preview was none of the frames";
}

TEST(EndToEndOutputs, CSourceAgreesWithCharacterDataAndBitmapWithTheSheetView) {
  RunningEditor e;
  AssetRun st;
  ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &st));
  int index = st.StartIndex();

  // C source through the save dialog.
  ClickButton(e, 570, 430, 60, 20);  // "cｿｰｽ"
  std::string cPath = st.dir + "/sheet.c";
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, cPath));
  ASSERT_TRUE(WaitForFile(cPath, 0));
  WriteBytes(st.dir + "/dump.c", [] {
    std::string text =
        "#include <stdio.h>\n"
        "#include \"sheet.c\"\n"
        "int main(int argc, char** argv) {\n"
        "  FILE* f = fopen(argv[1], \"wb\");\n"
        "  if (!f || fwrite(cChrBg, 1, sizeof cChrBg, f) != sizeof cChrBg) return 1;\n"
        "  fclose(f);\n"
        "  f = fopen(argv[2], \"wb\");\n"
        "  if (!f || fwrite(map_data, 1, sizeof map_data, f) != sizeof map_data) return 1;\n"
        "  fclose(f);\n"
        "  for (int i = 0; i < 16; i++) printf(\"%lX \", (unsigned long)Pal[i]);\n"
        "  return 0;\n"
        "}\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  std::string build = RunCommand("cd '" + st.dir + "' && cc -w -o dump dump.c 2>&1 && echo built");
  ASSERT_NE(build.find("built"), std::string::npos) << build;
  std::string pal = RunCommand("cd '" + st.dir + "' && ./dump chr.bin map.bin");
  std::vector<uint8_t> chr = ReadBytes(st.dir + "/chr.bin");
  ASSERT_EQ(chr.size(), 16384u) << "cChrBg";
  EXPECT_EQ(ReadBytes(st.dir + "/map.bin"), std::vector<uint8_t>(16384, 0)) << "map_data of an untouched map";
  // Pal lists the entries with the current one and entry 0 exchanged, as 0xRGB of the high nibbles.
  std::string wantPal;
  for (int j = 0; j < 16; j++) {
    uint32_t c = st.pal[j == index ? 0 : j == 0 ? index : j];
    char token[16];
    snprintf(token, sizeof token, "%X ", ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF));
    wantPal += token;
  }
  EXPECT_EQ(pal, wantPal) << "Pal";

  // "データ" lies right of the first client area; widening the window brings it into view.
  ResizeWindow(e, 760, 453);
  Shot s = WaitForShot(e, [](const Shot& s) {
    if (s.width != 760) return false;
    int dark = 0;
    for (int y = 430; y < 450; y++)
      for (int x = 670; x < 730; x++) dark += (s.At(x, y) & 0xFF) < 0x80;
    return dark > 20;  // the button's frame and label
  });
  ASSERT_EQ(s.width, 760) << "the window did not widen";
  int dark = 0;
  for (int y = 430; y < 450; y++)
    for (int x = 670; x < 730; x++) dark += (s.At(x, y) & 0xFF) < 0x80;
  EXPECT_GT(dark, 20) << "the data button is not drawn";

  ClickButton(e, 670, 430, 60, 20);  // "データ"
  std::string datPath = st.dir + "/chars.dat";
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, datPath));
  ASSERT_TRUE(WaitForFile(datPath, 16384));
  std::vector<uint8_t> dat = ReadBytes(datPath);
  EXPECT_EQ(dat, chr) << "the data file and cChrBg differ";
  // And both hold the left half of the sheet as exchanged palette indices.
  std::vector<uint8_t> want(16384, 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 128; x++) {
      int e0 = 0;
      while (e0 < 15 && st.pal[e0] != st.sheet.At(x, y)) e0++;
      int d = e0 == index ? 0 : e0 == 0 ? index : e0;
      int t = (x / 16) * 16 + y / 16, b = ((y % 16) / 8) * 2 + (x % 16) / 8;
      want[(size_t)t * 128 + b * 32 + (y % 8) * 4 + (x % 8) / 2] |= (uint8_t)(x % 2 ? d : d << 4);
    }
  EXPECT_EQ(dat, want) << "the data file is not the sheet's left half";

  // SAVE in sheet mode: the 16-colour bitmap, read back by ImageMagick, is the sheet on screen.
  ClickButton(e, 104, 420, 80, 26);
  std::string bmpPath = st.dir + "/out.bmp";
  ASSERT_TRUE(AnswerFileDialog(saveDialogTitle, bmpPath));
  ASSERT_TRUE(WaitForFile(bmpPath, 32886));
  Shot file = DecodeImage(bmpPath);
  ASSERT_EQ(file.width, 256);
  ASSERT_EQ(file.height, 256);
  // Once the dialog has gone the window shows the sheet again.
  s = WaitForShot(e, [&](const Shot& s) { return SheetViewDiffers(s, file.px, 0, 16, 0, 16) == 0; });
  std::string report;
  EXPECT_EQ(SheetViewDiffers(s, file.px, 0, 16, 0, 16, &report), 0) << report;
}
