// The program as a user meets it: its command line without a display, its usage naming every
// form and every key of the key table; the installed tree (cmake --install into a scratch
// prefix) started under Xvfb from an empty folder, with and without a FILE from another folder,
// showing the installed icon as its window's icon; the installed and the built program starting
// without a line on standard error; the manual pages listing every key, and their tile order
// table, and this README's, held against a .dat and a C source written by dottario-export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "app/keys.h"
#include "tests/e2e/e2e_util.h"
#include "tests/fixtures.h"

namespace {

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

// Runs bin with args in a shell without DISPLAY, WAYLAND_DISPLAY or a Qt platform, so that
// anything that reached for a display would fail.
Ran RunWithoutDisplay(const std::string& bin, const std::string& args) {
  std::string dir = TempDir();
  std::string command = "cd " + Quoted(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                        "ASAN_OPTIONS=detect_leaks=0 " + Quoted(bin) + " " + args + " >out 2>err";
  int status = system(command.c_str());
  Ran r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::vector<uint8_t> out = ReadBytes(dir + "/out"), err = ReadBytes(dir + "/err");
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  return r;
}

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tree of `cmake --install` of this build in a fresh prefix, made once for the whole run;
// empty when it failed.
const std::string& InstalledPrefix() {
  static const std::string prefix = [] {
    const char* cmake = getenv("DOTTARIO_CMAKE");
    const char* build = getenv("DOTTARIO_BUILD_DIR");
    if (!cmake || !build) return std::string();
    std::string p = TempDir() + "/prefix";
    std::string command = Quoted(cmake) + " --install " + Quoted(build) + " --prefix " + Quoted(p) + " >/dev/null";
    return system(command.c_str()) == 0 ? p : std::string();
  }();
  return prefix;
}

// The tile number at each (tile column, tile row) of a table of the tile order, the first after
// marker: its header the line that starts with headerStart, whose cells (split at sep) name the
// columns' x ("x 16"); then after a rule, a row for each line that starts with rowStart, its
// first cell the row's y, then the tile numbers.
struct TileTable {
  std::map<std::pair<int, int>, int> tiles;  // (column, row) -> number
};
TileTable ReadTileTable(const std::string& text, const std::string& marker, char sep,
                        const std::string& headerStart, const std::string& rowStart) {
  TileTable t;
  std::istringstream in(text.substr(text.find(marker) == std::string::npos ? text.size() : text.find(marker)));
  std::string line;
  std::vector<int> columns;
  auto cells = [sep](const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    for (char c : row) {
      if (c == sep) {
        out.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    out.push_back(cell);
    return out;
  };
  auto number = [](const std::string& cell) {
    size_t digit = cell.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : atoi(cell.c_str() + digit);
  };
  while (std::getline(in, line)) {
    if (columns.empty()) {
      if (line.rfind(headerStart, 0) != 0) continue;
      for (const std::string& cell : cells(line))
        if (number(cell) >= 0) columns.push_back(number(cell) / 16);
      continue;
    }
    if (line.rfind(rowStart, 0) != 0) {
      if (t.tiles.empty()) continue;  // the rule under the header
      break;
    }
    std::vector<std::string> row = cells(line.substr(rowStart.size()));
    int y = number(row[0]);
    for (size_t k = 1; k < row.size() && k - 1 < columns.size(); k++)
      if (number(row[k]) >= 0) t.tiles[{columns[k - 1], y / 16}] = number(row[k]);
  }
  return t;
}

// The folder of this repository's sources, from this file's place in it.
std::string SourceFolder() {
  std::string file = __FILE__;
  for (int up = 0; up < 3; up++) file = file.substr(0, file.rfind('/'));
  return file;
}

// The bytes of the C source's cChrBg, tile by tile, as they follow each /*n*/.
std::map<int, std::vector<uint8_t>> CChrBgTiles(const std::string& text) {
  std::map<int, std::vector<uint8_t>> tiles;
  size_t at = text.find("cChrBg");
  size_t end = text.find("};", at);
  while ((at = text.find("/*", at)) != std::string::npos && at < end) {
    int n = atoi(text.c_str() + at + 2);
    size_t next = std::min(text.find("/*", at + 2), end);
    std::vector<uint8_t>& bytes = tiles[n];
    for (size_t hex = text.find("0x", at); hex < next; hex = text.find("0x", hex + 2))
      bytes.push_back((uint8_t)strtoul(text.substr(hex + 2, 2).c_str(), nullptr, 16));
    at = next;
  }
  return tiles;
}

}  // namespace

TEST(CommandLine, HelpVersionAndUsageErrorsNeedNoDisplay) {
  const char* bin = getenv("DOTTARIO_BIN");
  ASSERT_NE(bin, nullptr);
  struct Case {
    const char* args;
    int exitCode;
    const char* outStarts;  // standard output begins with this ("" = must be empty)
    const char* errStarts;  // standard error begins with this ("" = must be empty)
  };
  const Case cases[] = {
      {"--help", 0, "Usage: dottario [FILE]\n", ""},
      {"--version", 0, "dottario " DOTTARIO_VERSION "\n", ""},
      {"hero.bmp --help", 0, "Usage: dottario [FILE]\n", ""},
      {"--bogus", 2, "", "dottario: unknown option: --bogus\nUsage: dottario [FILE]\n"},
      {"-x hero.bmp", 2, "", "dottario: unknown option: -x\nUsage: dottario [FILE]\n"},
      {"a.bmp b.bmp", 2, "", "dottario: more than one FILE: b.bmp\nUsage: dottario [FILE]\n"},
      {"-- --help x.bmp", 2, "", "dottario: more than one FILE: x.bmp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = RunWithoutDisplay(bin, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (*c.outStarts) EXPECT_EQ(r.out.rfind(c.outStarts, 0), 0u) << r.out;
    else EXPECT_EQ(r.out, "");
    if (*c.errStarts) EXPECT_EQ(r.err.rfind(c.errStarts, 0), 0u) << r.err;
    else EXPECT_EQ(r.err, "");
  }
  // The usage names both options; help and version are whole lines.
  Ran help = RunWithoutDisplay(bin, "--help");
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_EQ(help.out.back(), '\n');
  // A full standard output is an error, not a silent success.
  int status = system(("env -u DISPLAY " + Quoted(bin) + " --version >/dev/full 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST(InstalledProgram, TreeHoldsTheProgramsAndDesktopFiles) {
  const std::string& p = InstalledPrefix();
  ASSERT_FALSE(p.empty()) << "cmake --install failed";
  std::string id = DOTTARIO_APP_ID;
  std::vector<std::string> files = {
      "bin/dottario", "share/dottario/tool.tpt", "share/dottario/data.bmp",
      "share/applications/" + id + ".desktop", "share/metainfo/" + id + ".metainfo.xml",
      "share/icons/hicolor/scalable/apps/" + id + ".svg", "share/man/man1/dottario.1.gz"};
  for (int size : {16, 32, 48, 64, 128, 256})
    files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + id + ".png");
  // The command-line export, where this build has it: the program and its manual page.
  bool withExport = !ReadBytes(std::string(getenv("DOTTARIO_BUILD_DIR")) + "/dottario-export").empty();
  if (withExport) {
    files.push_back("bin/dottario-export");
    files.push_back("share/man/man1/dottario-export.1.gz");
  }
  for (const std::string& f : files) EXPECT_FALSE(ReadBytes(p + "/" + f).empty()) << f;
  // The installed programs are the ones built.
  EXPECT_EQ(RunWithoutDisplay(p + "/bin/dottario", "--version").out, "dottario " DOTTARIO_VERSION "\n");
  if (withExport) {
    EXPECT_EQ(RunWithoutDisplay(p + "/bin/dottario-export", "--version").out, "dottario-export " DOTTARIO_VERSION "\n");
  }
  std::string desktop = TextOf(p + "/share/applications/" + id + ".desktop");
  for (std::string line : std::vector<std::string>{"Exec=dottario %f", "TryExec=dottario", "Icon=" + id,
                                                    "StartupWMClass=dottario",
                                                    "MimeType=image/bmp;image/png;", "Name[ja]=ドッタリオ"})
    EXPECT_NE(desktop.find("\n" + line + "\n"), std::string::npos) << line;
}

TEST(InstalledProgram, StartsFromAnEmptyFolderWithItsOwnStartupFilesAndIcon) {
  const std::string& p = InstalledPrefix();
  ASSERT_FALSE(p.empty());
  std::string empty = TempDir();
  RunningEditor e;
  // A start-up file missing or refused would hold the window back behind a message box.
  StartEditorWith(e, empty, {}, 1, {}, p + "/bin/dottario");
  ASSERT_FALSE(e.window.empty());
  Shot s = Capture(e);
  Shot data = DecodeImage(p + "/share/dottario/data.bmp");
  ASSERT_EQ(data.width, 256);
  std::string report;
  EXPECT_EQ(SheetViewDiffers(s, data.px, 0, 16, 0, 16, &report), 0) << report;

  // The window's class is the menu entry's StartupWMClass, and its icon is the installed one:
  // _NET_WM_ICON holds width, height and ARGB pixels for each size, the 16 x 16 one first.
  EXPECT_EQ(RunCommand("xprop -id " + e.window + " WM_CLASS"), "WM_CLASS(STRING) = \"dottario\", \"dottario\"");
  std::string icon = RunCommand("xprop -id " + e.window + " -notype 32c _NET_WM_ICON");
  std::vector<uint32_t> words;
  for (size_t at = icon.find('='); at != std::string::npos; at = icon.find(',', at + 1))
    words.push_back((uint32_t)strtoul(icon.c_str() + at + 1, nullptr, 10));
  ASSERT_GE(words.size(), 2u + 256u);
  ASSERT_EQ(words[0], 16u);
  ASSERT_EQ(words[1], 16u);
  Shot png = DecodeImage(p + "/share/icons/hicolor/16x16/apps/" DOTTARIO_APP_ID ".png");
  ASSERT_EQ(png.width, 16);
  int opaque = 0, wrong = 0;
  for (int i = 0; i < 256; i++) {
    uint32_t argb = words[2 + i];
    if (argb >> 24 == 0) continue;  // see-through
    opaque++;
    if ((argb & 0xFFFFFF) != png.px[i] && wrong++ < 5)
      ADD_FAILURE() << "icon pixel " << i % 16 << "," << i / 16 << std::hex << ": " << argb << " != " << png.px[i];
  }
  EXPECT_GT(opaque, 100);
  EXPECT_LT(opaque, 256);
}

TEST(InstalledProgram, OpensAFileFromAnotherFolder) {
  const std::string& p = InstalledPrefix();
  ASSERT_FALSE(p.empty());
  std::string root = TempDir();
  std::string here = root + "/here", art = root + "/art";
  ASSERT_EQ(system(("mkdir -p " + Quoted(here) + " " + Quoted(art)).c_str()), 0);
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++) table[k] = (uint32_t)(((k * 5) % 16) * 0x100000 + k * 0x1000 + (15 - k) * 0x10);
  WriteBytes(art + "/hero.bmp", MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 8 + y / 4) % 16); }, table));
  std::vector<uint32_t> want(65536);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) want[y * 256 + x] = table[(x / 8 + y / 4) % 16];

  RunningEditor e;
  StartEditorWith(e, here, {}, 1, {"../art/hero.bmp"}, p + "/bin/dottario");
  ASSERT_FALSE(e.window.empty());
  std::string report;
  EXPECT_EQ(SheetViewDiffers(Capture(e), want, 0, 16, 0, 16, &report), 0) << report;
}

// The usage names every form FILE may have and every key, button and gesture of the key table,
// each with what it does, in lines that fit a terminal.
TEST(CommandLine, HelpNamesEveryFormAndEveryKey) {
  const char* bin = getenv("DOTTARIO_BIN");
  ASSERT_NE(bin, nullptr);
  Ran help = RunWithoutDisplay(bin, "--help");
  ASSERT_EQ(help.exitCode, 0);
  for (const char* form : {".map", ".png", "indexed of 1, 2, 4 or 8 bits", "greyscale", "truecolour", ".bmp",
                           ".dib", ".rle", "24, 8 or 4 bits", "RLE8 and RLE4", "OS/2 12, 40, 52, 56, 108, 124",
                           "256 x 256", "tile column n / 16", "tile row n % 16"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  ASSERT_GT(keyHelpCount, 0);
  for (int k = 0; k < keyHelpCount; k++) {
    SCOPED_TRACE(keyHelp[k].keys);
    size_t at = help.out.find("\n  " + std::string(keyHelp[k].keys) + "  ");
    ASSERT_NE(at, std::string::npos);
    // The description's first words follow on the key's own line.
    std::string first(keyHelp[k].english, strcspn(keyHelp[k].english, " "));
    size_t lineEnd = help.out.find('\n', at + 1);
    EXPECT_NE(help.out.substr(at, lineEnd - at).find(first), std::string::npos);
  }
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

// An ordinary start, of the installed program and of the one built, from an empty folder
// (start-up files beside the program) and from one holding them: nothing on standard output or
// standard error once the window is painted and the start is over.
TEST(InstalledProgram, StartsWithoutALineOnStandardError) {
  const std::string& p = InstalledPrefix();
  ASSERT_FALSE(p.empty());
  const char* built = getenv("DOTTARIO_BIN");
  ASSERT_NE(built, nullptr);
  // A desktop session has a runtime folder; without one Qt says so on standard error.
  std::vector<std::string> env;
  if (!getenv("XDG_RUNTIME_DIR")) {
    std::string runtime = TempDir() + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
  }
  struct Case {
    const char* what;
    std::string program;
    bool withAssets;
  } cases[] = {
      {"installed, from an empty folder", p + "/bin/dottario", false},
      {"built, from an empty folder", built, false},
      {"built, from a folder with the start-up files", built, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = TempDir();
    if (c.withAssets) CopyAssets(dir);
    RunningEditor e;
    StartEditorWith(e, dir, env, 1, {}, c.program);
    ASSERT_FALSE(e.window.empty());
    // What the start does after the first paint (the font's pages let go of) is done by the
    // time the window answers a round trip.
    RunCommand("xprop -id " + e.window + " WM_NAME");
    std::vector<uint8_t> log = ReadBytes(dir + "/editor.log");
    EXPECT_EQ(std::string(log.begin(), log.end()), "");
  }
}

// The manual pages list every key of the key table; the tile order tables of both pages and of
// the README say which square of the sheet each tile of a .dat and of a C source written by
// dottario-export is: a sheet whose every tile holds its own column and row in its first two
// pixels, written out, read back through each table.
TEST(InstalledProgram, ManualsListEveryKeyAndTheirTileOrderIsTheWrittenOne) {
  const std::string& p = InstalledPrefix();
  ASSERT_FALSE(p.empty());
  std::string page = RunCommand("zcat " + Quoted(p + "/share/man/man1/dottario.1.gz"));
  size_t keys = page.find("\n.SH KEYS\n");
  ASSERT_NE(keys, std::string::npos);
  std::string keysSection = page.substr(keys, page.find("\n.SH ", keys + 1) - keys);
  for (int k = 0; k < keyHelpCount; k++)
    EXPECT_NE(keysSection.find("\n.B " + std::string(keyHelp[k].keys) + "\n"), std::string::npos) << keyHelp[k].keys;

  std::string dir = TempDir();
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++) table[(size_t)k] = (uint32_t)(k * 0x100000 + ((k * 7) % 16) * 0x1000 + (15 - k) * 0x10);
  WriteBytes(dir + "/tiles.bmp", MakeBmp(4, 256, 256, [](int x, int y) {
               if (y % 16 == 0 && x % 16 == 0) return (uint32_t)(x / 16);
               if (y % 16 == 0 && x % 16 == 1) return (uint32_t)(y / 16);
               return (uint32_t)((x + 2 * y) % 16);
             }, table));
  std::string exporter = std::string(getenv("DOTTARIO_BUILD_DIR")) + "/dottario-export";
  ASSERT_EQ(system((Quoted(exporter) + " --index 0 -o " + Quoted(dir + "/out.dat") + " -o " + Quoted(dir + "/out.c") +
                    " " + Quoted(dir + "/tiles.bmp")).c_str()),
            0);
  std::vector<uint8_t> dat = ReadBytes(dir + "/out.dat");
  ASSERT_EQ(dat.size(), 16384u);
  std::vector<uint8_t> source = ReadBytes(dir + "/out.c");
  std::map<int, std::vector<uint8_t>> cTiles = CChrBgTiles(std::string(source.begin(), source.end()));
  ASSERT_EQ(cTiles.size(), 128u);

  std::string exportPage = RunCommand("zcat " + Quoted(p + "/share/man/man1/dottario-export.1.gz"));
  std::vector<uint8_t> readme = ReadBytes(SourceFolder() + "/README.md");
  struct Source {
    const char* what;
    TileTable tiles;
  } sources[] = {
      {"dottario(1)", ReadTileTable(page, "\n.SH TILE ORDER", ';', ";x 0;", "y ")},
      {"dottario-export(1)", ReadTileTable(exportPage, "\n.SH TILE ORDER", ';', ";x 0;", "y ")},
      {"README.md", ReadTileTable(std::string(readme.begin(), readme.end()), "### Tile order", '|', "| | x 0 |",
                                  "| y ")},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(s.tiles.tiles.size(), 128u);
    std::vector<bool> seen(128);
    for (const auto& [place, n] : s.tiles.tiles) {
      auto [column, row] = place;
      ASSERT_TRUE(n >= 0 && n < 128) << n;
      seen[(size_t)n] = true;
      // The tile's first byte: its first two pixels, the column and the row it was drawn at.
      EXPECT_EQ(dat[(size_t)n * 128], (uint8_t)(column << 4 | row)) << "tile " << n;
      EXPECT_EQ(cTiles[n], std::vector<uint8_t>(dat.begin() + n * 128, dat.begin() + n * 128 + 128)) << "tile " << n;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 128);
  }
}
