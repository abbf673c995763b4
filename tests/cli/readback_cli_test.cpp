// dottario-export reads back what the window writes: a C source and character data written with
// an entry selected come back and, with entry 0 selected, are written again byte for byte; a PNG
// whose colours are 4-bit levels goes through the window's LOAD and SAVE and through the program
// unchanged, as ImageMagick compares them; refused files are named with their reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/layout.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// What one run gave: its exit status, or -1 when it could not be run or did not exit normally, and
// all it wrote to standard error.
struct Ran {
  int status;
  std::string err;
};

std::string Text(const std::string& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// The real dottario-export with args (paths of the test's own folders, without quotes in them).
Ran Export(const std::string& args) {
  const char* program = getenv("DOTTARIO_EXPORT");
  // Without the program the run counts as a failure here, and the -1 also fails the caller's check
  // of the status.
  if (!program || !*program) {
    ADD_FAILURE() << "DOTTARIO_EXPORT is not set";
    return {-1, ""};
  }
  std::string err = TempDir() + "/err";
  // Only the program and the error file are quoted here; args goes to the shell as it is, so
  // callers put their own quotes around each path.
  std::string cmd = std::string("'") + program + "' " + args + " 2>'" + err + "' >/dev/null";
  int status = system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Text(err)};
}

// The standard error of a shell command.
std::string ErrorOf(const std::string& cmd) {
  std::string err = TempDir() + "/err";
  if (system((cmd + " 2>'" + err + "' >/dev/null").c_str()) < 0) return "";
  return Text(err);
}


// Keeps the high four bits of each channel and repeats them in the low four, as n * 17 is n << 4 |
// n: 0x102030 becomes 0x112233, and 0xF0 becomes 0xFF.
uint32_t Times17(uint32_t c) { return ((c >> 20 & 0xF) * 17) << 16 | ((c >> 12 & 0xF) * 17) << 8 | (c >> 4 & 0xF) * 17; }

}  // namespace

TEST(ExportReadBack, APngOfFourBitLevelsGoesInAndOutUnchanged) {
  if (system("command -v compare >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  std::string dir = TempDir();
  std::vector<uint32_t> pal;
  for (uint32_t c : someColours) pal.push_back(Times17(c));
  // The second picture is a board of 16-pixel squares with white as entry 0: (0, 0) gives 0, (16,
  // 0) gives 1, (16, 16) gives 0 again.
  struct Picture {
    const char* name;
    Bytes png;
  } pictures[] = {
      {"4-bit indexed", MakePng(3, 4, 256, 256, [](int x, int y, int) { return (uint32_t)ColourNumber(x, y); }, pal)},
      {"white and black, 1 bit", MakePng(3, 1, 256, 256, [](int x, int y, int) { return (uint32_t)((x ^ y) >> 4 & 1); },
                                         {0xFFFFFF, 0x000000})},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    std::string in = dir + "/in.png", win = dir + "/window.png", cli = dir + "/cli.png";
    WriteBytes(in, p.png);
    StartWindow();
    FileCommand(idLoad, in);
    FileCommand(idSave, win);
    ASSERT_TRUE(HeadlessMessageBoxes().empty());
    Ran r = Export("-o '" + cli + "' '" + in + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(cli), ReadBytes(win));
    // AE counts the differing pixels, so "0" means the same picture even where the PNG files
    // differ as bytes; null: drops the difference image.
    for (const std::string& out : {win, cli})
      EXPECT_EQ(ErrorOf("compare -metric AE '" + in + "' '" + out + "' null:"), "0") << out;
  }
}

TEST(ExportReadBack, TheCSourceAndTheDataComeBackThroughTheCommandLine) {
  for (int k : {0, 9}) {
    SCOPED_TRACE("entry " + std::to_string(k));
    std::string dir = TempDir();
    StartWindow();
    // Neighbouring cells differ and x and y weigh differently, so a shifted or transposed map
    // shows; the cast wraps, as 310 at (100, 10) becomes 54.
    for (int y = 0; y < mapSide; y++)
      for (int x = 0; x < mapSide; x++) MapCell(x, y) = (uint8_t)(x * 3 + y);
    ClickPalRow(k);
    FileCommand(idCSource, dir + "/art.c");
    FileCommand(idChrData, dir + "/art.dat");
    // In map mode idSave writes the map instead of the bitmap, so the key must be handled before
    // the command.
    HeadlessKey('M');
    HeadlessRunUntilIdle();
    FileCommand(idSave, dir + "/art.map");
    ASSERT_TRUE(HeadlessMessageBoxes().empty());

    // Index 0 is used for both values of k, even though art.c was written with entry k selected.
    // The expected map can only come from art.c, as art.map is not passed in.
    Ran r = Export("--index 0 -o '" + dir + "/again.c' -o '" + dir + "/again.map' '" + dir + "/art.c'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir + "/again.c"), ReadBytes(dir + "/art.c"));
    EXPECT_EQ(ReadBytes(dir + "/again.map"), ReadBytes(dir + "/art.map")) << "the map of the C source";
    r = Export("--index 0 -o '" + dir + "/again.dat' -o '" + dir + "/from-dat.c' '" + dir + "/art.dat'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir + "/again.dat"), ReadBytes(dir + "/art.dat"));
  }
}

TEST(ExportReadBack, RefusedFilesAreNamedWithTheirReason) {
  std::string dir = TempDir();
  WriteBytes(dir + "/bad.c", {'c', 'h', 'a', 'r', '\n', 'c', 'C', 'h', 'r', 'B', 'g', '[', ')'});
  WriteBytes(dir + "/photo.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0});
  // One byte short of the 16384 needed.
  WriteBytes(dir + "/short.dat", Bytes(16383, 0));
  // The name says bitmap but the bytes do not start with "BM", so the content decides.
  WriteBytes(dir + "/notes.bmp", {'h', 'i', '\n'});
  const std::string reads = "the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)";
  struct Case {
    const char* file;
    std::string reason;
  } cases[] = {
      {"bad.c", "not a C source in the form the editor writes: line 2: expected \"]\""},
      {"photo.jpg", "JPEG pictures are not read; " + reads},
      {"short.dat", "character data is not 16384 bytes"},
      {"notes.bmp", "unknown file format; " + reads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir + "/" + c.file;
    Ran r = Export("-o '" + dir + "/out.c' '" + path + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dottario-export: " + path + ": " + c.reason + "\n");
    // The cases share one folder, so an output left by one would also fail those after it.
    EXPECT_FALSE(FileExists(dir + "/out.c"));
  }
}
