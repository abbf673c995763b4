// dottario-export: the window's four outputs from the command line, for the build of a game.
//
//   dottario-export [--map FILE.map] [--index N] -o OUT [-o OUT ...] SHEET
//
// The program sets up the same state the window has after LOAD of the sheet (LoadSheetFile, then
// the window's own selection after a read, SelectAfterSheetRead), after LOAD of the map in map mode
// (ReadMapFile) and after a click on palette row N (SelectPalRow), and builds every output with
// the very encoders of the writers of the window's SAVE, cｿｰｽ and データ commands. It links only
// the layers below the window.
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
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "export/export.h"
#include "map/map.h"
#include "platform/files.h"
#include "sheet/sheet.h"
#include "state/report.h"
#include "state/state.h"

#ifndef DOTTARIO_VERSION
#define DOTTARIO_VERSION "0"
#endif

static const char program[] = "dottario-export";

enum { exitDone = 0, exitFailed = 1, exitUsage = 2 };

// ---- output kinds --------------------------------------------------------------------------------

enum { outCSource, outChrData, outBitmap, outPng, outMapFile, outUnknown };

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
  return outUnknown;
}

static int WriteFaultOf(int kind) { return kind == outCSource ? faultCSourceWrite : faultWrite; }

// ---- messages ------------------------------------------------------------------------------------

static void Usage(FILE* out) {
  fprintf(out,
          "Usage: %s [--map FILE.map] [--index N] -o OUT [-o OUT ...] SHEET\n"
          "\n"
          "Writes what the ドッタリオ window writes for one sheet, byte for byte. SHEET is a 24-,\n"
          "8- or 4-bit bitmap or a PNG (any colour type and depth; alpha is not used) of 256 x 256\n"
          "pixels, told apart by its extension .png and read as LOAD reads it (pictures of more\n"
          "than 4 bits per pixel are reduced to their 16 most frequent colours). The kind of each\n"
          "output follows its extension:\n"
          "  .c     C source: cChrBg (tiles 0-127), Pal, map_data\n"
          "  .dat   character data, tiles 0-127, 16384 bytes\n"
          "  .bmp   16-colour bitmap of the sheet\n"
          "  .png   16-colour PNG of the sheet (4-bit indexed)\n"
          "  .map   map file, 16384 bytes\n"
          "\n"
          "Options:\n"
          "  --map FILE.map  the map of the .c and .map outputs (without it every cell is 0)\n"
          "  --index N       the selected palette entry, 0 to 15, written as colour 0 (without it\n"
          "                  the entry of the top-left pixel's colour, as the window selects it\n"
          "                  after LOAD)\n"
          "  -o OUT          an output file; repeat for more\n"
          "  --help          this text\n"
          "  --version       the version\n"
          "\n"
          "Either every output is written, or none is created or changed; ended by INT, TERM or\n"
          "HUP, the program leaves every output as it was or every one new, and no temporary file.\n"
          "Exit status: 0 written, 1 an input could not be read or an output not written,\n"
          "2 a usage error.\n"
          "\n"
          "Example:\n"
          "  %s --map art/field.map -o gen/chr.c -o gen/chr.dat art/sheet.bmp\n",
          program, program);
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
};

struct Command {
  const char* sheet = nullptr;
  const char* map = nullptr;
  int index = -1;  // -1: the window's choice after LOAD
  std::vector<Output> outputs;
};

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
      if (name != "--map" && name != "--index" && name != "-o") return UsageError("unknown option '" + name + "'");
      if (!value) {
        if (i + 1 >= argc) return UsageError("option '" + name + "' needs a value");
        value = argv[++i];
      }
      if (name == "-o") {
        if (!*value) return UsageError("option '-o' needs a file name");
        cmd->outputs.push_back({value, OutputKind(value), "", nullptr, 0});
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
      return UsageError(std::string(o.path) + ": unknown kind of output, not .c, .dat, .bmp, .png or .map");
    if (k == later) return UsageError(std::string(o.path) + ": the same file as output " + cmd->outputs[earlier].path);
  }
  return -1;
}

// ---- writing the outputs -------------------------------------------------------------------------

// Builds one output's bytes in memory with the encoder of the window's writer of its kind, with
// the state it has now.
static Report Encode(Output* o) {
  switch (o->kind) {
    case outCSource: EncodeCSource(&o->text); return Done();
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
  }
  return Refused(faultWrite);
}

// Builds every output, then writes them all or nothing.
static int WriteAll(std::vector<Output>& outputs) {
  int status = exitDone;
  for (Output& o : outputs) {
    Report r = Encode(&o);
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
  Report r = LoadSheetFile(cmd.sheet);
  if (r.result != 1) {
    FileError(cmd.sheet, r);
    return exitFailed;
  }
  SelectAfterSheetRead();
  // LOAD of the map in map mode.
  if (cmd.map) {
    r = ReadMapFile(cmd.map);
    if (r.result != 1) {
      FileError(cmd.map, r);
      return exitFailed;
    }
  }
  // A click on palette row N.
  if (cmd.index >= 0) SelectPalRow(cmd.index);

  return WriteAll(cmd.outputs);
}
