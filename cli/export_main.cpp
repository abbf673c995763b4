// dottario-export: the window's outputs from the command line, for the build of a game: the
// sheet, map, C source, character data and palette files; beside them the C source's named and
// typed form, its header, and a make rule of the files read.
//
//   dottario-export [--map FILE.map] [--palette FILE] [--index N] [--tileset NAME] [--name NAME]
//                   [--c-types] [--depfile FILE] -o OUT [-o OUT ...] SHEET
//
// The program sets up the same state the window has after LOAD of the sheet (LoadSheetOrExport, then
// the window's own selection after a read, SelectAfterSheetRead), after LOAD of the map in map mode
// (ReadMapFile), after パレットを読み込む (ReadPaletteFile, ApplyPaletteColours) and after a click
// on palette row N (SelectPalRow), and builds every output with the very encoders of the writers
// of the window's SAVE, cｿｰｽ, データ and パレットを書き出す commands. It links only the layers
// below the window.
//
// All or nothing: the outputs, all built in memory first, are written by the file layer in one
// call (WriteFilesTogether): each one whole to a temporary file beside the file it replaces (a
// symbolic link followed to its target, as the window's writers do), and only when all of them
// are written are they moved into place, each by an atomic exchange with the file it replaces; a
// failure on the way exchanges back what was already placed. So an error leaves every target as
// it was. A file that the window writes in place (one with other hard links, or an owner or an
// attribute this process cannot give back) is written last, in place, as the window writes it.
//
// Ended by INT, TERM or HUP, the program removes its temporary files first; those signals are
// held while the outputs are placed, so an ended run leaves every output as it was or every
// output new, and nothing else behind.
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "export/export.h"
#include "map/map.h"
#include "map/tiled.h"
#include "platform/files.h"
#include "sheet/palette_files.h"
#include "sheet/sheet.h"
#include "state/report.h"
#include "state/state.h"

#ifndef DOTTARIO_VERSION
#define DOTTARIO_VERSION "0"
#endif

static const char program[] = "dottario-export";

enum { exitDone = 0, exitFailed = 1, exitUsage = 2 };

// ---- output kinds --------------------------------------------------------------------------------

enum { outCSource, outChrData, outBitmap, outPng, outMapFile, outTiled, outTiledPart, outHeader, outPalette, outUnknown };

// The kind of an output, from its extension (in any letter case).
static int OutputKind(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  if (!dot || dot == name) return outUnknown;
  if (strcasecmp(dot, ".c") == 0) return outCSource;
  if (strcasecmp(dot, ".dat") == 0) return outChrData;
  if (strcasecmp(dot, ".bmp") == 0) return outBitmap;
  if (strcasecmp(dot, ".png") == 0) return outPng;
  if (strcasecmp(dot, ".map") == 0) return outMapFile;
  if (TiledMapKind(name) != tiledNone) return outTiled;
  if (strcasecmp(dot, ".h") == 0) return outHeader;
  if (PaletteFileKind(path) != paletteFileNone) return outPalette;
  return outUnknown;
}

static int WriteFaultOf(int kind) { return kind == outCSource ? faultCSourceWrite : faultWrite; }

// ---- messages ------------------------------------------------------------------------------------

static void Usage(FILE* out) {
  fprintf(out,
          "Usage: %s [--map FILE.map] [--palette FILE] [--index N] [--tileset NAME] [--name NAME]\n"
          "                       [--c-types] [--depfile FILE] -o OUT [-o OUT ...] SHEET\n"
          "\n"
          "Writes what the ドッタリオ window writes for one sheet, byte for byte. SHEET is read as\n"
          "LOAD reads it: a 24-, 8- or 4-bit bitmap, a PNG (any colour type and depth; alpha is not\n"
          "used) or a GIF (its first picture) of 256 x 256 pixels, known by its first bytes\n"
          "(pictures of more than 16 colours are reduced to their 16 most frequent colours); or a\n"
          ".c C source as the editor writes it (tiles 0-127, Pal and map_data), or .dat character\n"
          "data (tiles 0-127, with the default palette); the right half is then entry 0. The kind\n"
          "of each output follows its extension:\n"
          "  .c     C source: cChrBg (tiles 0-127), Pal, map_data\n"
          "  .dat   character data, tiles 0-127, 16384 bytes\n"
          "  .bmp   16-colour bitmap of the sheet\n"
          "  .png   16-colour PNG of the sheet (4-bit indexed, each level as level x 17)\n"
          "  .map   map file, 16384 bytes\n"
          "  .tmj   Tiled map (JSON) with its tileset NAME.tsj and the sheet NAME-sheet.png beside it\n"
          "  .tmx   Tiled map (XML) with its tileset NAME.tsx and the sheet NAME-sheet.png beside it\n"
          "  .h     C header: include guard and extern declarations of the .c output's arrays\n"
          "  .pal   JASC-PAL palette     .gpl   GIMP palette     .txt   Paint.NET palette\n"
          "  .act   Adobe colour table   .hex   hex list, one RRGGBB a line\n"
          "         (the sixteen entries in order, each 4-bit level written as level x 17)\n"
          "\n"
          "Options:\n"
          "  --map FILE.map  the map of the .c, .map, .tmj and .tmx outputs (without it every cell\n"
          "                  is 0); a .tmj or .tmx map is read as a Tiled map\n"
          "  --tileset NAME  the tileset of the Tiled maps, .tsj or .tsx, as a path from the map's\n"
          "                  folder (without it the map's own name)\n"
          "  --index N       the selected palette entry, 0 to 15, written as colour 0 (without it\n"
          "                  the entry of the top-left pixel's colour, as the window selects it\n"
          "                  after LOAD)\n"
          "  --palette FILE  a palette file (.pal .gpl .txt .act .hex) read after the sheet: its\n"
          "                  colours replace entries 0 to 15 in order (8-bit channels keep their\n"
          "                  high 4 bits; a file of more than 16 colours gives the first 16 and\n"
          "                  says so on standard error, of fewer the other entries stay), and\n"
          "                  every pixel keeps its palette index\n"
          "  --name NAME     the C arrays named NAME_chr, NAME_pal, NAME_map (NAME a C identifier)\n"
          "  --c-types       the C arrays typed const unsigned char, const unsigned short, const\n"
          "                  unsigned char (the same values), compiling warning-free as C and C++\n"
          "  --depfile FILE  also write a make rule: every output depends on the files read\n"
          "  -o OUT          an output file; repeat for more\n"
          "  --help          this text\n"
          "  --version       the version\n"
          "\n"
          "Either every output is written, or none is created or changed; ended by INT, TERM or\n"
          "HUP, the program leaves every output as it was or every one new, and no temporary file.\n"
          "Exit status: 0 written, 1 an input could not be read or an output not written,\n"
          "2 a usage error.\n"
          "\n"
          "Examples:\n"
          "  %s --map art/field.map -o gen/chr.c -o gen/chr.dat art/sheet.bmp\n"
          "  %s --name hero --c-types --depfile gen/hero.d -o gen/hero.c -o gen/hero.h art/hero.png\n"
          "  %s --palette art/dawn.gpl -o gen/dawn.bmp -o gen/dawn.act art/hero.bmp\n",
          program, program, program, program);
}

static int UsageError(const std::string& text) {
  fprintf(stderr, "%s: %s (see %s --help)\n", program, text.c_str(), program);
  return exitUsage;
}

// One line naming the file and the reason: the report's English text, which ends with the
// system's cause where there is one.
static void FileError(const char* path, const Report& report) {
  fprintf(stderr, "%s: %s: %s\n", program, path, ReportEnglish(report));
}

// ---- command line --------------------------------------------------------------------------------

struct Output {
  const char* path;
  int kind;
  std::string text;  // the bytes of a .c, .dat or .map output
  uint8_t* file;     // the bytes of a .bmp or .png output, taken with malloc
  size_t fileSize;
  int partOf = -1;   // a Tiled map's tileset or image: the index of its map's output
  int image = 0;     // 1 the image, 0 the tileset
};

struct Command {
  const char* sheet = nullptr;
  const char* map = nullptr;
  const char* tileset = nullptr;  // the Tiled maps' tileset; null: named after each map
  const char* palette = nullptr;
  const char* depfile = nullptr;
  int index = -1;  // -1: the window's choice after LOAD
  CSourceForm form;
  bool named = false;
  std::vector<Output> outputs;
  std::deque<std::string> parts;  // the paths of the Tiled maps' tilesets and images
};

// A path as make reads it in a rule: spaces, tabs and # behind a backslash, $ doubled. A path
// that no rule can name (a line end or a colon in it) gives "".
static std::string MakePath(const char* path) {
  std::string out;
  for (const char* p = path; *p; p++) {
    if (*p == '\n' || *p == '\r' || *p == ':') return "";
    if (*p == ' ' || *p == '\t' || *p == '#') out += '\\';
    if (*p == '$') out += '$';
    out += *p;
  }
  return out;
}

// A palette index written in decimal, 0 to 15.
static int ParseIndex(const char* text) {
  if (!*text || strlen(text) > 2) return -1;
  int v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
  }
  return v <= 15 ? v : -1;
}

// The identity of the file a path names or would name: device and inode of the file, or of its
// folder with the name when it does not exist yet. 0 when neither can be found (the write will
// say why).
struct FileId {
  dev_t dev;
  ino_t ino;
  std::string name;
};

static int IdentityOf(const char* path, FileId* id) {
  struct stat st;
  if (stat(path, &st) == 0) {
    *id = {st.st_dev, st.st_ino, ""};
    return 1;
  }
  std::string p = path;
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  if (stat(dir.c_str(), &st) != 0) return 0;
  *id = {st.st_dev, st.st_ino, slash == std::string::npos ? p : p.substr(slash + 1)};
  return 1;
}

// What makes two outputs one file: the identity of the file their links lead to, or, when that
// cannot be found, the path their links lead to.
using FileKey = std::tuple<bool, dev_t, ino_t, std::string>;

static FileKey KeyOf(const char* path) {
  std::string target;
  if (!ResolveLinks(path, &target)) target = path;
  FileId id;
  if (!IdentityOf(target.c_str(), &id)) return {false, 0, 0, target};
  return {true, id.dev, id.ino, id.name};
}

// The first output that is the same file as an earlier one, with that earlier one: one look at
// each path and one look-up in the outputs seen so far. False when all are different files.
static bool FirstSameFile(const std::vector<Output>& outputs, size_t* later, size_t* earlier) {
  std::map<FileKey, size_t> seen;
  for (size_t k = 0; k < outputs.size(); k++) {
    auto placed = seen.emplace(KeyOf(outputs[k].path), k);
    if (!placed.second) {
      *later = k;
      *earlier = placed.first->second;
      return true;
    }
  }
  return false;
}

// Reads the command line; a usage error is printed and gives its exit status, otherwise -1.
// --help and --version print and give 0.
static int ParseCommandLine(int argc, char** argv, Command* cmd) {
  bool options = true;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (options && a[0] == '-' && a[1] != 0) {
      if (strcmp(a, "--") == 0) {
        options = false;
        continue;
      }
      if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
        Usage(stdout);
        return exitDone;
      }
      if (strcmp(a, "--version") == 0) {
        printf("%s %s\n", program, DOTTARIO_VERSION);
        return exitDone;
      }
      if (strcmp(a, "--c-types") == 0) {
        if (cmd->form.typed) return UsageError("option '--c-types' given twice");
        cmd->form.typed = 1;
        continue;
      }
      // An option with its value, as "--map F", "--map=F", "-o F" or "-oF".
      const char* value = nullptr;
      std::string name = a;
      if (strncmp(a, "--", 2) == 0) {
        const char* eq = strchr(a, '=');
        if (eq) {
          name.assign(a, eq - a);
          value = eq + 1;
        }
      } else if (strncmp(a, "-o", 2) == 0 && a[2]) {
        name = "-o";
        value = a + 2;
      }
      if (name != "--map" && name != "--index" && name != "--tileset" && name != "-o" && name != "--palette" &&
          name != "--name" && name != "--depfile")
        return UsageError("unknown option '" + name + "'");
      if (!value) {
        if (i + 1 >= argc) return UsageError("option '" + name + "' needs a value");
        value = argv[++i];
      }
      if (name == "-o") {
        if (!*value) return UsageError("option '-o' needs a file name");
        cmd->outputs.push_back({value, OutputKind(value), "", nullptr, 0});
      } else if (name == "--tileset") {
        if (cmd->tileset) return UsageError("option '--tileset' given twice");
        if (TiledTilesetKind(value) == tiledNone) return UsageError(std::string("--tileset ") + value + ": not a .tsj or .tsx name");
        cmd->tileset = value;
      } else if (name == "--palette" || name == "--depfile") {
        const char** slot = name == "--palette" ? &cmd->palette : &cmd->depfile;
        if (*slot) return UsageError("option '" + name + "' given twice");
        if (!*value) return UsageError("option '" + name + "' needs a file name");
        *slot = value;
        if (name == "--palette" && PaletteFileKind(value) == paletteFileNone)
          return UsageError(std::string(value) + ": unknown kind of palette file, not .pal, .gpl, .txt, .act or .hex");
      } else if (name == "--name") {
        if (cmd->named) return UsageError("option '--name' given twice");
        if (!IsCSourceName(value))
          return UsageError(std::string("--name ") + value +
                            ": not a C identifier (letters, digits and _, not a digit first, not __ or _ and a capital first)");
        cmd->named = true;
        cmd->form.name = value;
      } else if (name == "--map") {
        if (cmd->map) return UsageError("option '--map' given twice");
        if (!*value) return UsageError("option '--map' needs a file name");
        cmd->map = value;
      } else {
        if (cmd->index >= 0) return UsageError("option '--index' given twice");
        cmd->index = ParseIndex(value);
        if (cmd->index < 0) return UsageError(std::string("--index ") + value + ": not a palette index 0 to 15");
      }
      continue;
    }
    if (cmd->sheet) return UsageError(std::string(a) + ": a second sheet (give one SHEET)");
    cmd->sheet = a;
  }
  if (!cmd->sheet) return UsageError("no sheet given");
  if (cmd->outputs.empty()) return UsageError("no output given (-o OUT)");
  // Each output in turn: its kind, then whether an earlier one is the same file.
  size_t later = cmd->outputs.size(), earlier = 0;
  FirstSameFile(cmd->outputs, &later, &earlier);
  for (size_t k = 0; k < cmd->outputs.size(); k++) {
    const Output& o = cmd->outputs[k];
    if (o.kind == outUnknown)
      return UsageError(std::string(o.path) + ": unknown kind of output, not .c, .h, .dat, .bmp, .png, .map, .tmj, .tmx, .pal, .gpl, .txt,"
                        " .act or .hex");
    if (k == later) return UsageError(std::string(o.path) + ": the same file as output " + cmd->outputs[earlier].path);
  }
  // A Tiled map's tileset and image are outputs too. Maps of one tileset share it and its image,
  // each written once.
  std::map<FileKey, size_t> parts;
  for (size_t k = 0, n = cmd->outputs.size(); k < n; k++) {
    if (cmd->outputs[k].kind != outTiled) continue;
    TiledFiles t;
    Report r = TiledPaths(cmd->outputs[k].path, cmd->tileset, &t);
    if (r.result != 1) return UsageError(std::string(cmd->outputs[k].path) + ": " + ReportEnglish(r));
    const std::string paths[2] = {t.tilesetPath, t.imagePath};
    for (int image = 0; image < 2; image++) {
      FileKey key = KeyOf(paths[image].c_str());
      auto found = parts.find(key);
      if (found != parts.end() && cmd->outputs[found->second].image == image) continue;
      cmd->parts.push_back(paths[image]);
      cmd->outputs.push_back({cmd->parts.back().c_str(), outTiledPart, "", nullptr, 0, (int)k, image});
      parts.emplace(key, cmd->outputs.size() - 1);
    }
  }
  // The tilesets and images against every output, and the make rule's file against them all.
  if (!parts.empty() && FirstSameFile(cmd->outputs, &later, &earlier))
    return UsageError(std::string(cmd->outputs[later].path) + ": the same file as output " + cmd->outputs[earlier].path);
  if (cmd->depfile) {
    FileKey depfile = KeyOf(cmd->depfile);
    for (const Output& o : cmd->outputs)
      if (KeyOf(o.path) == depfile) return UsageError(std::string(cmd->depfile) + ": the same file as output " + o.path);
    std::vector<const char*> named = {cmd->sheet};
    if (cmd->map) named.push_back(cmd->map);
    if (cmd->palette) named.push_back(cmd->palette);
    for (const Output& o : cmd->outputs) named.push_back(o.path);
    for (const char* path : named)
      if (MakePath(path).empty())
        return UsageError(std::string(path) + ": a name with a colon or a line end cannot stand in the make rule of --depfile");
  }
  return -1;
}

// ---- writing the outputs -------------------------------------------------------------------------

// Builds one output's bytes in memory with the encoder of the window's writer of its kind, with
// the state it has now.
static Report Encode(Output* o, const CSourceForm& form) {
  switch (o->kind) {
    case outCSource: EncodeCSourceForm(form, &o->text); return Done();
    case outHeader: EncodeCHeader(form, o->path, &o->text); return Done();
    case outPalette: EncodePaletteFile(PaletteFileKind(o->path), PaletteNameOf(o->path).c_str(), &o->text); return Done();
    case outChrData:
      o->text.resize(chrDataSize);
      EncodeChrData((uint8_t*)o->text.data());
      return Done();
    case outMapFile:
      o->text.resize(mapFileBytes);
      EncodeMapFile((uint8_t*)o->text.data());
      return Done();
    case outBitmap: return EncodeBitmap16(chrSheetBlock, &o->file, &o->fileSize);
    case outPng: return EncodePng16(chrSheetBlock, &o->file, &o->fileSize);
    case outTiledPart: return Done();  // built with its map, which comes before it
  }
  return Refused(faultWrite);
}

// A Tiled map's three files: the map into its output, the tileset and the image into the
// outputs made for them.
static Report EncodeTiled(std::vector<Output>& outputs, size_t k, const char* tileset) {
  TiledFiles t;
  Report r = EncodeTiledMap(outputs[k].path, tileset, &t);
  if (r.result == 1) {
    outputs[k].text = t.map;
    for (Output& o : outputs) {
      if (o.partOf != (int)k) continue;
      if (!o.image) {
        o.text = t.tileset;
      } else {
        o.file = t.image;
        o.fileSize = t.imageSize;
        t.image = nullptr;
      }
    }
  }
  free(t.image);
  return r;
}

// The make rule of --depfile: every output, then every file read.
static std::string DepfileRule(const Command& cmd) {
  std::string rule;
  for (const Output& o : cmd.outputs) rule += (rule.empty() ? "" : " ") + MakePath(o.path);
  rule += ": " + MakePath(cmd.sheet);
  if (cmd.map) rule += " " + MakePath(cmd.map);
  if (cmd.palette) rule += " " + MakePath(cmd.palette);
  return rule + "\n";
}

// Builds every output, then writes them all or nothing (the make rule of --depfile with them).
static int WriteAll(const Command& cmd) {
  std::vector<Output> outputs = cmd.outputs;
  if (cmd.depfile) outputs.push_back({cmd.depfile, outUnknown, DepfileRule(cmd), nullptr, 0});
  int status = exitDone;
  for (size_t k = 0; k < outputs.size(); k++) {
    Output& o = outputs[k];
    if (o.kind == outUnknown) continue;  // the make rule, made above
    Report r = o.kind == outTiled ? EncodeTiled(outputs, k, cmd.tileset) : Encode(&o, cmd.form);
    if (r.result != 1) {
      FileError(o.path, r);
      status = exitFailed;
      break;
    }
  }
  if (status == exitDone) {
    std::vector<FileContent> files;
    for (const Output& o : outputs) {
      if (o.file) files.push_back({o.path, o.file, o.fileSize});
      else files.push_back({o.path, o.text.data(), o.text.size()});
    }
    int failed = WriteFilesTogether(files.data(), (int)files.size());
    if (failed >= 0) {
      const Output& o = outputs[(size_t)failed];
      FileError(o.path, Refused(WriteFaultOf(o.kind), errno));
      status = exitFailed;
    }
  }
  for (Output& o : outputs) free(o.file);
  return status;
}

// ---- memory --------------------------------------------------------------------------------------

// The job's memory is, nearly all of it, two blocks: the sheet file read whole and the sheet block
// of 32-bit pixels. Taken the usual way, each page of them is a fault into the kernel at its first
// touch, and a new mapping for each block that is unmapped again when it is freed; those faults
// cost about as much as the work itself. So large blocks come from the one heap and stay there
// when freed (the file's block is then reused for the outputs), and the heap the two blocks will
// take is made present in one call before the sheet is read. Where the system lacks that call
// the pages come one fault at a time, as before.
static void TakeHeapAtOnce(const char* sheet) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes; sheets are far smaller
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 1 << 20);  // the heap grown once, not at every large block
#ifdef MADV_POPULATE_WRITE
  struct stat st;
  if (stat(sheet, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20)) return;
  size_t bytes = (size_t)st.st_size + dibHeaderBytes + 4 * (size_t)sheetSide * sheetSide + 8192;
  char* block = (char*)malloc(bytes);
  if (!block) return;
  long page = sysconf(_SC_PAGESIZE);
  uintptr_t from = ((uintptr_t)block + page - 1) & ~(uintptr_t)(page - 1);
  uintptr_t to = ((uintptr_t)block + bytes) & ~(uintptr_t)(page - 1);
  if (to > from) madvise((void*)from, to - from, MADV_POPULATE_WRITE);
  free(block);
#else
  (void)sheet;
#endif
}

// ---- signals -------------------------------------------------------------------------------------

// The temporary files go, then the signal ends the program as it would have without the handler.
static void EndOnSignal(int sig) {
  RemoveWriteLeftovers();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered as the handler returns
}

// INT, TERM and HUP end the program through EndOnSignal; one that whoever started the program
// ignores (nohup) stays ignored.
static void HandleEndingSignals() {
  const int ending[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = EndOnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : ending) sigaddset(&sa.sa_mask, sig);
  for (int sig : ending) {
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

// ---- main ----------------------------------------------------------------------------------------

int main(int argc, char** argv) {
  HandleEndingSignals();
  Command cmd;
  int parsed = ParseCommandLine(argc, argv, &cmd);
  if (parsed >= 0) {
    if (parsed == exitDone && fflush(stdout) != 0) {
      fprintf(stderr, "%s: standard output: %s\n", program, strerror(errno));
      return exitFailed;
    }
    return parsed;
  }

  TakeHeapAtOnce(cmd.sheet);
  // LOAD of the sheet, and the selection the window makes right after it.
  Report r = LoadSheetOrExport(cmd.sheet);
  if (r.result != 1) {
    FileError(cmd.sheet, r);
    return exitFailed;
  }
  SelectAfterSheetRead();
  // LOAD of the map in map mode.
  if (cmd.map) {
    r = ReadMapAs(cmd.map);
    if (r.result != 1) {
      FileError(cmd.map, r);
      return exitFailed;
    }
  }
  // A palette read in the window after the sheet: パレットを読み込む.
  if (cmd.palette) {
    PaletteColours colours;
    r = ReadPaletteFile(cmd.palette, &colours);
    if (r.result != 1) {
      if (colours.line)
        fprintf(stderr, "%s: %s: line %d: %s\n", program, cmd.palette, colours.line, ReportEnglish(r));
      else
        FileError(cmd.palette, r);
      return exitFailed;
    }
    ApplyPaletteColours(colours);
    if (colours.total > 16)
      fprintf(stderr, "%s: %s: %d colours, the first 16 used\n", program, cmd.palette, colours.total);
  }
  // A click on palette row N.
  if (cmd.index >= 0) SelectPalRow(cmd.index);

  return WriteAll(cmd);
}
