// dottario-export's forms for a game's build: the named and typed C source against the window's,
// the header, two sheets' sources compiled and linked together by gcc as C11 and by g++ as C++17
// with every warning an error (and the program's arrays against the .dat and .map written in the
// same run), the make rule of --depfile, palette files in and out, and the refusals of the new
// options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

std::string Text(const std::string& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Ran {
  int status;
  std::string out, err;
};

// A command through the shell, its standard output and error caught in files of a folder of
// their own.
Ran Shell(const std::string& command) {
  std::string io = TempDir();
  int w = std::system((command + " >" + io + "/out 2>" + io + "/err").c_str());
  Ran r{WIFEXITED(w) ? WEXITSTATUS(w) : -1, Text(io + "/out"), Text(io + "/err")};
  std::filesystem::remove_all(io);
  return r;
}

Ran Export(const std::vector<std::string>& args) {
  const char* program = getenv("DOTTARIO_EXPORT");
  std::string command = Quoted(program ? program : "dottario-export");
  for (const std::string& a : args) command += " " + Quoted(a);
  return Shell(command);
}

// Two different sheets: a 4-bit one of many indices, a 24-bit one reduced on reading.
Bytes SheetA() {
  return MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)ColourNumber(x, y); },
                 std::vector<uint32_t>(someColours, someColours + 16));
}
Bytes SheetB() {
  return MakeBmp(24, 256, 256, [](int x, int y) { return (uint32_t)(x * 0x010000 + y * 0x000100 + (x ^ y)); });
}
Bytes SomeMap(int seed) {
  Bytes m(16384);
  for (size_t i = 0; i < m.size(); i++) m[i] = (uint8_t)(i * 7 + (size_t)seed * 31);
  return m;
}

// The lines of a CR LF text.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

TEST(ExportForms, NamedAndTypedSourcesDifferFromTheWindowsOnlyInNamesTypesAndDeclarations) {
  std::string dir = TempDir();
  WriteBytes(dir + "/a.bmp", SheetA());
  WriteBytes(dir + "/a.map", SomeMap(1));
  Ran r = Export({"--map", dir + "/a.map", "--index", "3", "-o", dir + "/plain.c", dir + "/a.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> plain = CrLfLines(Text(dir + "/plain.c"));
  ASSERT_EQ(plain.size(), 775u);
  struct Case {
    std::vector<std::string> options;
    std::string chr, pal, map;  // the three definitions' lines
    bool declared;
  } cases[] = {
      {{"--name", "hero"}, "char hero_chr[]={", "long hero_pal[16]={", "char hero_map[]={", false},
      {{"--c-types"}, "const unsigned char cChrBg[]={", "const unsigned short Pal[16]={", "const unsigned char map_data[]={", true},
      {{"--c-types", "--name", "_hero2"}, "const unsigned char _hero2_chr[]={", "const unsigned short _hero2_pal[16]={",
       "const unsigned char _hero2_map[]={", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chr);
    std::vector<std::string> args = c.options;
    for (const std::string& a : {std::string("--map"), dir + "/a.map", std::string("--index"), std::string("3"),
                                 std::string("-o"), dir + "/out.c", dir + "/a.bmp"})
      args.push_back(a);
    r = Export(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = CrLfLines(Text(dir + "/out.c"));
    std::vector<std::string> want = plain;
    want[0] = c.chr;
    want[258] = c.pal;
    want[261] = c.map;
    if (c.declared) {
      std::string n = c.chr.substr(c.chr.rfind(' ') + 1);
      n = n.substr(0, n.find('['));
      std::string chr = n, pal = c.pal.substr(c.pal.rfind(' ') + 1), map = c.map.substr(c.map.rfind(' ') + 1);
      pal = pal.substr(0, pal.find('['));
      map = map.substr(0, map.find('['));
      std::vector<std::string> head = {"#ifdef __cplusplus", "extern \"C\" {", "#endif",
                                       "extern const unsigned char " + chr + "[16384];",
                                       "extern const unsigned short " + pal + "[16];",
                                       "extern const unsigned char " + map + "[16384];"};
      want.insert(want.begin(), head.begin(), head.end());
      for (const char* tail : {"#ifdef __cplusplus", "}", "#endif"}) want.push_back(tail);
    }
    EXPECT_EQ(lines, want);
  }
}

TEST(ExportForms, TwoSheetsSourcesCompileAndLinkTogetherAsC11AndCxx17) {
  ASSERT_EQ(Shell("command -v gcc && command -v g++").status, 0) << "gcc and g++ are needed (scripts/bootstrap installs them)";
  std::string dir = TempDir();
  WriteBytes(dir + "/hero.bmp", SheetA());
  WriteBytes(dir + "/hero.map", SomeMap(1));
  WriteBytes(dir + "/enemy.bmp", SheetB());
  WriteBytes(dir + "/enemy.map", SomeMap(2));
  for (const char* name : {"hero", "enemy"}) {
    std::string at = dir + "/" + name;
    Ran r = Export({"--name", name, "--c-types", "--map", at + ".map", "-o", at + ".c", "-o", at + ".h", "-o",
                    at + ".dat", "-o", at + ".hex", at + ".bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The header: its guard, and the declarations the source holds.
  std::string header = Text(dir + "/hero.h");
  EXPECT_NE(header.find("#ifndef DOTTARIO_HERO_H\n#define DOTTARIO_HERO_H\n"), std::string::npos);
  EXPECT_NE(header.find("extern const unsigned char hero_chr[16384];\nextern const unsigned short hero_pal[16];\n"
                        "extern const unsigned char hero_map[16384];\n"),
            std::string::npos);
  // The program writes every array's bytes, the palette as 0xRGB in hex list order.
  WriteBytes(dir + "/main.c", [] {
    std::string m =
        "#include <stdio.h>\n#include \"hero.h\"\n#include \"hero.h\"\n#include \"enemy.h\"\n"
        "static void Put(const unsigned char* a, FILE* f) { fwrite(a, 1, 16384, f); }\n"
        "int main(int argc, char** argv) {\n"
        "  FILE* f = fopen(argv[argc - 1], \"wb\");\n"
        "  int k;\n"
        "  if (!f) return 1;\n"
        "  Put(hero_chr, f); Put(hero_map, f); Put(enemy_chr, f); Put(enemy_map, f);\n"
        "  for (k = 0; k < 16; k++) fprintf(f, \"%03X %03X\\n\", (unsigned)hero_pal[k], (unsigned)enemy_pal[k]);\n"
        "  return fclose(f) != 0;\n}\n";
    return Bytes(m.begin(), m.end());
  }());
  std::string flags = " -Wall -Wextra -pedantic -Werror ";
  std::string in = " " + dir + "/main.c " + dir + "/hero.c " + dir + "/enemy.c ";
  struct Build {
    const char* name;
    std::string command;
  } builds[] = {
      {"gcc -std=c11", "gcc -std=c11" + flags + in},
      {"g++ -std=c++17", "g++ -std=c++17" + flags + "-x c++" + in},
      // A C++ program with sources compiled as C: the header's C linkage meets the source's.
      {"g++ main with gcc sources",
       "gcc -std=c11" + flags + "-c " + dir + "/hero.c -o " + dir + "/hero.o && gcc -std=c11" + flags + "-c " + dir +
           "/enemy.c -o " + dir + "/enemy.o && g++ -std=c++17" + flags + "-x c++ " + dir + "/main.c -x none " + dir +
           "/hero.o " + dir + "/enemy.o"},
  };
  // What the arrays must hold: the .dat and the .map written in the same runs, the palettes'
  // levels as the hex list has them.
  Bytes want;
  for (const char* name : {"hero", "enemy"}) {
    Bytes dat = ReadBytes(dir + "/" + name + ".dat"), map = ReadBytes(dir + "/" + name + ".map");
    want.insert(want.end(), dat.begin(), dat.end());
    want.insert(want.end(), map.begin(), map.end());
  }
  std::string heroHex = Text(dir + "/hero.hex"), enemyHex = Text(dir + "/enemy.hex");
  ASSERT_EQ(heroHex.size(), 16u * 7);
  for (int k = 0; k < 16; k++) {
    char line[16];
    auto level = [](const std::string& hex, int k, int c) { return hex[(size_t)(7 * k + 2 * c)]; };
    snprintf(line, sizeof line, "%c%c%c %c%c%c\n", level(heroHex, k, 0), level(heroHex, k, 1), level(heroHex, k, 2),
             level(enemyHex, k, 0), level(enemyHex, k, 1), level(enemyHex, k, 2));
    for (char* p = line; *p; p++) *p = (char)toupper(*p);
    want.insert(want.end(), line, line + 8);
  }
  for (const Build& b : builds) {
    SCOPED_TRACE(b.name);
    std::filesystem::remove(dir + "/game");
    Ran built = Shell(b.command + " -o " + dir + "/game");
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(built.err, "");
    ASSERT_EQ(Shell(dir + "/game " + dir + "/arrays").status, 0);
    EXPECT_EQ(ReadBytes(dir + "/arrays"), want);
  }
}

TEST(ExportForms, DepfileNamesEveryOutputAndEveryInputRead) {
  std::string dir = TempDir();
  std::filesystem::create_directory(dir + "/my art");
  WriteBytes(dir + "/my art/hero.bmp", SheetA());
  WriteBytes(dir + "/hero.map", SomeMap(1));
  WriteBytes(dir + "/dawn#1.hex", {'1', '2', '3', '4', '5', '6', '\n'});
  Ran r = Export({"--depfile", dir + "/hero.d", "--map", dir + "/hero.map", "--palette", dir + "/dawn#1.hex", "-o",
                  dir + "/hero.c", "-o", dir + "/$hero.h", dir + "/my art/hero.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Text(dir + "/hero.d"), dir + "/hero.c " + dir + "/$$hero.h: " + dir + "/my\\ art/hero.bmp " + dir +
                                       "/hero.map " + dir + "/dawn\\#1.hex\n");
  // Without the optional inputs, only the sheet; the rule is written with the outputs or not at all.
  r = Export({"--depfile", dir + "/two.d", "-o", dir + "/two.dat", dir + "/my art/hero.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Text(dir + "/two.d"), dir + "/two.dat: " + dir + "/my\\ art/hero.bmp\n");
  r = Export({"--depfile", dir + "/three.d", "-o", dir + "/three.dat", "-o", dir + "/nofolder/x.c", dir + "/my art/hero.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(FileExists(dir + "/three.d"));
  EXPECT_FALSE(FileExists(dir + "/three.dat"));
}

TEST(ExportForms, PaletteFilesInAndOut) {
  std::string dir = TempDir();
  WriteBytes(dir + "/a.bmp", SheetA());
  // Each kind out, and back in through --palette: the same levels come out again. The sheet's
  // table has low nibbles, which the files do not carry: its bitmap through a palette file has
  // the levels alone, at the same indices.
  Ran r = Export({"-o", dir + "/a.pal", "-o", dir + "/a.gpl", "-o", dir + "/a.txt", "-o", dir + "/a.act", "-o",
                  dir + "/a.hex", "-o", dir + "/a.bmp.bmp", dir + "/a.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Export({"--palette", dir + "/a.hex", "-o", dir + "/levels.bmp", dir + "/a.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes original = ReadBytes(dir + "/a.bmp.bmp"), levels = ReadBytes(dir + "/levels.bmp");
  ASSERT_EQ(levels.size(), original.size());
  EXPECT_TRUE(std::equal(original.begin() + 118, original.end(), levels.begin() + 118));
  for (int k = 0; k < 16; k++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(levels[(size_t)(54 + 4 * k + c)], original[(size_t)(54 + 4 * k + c)] & 0xF0);
  for (const char* kind : {"pal", "gpl", "txt", "act", "hex"}) {
    SCOPED_TRACE(kind);
    r = Export({"--palette", dir + "/a." + kind, "-o", dir + "/again.hex", "-o", dir + "/again.bmp", dir + "/a.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Text(dir + "/again.hex"), Text(dir + "/a.hex"));
    EXPECT_EQ(ReadBytes(dir + "/again.bmp"), levels);
  }
  // A palette of other colours: the bitmap keeps every index and takes the colours; more than
  // sixteen give the first sixteen, said on standard error, and the run still succeeds.
  std::string hex;
  for (int k = 0; k < 20; k++) {
    char line[8];
    snprintf(line, sizeof line, "%02x%02x%02x\n", 16 * k % 256, 255 - 12 * k, 100 + k);
    hex += line;
  }
  WriteBytes(dir + "/twenty.hex", Bytes(hex.begin(), hex.end()));
  r = Export({"--palette", dir + "/twenty.hex", "-o", dir + "/new.bmp", "-o", dir + "/new.hex", dir + "/a.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "dottario-export: " + dir + "/twenty.hex: 20 colours, the first 16 used\n");
  Bytes before = ReadBytes(dir + "/a.bmp.bmp"), after = ReadBytes(dir + "/new.bmp");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + 118, before.end(), after.begin() + 118));  // the same indices
  for (int k = 0; k < 16; k++) {
    uint32_t c = (uint32_t)after[54 + 4 * k] | (uint32_t)after[55 + 4 * k] << 8 | (uint32_t)after[56 + 4 * k] << 16;
    EXPECT_EQ(c, (uint32_t)(16 * k) << 16 | (uint32_t)((255 - 12 * k) & 0xF0) << 8 | (uint32_t)((100 + k) & 0xF0));
  }
}

TEST(ExportForms, RefusalsOfTheNewOptionsWriteNothing) {
  std::string dir = TempDir();
  auto at = [&](const std::string& name) { return dir + "/" + name; };
  WriteBytes(at("a.bmp"), SheetA());
  WriteBytes(at("bad.gpl"), {'G', 'I', 'M', 'P', ' ', 'P', 'a', 'l', 'e', 't', 't', 'e', '\n', '1', ' ', '2', '\n'});
  WriteBytes(at("short.act"), Bytes(700, 0));
  WriteBytes(at("keep.c"), Bytes(3, 'c'));
  const std::string usage = " (see dottario-export --help)\n";
  const std::string notName = ": not a C identifier (letters, digits and _, not a digit first, not __ or _ and a capital first)";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--palette", at("bad.gpl"), "-o", at("keep.c"), at("a.bmp")}, 1,
       at("bad.gpl") + ": line 2: a colour line is not its numbers 0 to 255 (R G B, or R G B A with Channels: RGBA)\n"},
      {{"--palette", at("short.act"), "-o", at("keep.c"), at("a.bmp")}, 1, at("short.act") + ": an .act palette is 768 or 772 bytes\n"},
      {{"--palette", at("none.pal"), "-o", at("keep.c"), at("a.bmp")}, 1, at("none.pal") + ": cannot open file: no such file\n"},
      {{"--palette", at("a.bmp"), "-o", at("keep.c"), at("a.bmp")}, 2,
       at("a.bmp") + ": unknown kind of palette file, not .pal, .gpl, .txt, .act or .hex" + usage},
      {{"--palette", at("a.hex"), "--palette", at("a.hex"), "-o", at("keep.c"), at("a.bmp")}, 2, "option '--palette' given twice" + usage},
      {{"--name", "9lives", "-o", at("keep.c"), at("a.bmp")}, 2, "--name 9lives" + notName + usage},
      {{"--name", "a-b", "-o", at("keep.c"), at("a.bmp")}, 2, "--name a-b" + notName + usage},
      {{"--name", "__x", "-o", at("keep.c"), at("a.bmp")}, 2, "--name __x" + notName + usage},
      {{"--name", "_X", "-o", at("keep.c"), at("a.bmp")}, 2, "--name _X" + notName + usage},
      {{"--name=", "-o", at("keep.c"), at("a.bmp")}, 2, "--name " + notName + usage},
      {{"--name", "héros", "-o", at("keep.c"), at("a.bmp")}, 2, "--name héros" + notName + usage},
      {{"--name", "a", "--name", "b", "-o", at("keep.c"), at("a.bmp")}, 2, "option '--name' given twice" + usage},
      {{"--c-types", "--c-types", "-o", at("keep.c"), at("a.bmp")}, 2, "option '--c-types' given twice" + usage},
      {{"--depfile", at("keep.c"), "-o", at("keep.c"), at("a.bmp")}, 2, at("keep.c") + ": the same file as output " + at("keep.c") + usage},
      {{"--depfile", at("x.d"), "-o", at("keep.c"), at("a:b.bmp")}, 2,
       at("a:b.bmp") + ": a name with a colon or a line end cannot stand in the make rule of --depfile" + usage},
      {{"-o", at("keep.c"), "-o", at("x.json"), at("a.bmp")}, 2,
       at("x.json") + ": unknown kind of output, not .c, .h, .dat, .bmp, .png, .map, .tmj, .tmx, .pal, .gpl, .txt, .act or .hex" +
           usage},
  };
  std::vector<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(dir)) before.push_back(e.path().string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Ran r = Export(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.status == 2 ? "dottario-export: " + c.message : "dottario-export: " + c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Text(at("keep.c")), "ccc");
    std::vector<std::string> now;
    for (const auto& e : std::filesystem::directory_iterator(dir)) now.push_back(e.path().string());
    EXPECT_EQ(now.size(), before.size());
  }
}

// --help, the manual page and the README's synopsis and option list name every option and
// every kind of output.
TEST(ExportForms, HelpManualAndReadmeNameEveryFormAndOption) {
  Ran help = Export({"--help"});
  ASSERT_EQ(help.status, 0);
  std::string source = __FILE__;
  std::string root = source.substr(0, source.rfind("/tests/cli/"));
  std::string manual = Text(root + "/desktop/dottario-export.1.in"), readme = Text(root + "/README.md");
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());
  // The manual page writes a hyphen as \-.
  auto roff = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const char* option : {"--map", "--palette", "--index", "--tileset", "--name", "--c-types", "--depfile", "-o", "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << "help";
    // Its paragraph under OPTIONS: ".TP", then ".BI \-\-map " FILE.map"" or ".B \-\-help".
    bool inManual = manual.find("\n.TP\n.BI " + roff(option) + " ") != std::string::npos ||
                    manual.find("\n.TP\n.B " + roff(option) + "\n") != std::string::npos;
    EXPECT_TRUE(inManual) << "manual";
    EXPECT_NE(readme.find(std::string("`") + option), std::string::npos) << "README";
  }
  std::string synopsis = "[--map FILE.map] [--palette FILE] [--index N] [--tileset NAME] [--name NAME]";
  EXPECT_NE(help.out.find(synopsis), std::string::npos);
  EXPECT_NE(readme.find("dottario-export " + synopsis), std::string::npos);
  for (const char* kind : {".c", ".h", ".dat", ".bmp", ".png", ".map", ".tmj", ".tmx", ".pal", ".gpl", ".txt", ".act", ".hex"}) {
    SCOPED_TRACE(kind);
    EXPECT_NE(help.out.find(std::string("  ") + kind + " "), std::string::npos) << "help";
    // An output kind's paragraph begins ".I .c", or in a list ".IR .pal \", \" .gpl".
    bool inManual = manual.find(std::string("\n.TP\n.I ") + kind + "\n") != std::string::npos ||
                    manual.find(std::string("\n.TP\n.IR ") + kind + " ") != std::string::npos ||
                    manual.find(std::string("\", \" ") + kind) != std::string::npos;
    EXPECT_TRUE(inManual) << "manual";
    EXPECT_NE(readme.find(std::string("`") + kind + "`"), std::string::npos) << "README";
  }
}

// Palette files ImageMagick writes: a hex list through its format escapes, and an Adobe colour
// table as the raw RGB bytes of a 256 x 1 picture (256 triples, the 768-byte form). Both read to
// the levels of the colours given to ImageMagick.
TEST(ExportForms, PalettesWrittenByImageMagickReadToTheirLevels) {
  ASSERT_EQ(Shell("command -v convert").status, 0) << "ImageMagick is needed (scripts/bootstrap installs it)";
  std::string dir = TempDir();
  WriteBytes(dir + "/a.bmp", SheetA());
  std::vector<uint32_t> colours;
  std::string xc, format;
  for (int k = 0; k < 16; k++) {
    uint32_t c = (uint32_t)(0x12AB9F * (k + 1) + 0x0F0F0F * (uint32_t)k) & 0xFFFFFF;
    colours.push_back(c);
    char one[32];
    snprintf(one, sizeof one, " xc:'#%06X'", c);
    xc += one;
    snprintf(one, sizeof one, "%%[hex:p{%d,0}]\\n", k);
    format += one;
  }
  ASSERT_EQ(Shell("convert" + xc + " +append " + dir + "/pal.png").status, 0);
  Ran hex = Shell("convert " + dir + "/pal.png -depth 8 -format '" + format + "' info:" + dir + "/im.hex");
  ASSERT_EQ(hex.status, 0) << hex.err;
  Ran act = Shell("convert " + dir + "/pal.png -background black -extent 256x1 -depth 8 rgb:" + dir + "/im.act");
  ASSERT_EQ(act.status, 0) << act.err;
  ASSERT_EQ(ReadBytes(dir + "/im.act").size(), 768u);
  std::string want;
  for (uint32_t c : colours) {
    char line[8];
    snprintf(line, sizeof line, "%02x%02x%02x\n", (c >> 20 & 0xF) * 17, (c >> 12 & 0xF) * 17, (c >> 4 & 0xF) * 17);
    want += line;
  }
  for (const char* name : {"im.hex", "im.act"}) {
    SCOPED_TRACE(name);
    Ran r = Export({"--palette", dir + "/" + name, "-o", dir + "/back.hex", dir + "/a.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The colour table of 256 says it holds more than sixteen.
    EXPECT_EQ(r.err, std::string(name) == "im.act" ? "dottario-export: " + dir + "/im.act: 256 colours, the first 16 used\n" : "");
    EXPECT_EQ(Text(dir + "/back.hex"), want);
  }
}
