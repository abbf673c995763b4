// The program as a user meets it: its command line without a display, and the installed tree
// (cmake --install into a scratch prefix) started under Xvfb from an empty folder, with and
// without a FILE from another folder, showing the installed icon as its window's icon.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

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
