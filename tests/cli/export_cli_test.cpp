// dottario-export beside the window. The window, driven through the headless backend, loads a
// sheet, selects a palette row, draws and places tiles, and writes its four outputs with SAVE (sheet
// and map), cｿｰｽ and データ; the real dottario-export program, run on the same sheet and map with
// the same index, must write the same bytes. Then every bad input and bad command line, with its
// message, its exit status and no file created or changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/layout.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/png_bomb.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

extern char** environ;

namespace {

typedef std::vector<uint8_t> Bytes;

struct Ran {
  int status;  // the exit status; -1 when the program did not exit normally
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// Runs the real dottario-export with args, its standard output and error caught in files of a
// folder of their own (never the folder the outputs go to).
Ran Export(const std::vector<std::string>& args, const std::string& standardOutput = "") {
  const char* program = getenv("DOTTARIO_EXPORT");
  if (!program || !*program) {
    ADD_FAILURE() << "DOTTARIO_EXPORT is not set";
    return {-1, "", ""};
  }
  std::string io = TempDir();
  std::vector<char*> argv;
  argv.push_back((char*)program);
  for (const std::string& a : args) argv.push_back((char*)a.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = standardOutput.empty() ? io + "/out" : standardOutput;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return {-1, "", ""};
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
  }
  Ran r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, ReadText(io + "/out"), ReadText(io + "/err")};
  std::filesystem::remove_all(io);
  return r;
}

// Every entry under a folder: its kind and permission bits, its size and modification time, and
// the content of files up to a megabyte.
struct Entry {
  unsigned mode;
  long long size, mtimeNs;
  Bytes content;
  bool operator==(const Entry&) const = default;
};
typedef std::map<std::string, Entry> Snapshot;
Snapshot Snap(const std::string& dir) {
  Snapshot s;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st;
    lstat(e.path().c_str(), &st);
    bool small = S_ISREG(st.st_mode) && st.st_size <= (1 << 20);
    s[e.path().string()] = {st.st_mode, (long long)st.st_size,
                            (long long)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec,
                            small ? ReadBytes(e.path()) : Bytes()};
  }
  return s;
}

// ---- driving the window --------------------------------------------------------------------------

void Click(int x, int y) {
  HeadlessLeftDown(x, y);
  HeadlessLeftUp(x, y);
  Dispatch();
}
void Drag(int x0, int y0, int x1, int y1) {
  HeadlessLeftDown(x0, y0);
  HeadlessMouseMove((x0 + x1) / 2, (y0 + y1) / 2);
  HeadlessMouseMove(x1, y1);
  HeadlessLeftUp(x1, y1);
  Dispatch();
}
void ClickToolCell(int cell) { Click(toolStripX + toolCell * cell + 8, toolStripY + 8); }
// A point of the view area (magnifier or map view), in client coordinates.
void ClickView(int dx, int dy) { Click(viewAreaX + dx, viewAreaY + dy); }
void SwitchMode() {
  HeadlessKey('M');
  Dispatch();
}
// A command with the file its dialog is answered with.
void Command(int id, const std::string& path) {
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(id);
  Dispatch();
}

// Draws in sheet mode with three tools and two colours: a pen stroke, a filled box, a fill.
void DrawOnSheet(int finalRow) {
  ClickPalRow((finalRow + 3) % 16);
  ClickToolCell(toolPen);
  Drag(20, 20, 200, 90);
  ClickPalRow(finalRow);
  ClickToolCell(toolFilledBox);
  Drag(40, 150, 120, 230);
  ClickToolCell(toolFill);
  ClickView(250, 250);
  ClickToolCell(toolPen);
}

// Places tiles in map mode: single cells of two tiles, then a stroke with automatic edge tiles.
void PlaceTiles() {
  SwitchMode();
  Click(sheetViewX + 16 * 3 + 5, sheetViewY + 16 * 2 + 5);  // tile 50
  ClickView(16 * 1 + 5, 16 * 1 + 5);
  ClickView(16 * 7 + 5, 16 * 2 + 5);
  Click(sheetViewX + 16 * 0 + 5, sheetViewY + 16 * 9 + 5);  // tile 9
  Click(toolStripX + toolCell * (toolCount + 2) + 8, toolStripY + 8);  // a brush: edge tiles on
  Drag(16 * 3 + 5 + viewAreaX, 16 * 10 + 5 + viewAreaY, 16 * 12 + 5 + viewAreaX, 16 * 13 + 5 + viewAreaY);
  HeadlessKey(39);  // the right arrow: a scrolled map writes the whole map all the same
  Dispatch();
  SwitchMode();
}

struct Written {
  std::string bmp, map, c, dat;
};
const char* const kindNames[4] = {"bmp", "map", "c", "dat"};

// The window's four outputs into dir, with the names out.bmp, out.map, out.c and out.dat.
Written WindowWrites(const std::string& dir) {
  Written w{dir + "/out.bmp", dir + "/out.map", dir + "/out.c", dir + "/out.dat"};
  Command(idSave, w.bmp);
  SwitchMode();
  Command(idSave, w.map);
  SwitchMode();
  Command(idCSource, w.c);
  Command(idChrData, w.dat);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  return w;
}

// ---- fixtures ------------------------------------------------------------------------------------

// 24-bit: gradients under hard shapes, several hundred colours, so LOAD reduces them; the
// top-left pixel is not the palette's first entry.
Bytes ManyColours24() {
  return MakeBmp(24, 256, 256, [](int x, int y) -> uint32_t {
    if ((x / 40 + y / 24) % 4 == 0) return 0x305070;
    return (uint32_t)x << 16 | (uint32_t)(255 - y) << 8 | (uint32_t)((x * y) & 0xFF);
  });
}
// 8-bit with a 256-entry table, about a hundred of them used: reduced as well.
Bytes ManyColours8() {
  std::vector<uint32_t> table(256);
  for (int k = 0; k < 256; k++) table[k] = (uint32_t)(k * 0x0B1D07u & 0xFFFFFF);
  return MakeBmp(8, 256, 256, [](int x, int y) { return (uint32_t)((x / 8 * 3 + y / 16 * 7) % 100 + 20); }, table);
}
// 24-bit with twelve colours whose levels are not multiples of 16: masked, but nothing remapped.
Bytes FewColours24() {
  return MakeBmp(24, 256, 256, [](int x, int y) { return 0x1A2B3Cu * (uint32_t)((x / 32 + y / 64) % 12 + 1) & 0xFFFFFF; });
}
// 4-bit whose table holds one colour twice (entries 2 and 9): the top-left pixel has it, so the
// selection after LOAD is the later entry; the levels are not multiples of 16 either.
Bytes Duplicates4() {
  std::vector<uint32_t> table = {0x000000, 0x112233, 0x8899AA, 0xF0E0D0, 0x405060, 0x0F0F0F, 0x777777, 0xA0B0C0,
                                 0xC0A080, 0x8899AA, 0x123456, 0x654321, 0xFEDCBA, 0x00FF00, 0xFF0000, 0x0000FF};
  return MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)(x < 8 && y < 8 ? 2 : (x / 16 + y / 16 * 3) % 16); }, table);
}

// PNG sheets of three kinds: truecolour of 16 bits with alpha, interlaced (reduced); indexed of
// 8 bits (reduced); indexed of 4 bits with a short palette of unmasked colours (kept as it is).
Bytes Truecolour16Png() {
  return MakePng(6, 16, 256, 256, [](int x, int y, int c) -> uint32_t {
    uint32_t v = c == 0 ? (uint32_t)x : c == 1 ? (uint32_t)(255 - y) : c == 2 ? (uint32_t)((x * y) & 0xFF) : 0x80u;
    if ((x / 40 + y / 24) % 4 == 0) v = c == 3 ? 0x80u : 0x50u + 0x20u * (uint32_t)c;
    return v << 8 | 0x3C;
  }, {}, true);
}
Bytes Indexed8Png() {
  std::vector<uint32_t> table(256);
  for (int k = 0; k < 256; k++) table[k] = (uint32_t)(k * 0x0B1D07u & 0xFFFFFF);
  return MakePng(3, 8, 256, 256, [](int x, int y, int) { return (uint32_t)((x / 8 * 3 + y / 16 * 7) % 100 + 20); }, table);
}
Bytes Indexed4ShortPng() {
  return MakePng(3, 4, 256, 256, [](int x, int y, int) { return (uint32_t)((x / 16 + y / 16 * 3) % 12); },
                 {0x112233, 0x8899AA, 0xF0E0D0, 0x405060, 0x0F0F0F, 0x777777, 0xA0B0C0, 0xC0A080, 0x123456});
}

}  // namespace

// ---- byte for byte against the window ----------------------------------------------------------

TEST(ExportCli, WritesWhatTheWindowWritesForEverySheetKindAndIndex) {
  struct Case {
    const char* name;
    std::function<Bytes()> sheet;
    int row;      // palette row clicked after LOAD; -1 none (the program then runs without --index)
    bool edited;  // drawn on after LOAD: the program reads the window's saved sheet
  } cases[] = {
      {"24-bit reduced, index after LOAD", ManyColours24, -1, false},
      {"24-bit reduced, row 7", ManyColours24, 7, false},
      {"24-bit reduced, row 0", ManyColours24, 0, false},
      {"8-bit reduced, index after LOAD", ManyColours8, -1, false},
      {"8-bit reduced, row 15", ManyColours8, 15, false},
      {"24-bit few colours, index after LOAD", FewColours24, -1, false},
      {"4-bit with a repeated entry, index after LOAD", Duplicates4, -1, false},
      {"4-bit with a repeated entry, row 2", Duplicates4, 2, false},
      {"24-bit reduced, drawn on, row 5", ManyColours24, 5, true},
      {"4-bit, drawn on, row 15", Duplicates4, 15, true},
      {"8-bit reduced, drawn on, row 0", ManyColours8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TempDir(), mine = TempDir();
    std::string sheet = dir + "/art.bmp";
    WriteBytes(sheet, c.sheet());

    StartWindow();
    Command(idLoad, sheet);
    ASSERT_TRUE(HeadlessMessageBoxes().empty());
    if (c.edited) DrawOnSheet(c.row);
    if (c.row >= 0) ClickPalRow(c.row);
    PlaceTiles();
    if (c.row >= 0) {
      ASSERT_EQ(curIndex, c.row);
    }
    int index = curIndex;
    Written w = WindowWrites(dir);

    // The program reads what the window read: the loaded file, or the saved sheet when the window
    // drew on it; the map always as the window saved it.
    std::vector<std::string> args = {"--map", w.map};
    if (c.row >= 0) args.insert(args.end(), {"--index", std::to_string(index)});
    for (const char* kind : kindNames) args.insert(args.end(), {"-o", mine + "/out." + kind});
    args.push_back(c.edited ? w.bmp : sheet);
    Ran r = Export(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const std::string* theirs[4] = {&w.bmp, &w.map, &w.c, &w.dat};
    for (int k = 0; k < 4; k++) {
      Bytes want = ReadBytes(*theirs[k]);
      ASSERT_FALSE(want.empty()) << kindNames[k];
      EXPECT_TRUE(ReadBytes(mine + "/out." + kindNames[k]) == want) << kindNames[k] << " differs";
    }
    // The edits and the selection reached the files the comparison covers.
    if (c.edited) {
      EXPECT_FALSE(ReadBytes(w.bmp) == ReadBytes(sheet));
    }
    EXPECT_NE(ReadBytes(w.map), Bytes(16384, 0));
  }
}

TEST(ExportCli, WithoutAMapEveryCellIsZeroAsAtStart) {
  std::string dir = TempDir(), mine = TempDir();
  std::string sheet = dir + "/art.bmp";
  WriteBytes(sheet, ManyColours24());
  StartWindow();
  Command(idLoad, sheet);
  Written w = WindowWrites(dir);
  Ran r = Export({"-o", mine + "/a.c", "-o", mine + "/a.map", sheet});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(mine + "/a.c") == ReadBytes(w.c));
  EXPECT_TRUE(ReadBytes(mine + "/a.map") == Bytes(16384, 0));
}

// The C source writer sets the grid switch and reuses the text buffer; no output depends on the
// order in which the outputs are named, or on which others are written in the same run.
TEST(ExportCli, OutputsDoNotDependOnTheirOrderOrCompany) {
  std::string dir = TempDir();
  std::string sheet = dir + "/art.bmp", map = dir + "/field.map";
  WriteBytes(sheet, ManyColours8());
  Bytes cells(16384);
  for (size_t i = 0; i < cells.size(); i++) cells[i] = (uint8_t)(i * 7 % 256);
  WriteBytes(map, cells);
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {2}, {0}, {3}, {1}};
  std::map<int, Bytes> first;
  for (const auto& order : orders) {
    std::string out = TempDir();
    std::vector<std::string> args = {"--index", "4", "--map", map};
    for (int k : order) args.insert(args.end(), {"-o", out + "/x." + kindNames[k]});
    args.push_back(sheet);
    Ran r = Export(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k : order) {
      Bytes b = ReadBytes(out + "/x." + kindNames[k]);
      ASSERT_FALSE(b.empty());
      if (!first.count(k)) first[k] = b;
      EXPECT_TRUE(b == first[k]) << kindNames[k];
    }
  }
  EXPECT_TRUE(first[1] == cells);
}

// PNG in and out: the window LOADs a PNG sheet and SAVEs the sheet as PNG beside its four outputs;
// the program, given the same PNG, writes the same five files, and given the PNG the window saved,
// the same again.
TEST(ExportCli, PngSheetsInAndPngOutWriteWhatTheWindowWrites) {
  struct Case {
    const char* name;
    std::function<Bytes()> sheet;
    int row;  // palette row clicked after LOAD; -1 none
  } cases[] = {
      {"truecolour 16-bit with alpha, interlaced, index after LOAD", Truecolour16Png, -1},
      {"indexed 8-bit, row 9", Indexed8Png, 9},
      {"indexed 4-bit with a short palette, index after LOAD", Indexed4ShortPng, -1},
      {"indexed 4-bit with a short palette, row 12", Indexed4ShortPng, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TempDir(), mine = TempDir(), again = TempDir();
    std::string sheet = dir + "/art.png";
    WriteBytes(sheet, c.sheet());

    StartWindow();
    Command(idLoad, sheet);
    ASSERT_TRUE(HeadlessMessageBoxes().empty());
    if (c.row >= 0) ClickPalRow(c.row);
    PlaceTiles();
    int index = curIndex;
    Written w = WindowWrites(dir);
    std::string png = dir + "/out.png";
    Command(idSave, png);
    ASSERT_TRUE(HeadlessMessageBoxes().empty());

    // The window's own LOAD of the PNG it wrote, and its outputs then: each level is now level
    // x 17 (kept so in the bitmap's colour table), and entries whose levels are equal are equal.
    std::string fromPng = TempDir(), pngAgain = fromPng + "/out.png";
    Command(idLoad, png);
    ASSERT_TRUE(HeadlessMessageBoxes().empty());
    if (c.row >= 0) ClickPalRow(c.row);
    int indexFromPng = curIndex;
    Written v = WindowWrites(fromPng);
    Command(idSave, pngAgain);

    const char* kinds[5] = {"bmp", "map", "c", "dat", "png"};
    for (const std::string& input : {sheet, png}) {
      bool first = input == sheet;
      const Written& x = first ? w : v;
      const std::string* theirs[5] = {&x.bmp, &x.map, &x.c, &x.dat, first ? &png : &pngAgain};
      std::string out = first ? mine : again;
      std::vector<std::string> args = {"--map", w.map};
      if (c.row >= 0) args.insert(args.end(), {"--index", std::to_string(first ? index : indexFromPng)});
      for (const char* kind : kinds) args.insert(args.end(), {"-o", out + "/out." + kind});
      args.push_back(input);
      Ran r = Export(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      for (int k = 0; k < 5; k++) {
        Bytes want = ReadBytes(*theirs[k]);
        ASSERT_FALSE(want.empty()) << kinds[k];
        EXPECT_TRUE(ReadBytes(out + "/out." + kinds[k]) == want) << kinds[k] << " from " << input << " differs";
      }
    }
    // ImageMagick sees the program's PNG as a 256 x 256 palette image of 4 bits.
    if (system("command -v identify >/dev/null 2>&1") == 0) {
      std::string cmd = "identify -format '%wx%h %[type] %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' '" +
                        mine + "/out.png'";
      FILE* p = popen(cmd.c_str(), "r");
      ASSERT_NE(p, nullptr);
      char line[128] = {};
      size_t n = fread(line, 1, sizeof line - 1, p);
      pclose(p);
      EXPECT_EQ(std::string(line, n), "256x256 Palette 4 3");
    }
  }
}

// ---- replacing files ---------------------------------------------------------------------------

TEST(ExportCli, ReplacesOutputsInPlaceKeepingPermissionsAndLeavesNoTemporaryFile) {
  std::string dir = TempDir();
  std::string sheet = dir + "/art.bmp";
  WriteBytes(sheet, FewColours24());
  WriteBytes(dir + "/old.dat", Bytes(5, 1));
  chmod((dir + "/old.dat").c_str(), 0640);
  WriteBytes(dir + "/old.c", Bytes(7, 2));
  chmod((dir + "/old.c").c_str(), 0604);
  mode_t mask = umask(022);
  Ran r = Export({"-o", dir + "/old.dat", "-o", dir + "/new.bmp", "-o", dir + "/old.c", sheet});
  umask(mask);
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((dir + "/old.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_size, 16384);
  ASSERT_EQ(stat((dir + "/old.c").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(stat((dir + "/new.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_size, 32886);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"art.bmp", "new.bmp", "old.c", "old.dat"}));
}

// A symbolic link is followed to the file it names, which is written (and made, when the link
// dangles), and a file with other hard links is written in place: every name of it shows the new
// content. The same as the window's writers do.
TEST(ExportCli, FollowsLinksAndKeepsHardLinksAsTheWindowDoes) {
  std::string dir = TempDir();
  WriteBytes(dir + "/art.bmp", Duplicates4());
  WriteBytes(dir + "/real.dat", Bytes(3, 1));
  ASSERT_EQ(symlink("real.dat", (dir + "/link.dat").c_str()), 0);
  ASSERT_EQ(symlink("made.map", (dir + "/dangling.map").c_str()), 0);
  WriteBytes(dir + "/one.c", Bytes(3, 2));
  ASSERT_EQ(link((dir + "/one.c").c_str(), (dir + "/two.c").c_str()), 0);
  Ran r = Export({"-o", dir + "/link.dat", "-o", dir + "/dangling.map", "-o", dir + "/one.c", dir + "/art.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat((dir + "/link.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat((dir + "/dangling.map").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(dir + "/real.dat").size(), 16384u);
  EXPECT_EQ(ReadBytes(dir + "/made.map"), Bytes(16384, 0));
  Bytes c = ReadBytes(dir + "/one.c");
  EXPECT_GT(c.size(), 100000u);
  EXPECT_TRUE(ReadBytes(dir + "/two.c") == c);
  ASSERT_EQ(stat((dir + "/one.c").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  // No temporary file is left behind.
  int names = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names += e.path().filename().string()[0] == '.';
  EXPECT_EQ(names, 0);
  // A link and the file it names are one output named twice.
  Ran twice = Export({"-o", dir + "/link.dat", "-o", dir + "/real.dat", dir + "/art.bmp"});
  EXPECT_EQ(twice.status, 2);
}

// An output may be the sheet or the map it is made from: both are read before anything is written.
TEST(ExportCli, AnOutputMayReplaceItsOwnInput) {
  std::string dir = TempDir();
  std::string sheet = dir + "/art.bmp", map = dir + "/field.map";
  WriteBytes(sheet, Duplicates4());
  Bytes cells(16384, 3);
  WriteBytes(map, cells);
  Ran r = Export({"--map", map, "-o", map, "-o", sheet, sheet});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(map) == cells);
  EXPECT_EQ(ReadBytes(sheet).size(), 32886u);
}

// ---- help and version --------------------------------------------------------------------------

TEST(ExportCli, HelpAndVersionPrintOnStandardOutput) {
  Ran help = Export({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: dottario-export [--map FILE.map] [--palette FILE] [--index N] [--tileset NAME] [--name NAME]\n"
                           "                       [--c-types] [--depfile FILE] -o OUT [-o OUT ...] SHEET\n", 0), 0u);
  EXPECT_NE(help.out.find("\nExamples:\n  dottario-export "), std::string::npos);
  // --help is taken where it stands, before what follows is looked at.
  Ran helpLater = Export({"-o", "x.png", "--help", "--frob"});
  EXPECT_EQ(helpLater.status, 0);
  EXPECT_EQ(helpLater.out, help.out);
  Ran version = Export({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("dottario-export ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
  // Help that cannot be printed is a failure, said on standard error.
  Ran full = Export({"--help"}, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "dottario-export: standard output: No space left on device\n");
}

TEST(ExportCli, ExtensionsInAnyLetterCase) {
  std::string dir = TempDir();
  WriteBytes(dir + "/ART.BMP", Duplicates4());
  Ran r = Export({"-o", dir + "/OUT.BMP", "-o", dir + "/Out.Png", "-o", dir + "/Out.Dat", "-o", dir + "/out.C", "-o", dir + "/out.MAP", dir + "/ART.BMP"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir + "/OUT.BMP").size(), 32886u);
  EXPECT_EQ(ReadBytes(dir + "/Out.Png").size() > 8 && ReadBytes(dir + "/Out.Png")[1] == 'P', true);
  EXPECT_EQ(ReadBytes(dir + "/Out.Dat").size(), 16384u);
  EXPECT_EQ(ReadBytes(dir + "/out.MAP").size(), 16384u);
  EXPECT_EQ(ReadText(dir + "/out.C").rfind("char cChrBg[]={\r\n", 0), 0u);
}

// ---- refusals: the message, the exit status, and not one file created or changed ----------------

TEST(ExportCli, BadInputsAndCommandLinesGetTheirMessageAndExitStatusAndWriteNothing) {
  std::string dir = TempDir();
  auto at = [&](const std::string& name) { return dir + "/" + name; };
  // Inputs, good and bad.
  WriteBytes(at("good.bmp"), FewColours24());
  WriteBytes(at("good.map"), Bytes(16384, 1));
  WriteBytes(at("small.bmp"), MakeBmp(24, 64, 64, [](int, int) { return 0x102030u; }));
  WriteBytes(at("mono.bmp"), MakeBmp(1, 256, 256, [](int x, int) { return (uint32_t)(x & 1); }, {0, 0xFFFFFF}));
  WriteBytes(at("header.bmp"), Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes cut = FewColours24();
  cut.resize(cut.size() - 1);
  WriteBytes(at("cut.bmp"), cut);
  Bytes table = ManyColours8();
  table.resize(54 + 100);
  WriteBytes(at("table.bmp"), table);
  Bytes outside = FewColours24();
  outside[10] = 0xFF;
  outside[11] = 0xFF;
  outside[12] = 0xFF;
  WriteBytes(at("outside.bmp"), outside);
  Bytes fields = FewColours24();
  fields[30] = 3;  // compression: bit fields
  WriteBytes(at("fields.bmp"), fields);
  Bytes jpeg = FewColours24();
  jpeg[30] = 4;  // compression: a JPEG inside
  WriteBytes(at("jpeg.bmp"), jpeg);
  Bytes fields16 = fields;
  fields16[28] = 16;  // 16 bits per pixel with bit fields: told by its bit count
  WriteBytes(at("fields16.bmp"), fields16);
  // An 8-bit sheet whose first run-length code runs 255 pixels from column 2, past its row.
  Bytes rle = ManyColours8();
  rle.resize(54 + 1024);
  rle[30] = 1;
  rle.insert(rle.end(), {2, 7, 255, 7, 0, 1});
  WriteBytes(at("rle.bmp"), rle);
  // The attack: a valid picture, and in the same zlib stream 15 GiB of zeros (15.8 MB of file).
  WriteBytes(at("bomb.png"), pngbomb::WithZerosBehindTheRows(15 << 10, 0));
  WriteBytes(at("short.map"), Bytes(16383, 1));
  WriteBytes(at("bitmap.png"), FewColours24());
  WriteBytes(at("small.png"), MakePng(2, 8, 64, 64, [](int, int, int) { return 9u; }));
  Bytes cutPng = Indexed8Png();
  cutPng.resize(cutPng.size() - 20);
  WriteBytes(at("cut.png"), cutPng);
  Bytes crcPng = Indexed4ShortPng();
  crcPng[30] ^= 1;  // inside the CRC of IHDR
  WriteBytes(at("crc.png"), crcPng);
  std::filesystem::create_directory(at("folder.bmp"));
  std::filesystem::create_directory(at("folder.dat"));
  ASSERT_EQ(mkfifo(at("pipe.c").c_str(), 0644), 0);
  for (const char* huge : {"huge.bmp"}) {
    WriteBytes(at(huge), {});
    ASSERT_EQ(truncate(at(huge).c_str(), (16 << 20) + 1), 0);
  }
  // Outputs already there, whose content must survive every refusal.
  WriteBytes(at("keep.c"), Bytes(3, 'c'));
  WriteBytes(at("keep.dat"), Bytes(4, 'd'));
  WriteBytes(at("readonly.dat"), Bytes(5, 'r'));
  ASSERT_EQ(chmod(at("readonly.dat").c_str(), 0444), 0);
  ASSERT_EQ(symlink("loop.dat", at("loop.dat").c_str()), 0);
  std::string longName = at(std::string(300, 'n') + ".dat");

  const std::string usage = " (see dottario-export --help)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      // Inputs that cannot be read or are refused: exit 1.
      {{"-o", at("keep.c"), at("none.bmp")}, 1, at("none.bmp") + ": cannot open file: no such file\n"},
      {{"-o", at("keep.c"), at("folder.bmp")}, 1, at("folder.bmp") + ": cannot open file: not a regular file\n"},
      {{"-o", at("keep.c"), at("small.bmp")}, 1, at("small.bmp") + ": not 256 x 256 pixels\n"},
      {{"-o", at("keep.c"), at("mono.bmp")}, 1, at("mono.bmp") + ": not a 24-, 8- or 4-bit bitmap\n"},
      {{"-o", at("keep.c"), at("header.bmp")}, 1, at("header.bmp") + ": truncated header\n"},
      {{"-o", at("keep.c"), at("cut.bmp")}, 1, at("cut.bmp") + ": truncated pixel data\n"},
      {{"-o", at("keep.c"), at("table.bmp")}, 1, at("table.bmp") + ": truncated colour table\n"},
      {{"-o", at("keep.c"), at("outside.bmp")}, 1, at("outside.bmp") + ": pixel data offset outside the file\n"},
      {{"-o", at("keep.c"), at("huge.bmp")}, 1, at("huge.bmp") + ": file too large\n"},
      {{"-o", at("keep.c"), at("bitmap.png")}, 1, at("bitmap.png") + ": not a PNG file\n"},
      {{"-o", at("keep.c"), at("small.png")}, 1, at("small.png") + ": not 256 x 256 pixels\n"},
      {{"-o", at("keep.c"), at("cut.png")}, 1, at("cut.png") + ": truncated PNG data\n"},
      {{"-o", at("keep.c"), "-o", at("new.png"), at("crc.png")}, 1, at("crc.png") + ": PNG checksum (CRC) mismatch\n"},
      {{"-o", at("keep.c"), at("none.png")}, 1, at("none.png") + ": cannot open file: no such file\n"},
      {{"-o", at("keep.c"), at("fields.bmp")}, 1, at("fields.bmp") + ": bit-field bitmap not supported\n"},
      {{"-o", at("keep.c"), at("jpeg.bmp")}, 1, at("jpeg.bmp") + ": bitmap holding a JPEG picture not supported\n"},
      {{"-o", at("keep.c"), at("fields16.bmp")}, 1, at("fields16.bmp") + ": not a 24-, 8- or 4-bit bitmap\n"},
      {{"-o", at("keep.c"), at("rle.bmp")}, 1, at("rle.bmp") + ": run-length code past the end of its row or of the picture\n"},
      {{"-o", at("keep.c"), "-o", at("new.png"), at("bomb.png")}, 1,
       at("bomb.png") + ": PNG image data far longer than its rows need\n"},
      {{"--map", at("none.map"), "-o", at("keep.c"), at("good.bmp")}, 1,
       at("none.map") + ": cannot open file: no such file\n"},
      {{"--map", at("short.map"), "-o", at("keep.c"), at("good.bmp")}, 1, at("short.map") + ": map file shorter than 16384 bytes\n"},
      // Outputs that cannot be written: exit 1, and the outputs before them are not written either.
      {{"-o", at("keep.c"), "-o", at("new.bmp"), "-o", at("nofolder/x.dat"), at("good.bmp")}, 1,
       at("nofolder/x.dat") + ": cannot write file: no such folder\n"},
      {{"-o", at("keep.c"), "-o", at("new.bmp"), "-o", at("folder.dat"), at("good.bmp")}, 1,
       at("folder.dat") + ": cannot write file: not a regular file\n"},
      {{"-o", at("keep.dat"), "-o", at("pipe.c"), at("good.bmp")}, 1, at("pipe.c") + ": cannot write file: not a regular file\n"},
      {{"-o", at("good.bmp") + "/x.c", at("good.bmp")}, 1, at("good.bmp") + "/x.c: cannot write file: a part of the path is not a folder\n"},
      {{"-o", at("keep.c"), "-o", at("new.bmp"), "-o", longName, at("good.bmp")}, 1,
       longName + ": cannot write file: file name too long\n"},
      // A read-only file is refused, also for the superuser, as the window refuses it.
      {{"-o", at("keep.c"), "-o", at("readonly.dat"), at("good.bmp")}, 1, at("readonly.dat") + ": cannot write file: the file is read-only\n"},
      {{"-o", at("keep.c"), "-o", at("loop.dat"), at("good.bmp")}, 1, at("loop.dat") + ": cannot write file: too many levels of symbolic links\n"},
      // A folder that is there but takes no file is not a missing folder.
      {{"-o", at("keep.c"), "-o", "/proc/version.c", at("good.bmp")}, 1,
       "/proc/version.c: cannot write file: the folder takes no new file\n"},
      // Usage errors: exit 2, before any file is read.
      {{}, 2, "no sheet given" + usage},
      {{at("good.bmp")}, 2, "no output given (-o OUT)" + usage},
      {{"--frob", "-o", at("keep.c"), at("good.bmp")}, 2, "unknown option '--frob'" + usage},
      {{"-x", "-o", at("keep.c"), at("good.bmp")}, 2, "unknown option '-x'" + usage},
      {{"--map=", "-o", at("keep.c"), at("good.bmp")}, 2, "option '--map' needs a file name" + usage},
      {{at("good.bmp"), "-o"}, 2, "option '-o' needs a value" + usage},
      {{"-o", at("keep.c"), at("good.bmp"), "--map"}, 2, "option '--map' needs a value" + usage},
      {{"--index", "16", "-o", at("keep.c"), at("good.bmp")}, 2, "--index 16: not a palette index 0 to 15" + usage},
      {{"--index", "-1", "-o", at("keep.c"), at("good.bmp")}, 2, "--index -1: not a palette index 0 to 15" + usage},
      {{"--index=x", "-o", at("keep.c"), at("good.bmp")}, 2, "--index x: not a palette index 0 to 15" + usage},
      {{"--index", "", "-o", at("keep.c"), at("good.bmp")}, 2, "--index : not a palette index 0 to 15" + usage},
      {{"--index", "3", "--index", "4", "-o", at("keep.c"), at("good.bmp")}, 2, "option '--index' given twice" + usage},
      {{"--map", at("good.map"), "--map", at("good.map"), "-o", at("keep.c"), at("good.bmp")}, 2,
       "option '--map' given twice" + usage},
      {{"-o", at("keep.c"), "-o", at("sheet.gif"), at("good.bmp")}, 2,
       at("sheet.gif") + ": unknown kind of output, not .c, .h, .dat, .bmp, .png, .map, .tmj, .tmx, .pal, .gpl, .txt, .act or .hex" + usage},
      {{"-o", at("keep.c"), "-o", at("noext"), at("good.bmp")}, 2,
       at("noext") + ": unknown kind of output, not .c, .h, .dat, .bmp, .png, .map, .tmj, .tmx, .pal, .gpl, .txt, .act or .hex" + usage},
      {{"-o", at("keep.c"), "-o", dir + "/./keep.c", at("good.bmp")}, 2,
       dir + "/./keep.c: the same file as output " + at("keep.c") + usage},
      {{"-o", at("new.c"), "-o", dir + "/../" + std::filesystem::path(dir).filename().string() + "/new.c", at("good.bmp")}, 2,
       dir + "/../" + std::filesystem::path(dir).filename().string() + "/new.c: the same file as output " + at("new.c") + usage},
      // The output named again far from its first name is held against that first one, and a path
      // whose folder is missing is the same output as itself.
      {{"-o", at("keep.c"), "-o", at("new.bmp"), "-o", at("keep.dat"), "-o", at("new.png"), "-o", dir + "/./new.bmp", at("good.bmp")}, 2,
       dir + "/./new.bmp: the same file as output " + at("new.bmp") + usage},
      {{"-o", at("nofolder/x.c"), "-o", at("keep.c"), "-o", at("nofolder/x.c"), at("good.bmp")}, 2,
       at("nofolder/x.c") + ": the same file as output " + at("nofolder/x.c") + usage},
      {{"-o", at("keep.c"), "-o", at("keep.c"), "-o", at("sheet.gif"), at("good.bmp")}, 2,
       at("keep.c") + ": the same file as output " + at("keep.c") + usage},
      {{"-o", at("sheet.gif"), "-o", at("keep.c"), "-o", at("keep.c"), at("good.bmp")}, 2,
       at("sheet.gif") + ": unknown kind of output, not .c, .h, .dat, .bmp, .png, .map, .tmj, .tmx, .pal, .gpl, .txt, .act or .hex" + usage},
      {{"-o", at("keep.c"), at("good.bmp"), at("none.bmp")}, 2, at("none.bmp") + ": a second sheet (give one SHEET)" + usage},
      {{"-o", at("keep.c"), at("none.bmp"), "--index", "99"}, 2, "--index 99: not a palette index 0 to 15" + usage},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("dottario-export" + line);
    Snapshot before = Snap(dir);
    Ran r = Export(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "dottario-export: " + c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Snap(dir) == before) << "a file was created or changed";
  }
  // And the same folder takes good outputs: the refusals were not the folder's fault.
  Ran r = Export({"-o", at("keep.c"), "-o", at("new.bmp"), at("good.bmp")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(ReadBytes(at("keep.c")).size(), 3u);
}
