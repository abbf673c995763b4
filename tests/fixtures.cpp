// Shared test fixtures (see fixtures.h).
#include "tests/fixtures.h"

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "anim/anim.h"
#include "app/app.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "state/state.h"

// Recovery copies of the tests go to a scratch folder of their own, never the user's state.
static const bool stateDirSet = [] {
  // Initialising the flag runs this before main, so a test body already finds the variable set.
  // The last argument 1 overwrites a value inherited from the shell.
  setenv("XDG_STATE_HOME", (TempDir() + "/state").c_str(), 1);
  return true;
}();

// Puts the headless platform and then each module's globals back to their starting state, so that
// a test does not inherit what an earlier one left. A module that gains global state needs its
// reset called here too.
void ResetEditorState() {
  (void)stateDirSet;
  HeadlessReset();
  ResetSharedState();
  ResetSheetState();
  ResetEditState();
  ResetMapState();
  ResetAnimState();
  ResetExportState();
  ResetAppState();
#ifdef DOTTARIO_TEST_SEAMS
  writeFailAfterBytes = -1;
#endif
}

int Shown(const Report& report) {
  ShowReport(report);
  return report.result;
}

// Gives a number from 0 to 15 for coordinates that are not negative: 16-pixel blocks, with a jump
// of 5 right of the line x = 2y. At (40, 20) it is 2 + 3 = 5, and at (41, 20) the jump makes it
// 10.
int ColourNumber(int x, int y) { return (x / 16 + 3 * (y / 16) + (x > 2 * y ? 5 : 0)) % 16; }

void MakeSheet(uint32_t fill) {
  // The old block goes first, so any pointer taken from ChrSheet before this call is stale
  // afterwards.
  FreeDibBuffer(&chrSheetBlock);
  chrSheetBlock = AllocDibBuffer(256, 256, 65536);
  ChrSheet = DibPixels(chrSheetBlock);
  sheetWidth = sheetHeight = 256;
  for (int i = 0; i < 65536; i++) ChrSheet[i] = fill;
}

// Copies in storage order, bottom row first, which is what PixelOfCopy expects. The sheet must
// hold at least 65536 pixels.
std::vector<uint32_t> SheetCopy() { return std::vector<uint32_t>(ChrSheet, ChrSheet + 65536); }

// Takes y from the top and flips it: (3, 254) reads index 3 + 1 * 256 = 259.
uint32_t PixelOfCopy(const std::vector<uint32_t>& copy, int x, int y) { return copy[x + (255 - y) * 256]; }

// Row 0 comes first here, so index the result with y * 256 + x and not through PixelOfCopy.
std::vector<uint32_t> SheetFromTop() {
  std::vector<uint32_t> px(65536);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) px[(size_t)y * 256 + x] = SheetPixel(x, y);
  return px;
}

// Process id and counter together keep folders apart, both between calls and between test
// processes running at once. The folder is left in place afterwards.
std::string TempDir() {
  static std::atomic<int> counter{0};
  const char* base = getenv("DOTTARIO_TEST_TMP");
  // A variable that is set but empty counts as unset.
  std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
  char name[64];
  snprintf(name, sizeof name, "t%d_%d", (int)getpid(), counter++);
  std::filesystem::path dir = root / name;
  // Process ids get reused, so a folder of the same name may remain from an earlier run.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A file that cannot be opened gives an empty vector, just as an empty file does; use FileExists
// to tell them apart.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Overwrites bytes in place and never grows the vector, so at + 1 must already be inside it.
void PutLe16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutLe16(b, at, v & 0xFFFF);
  PutLe16(b, at + 2, v >> 16);
}
uint32_t GetLe32(const std::vector<uint8_t>& b, size_t at) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
// Works on its own copy, so one valid file can serve as the base for many altered ones.
std::vector<uint8_t> WithField(std::vector<uint8_t> b, size_t at, uint32_t v) {
  PutLe32(b, at, v);
  return b;
}
// An n beyond the current size lengthens the copy with zero bytes.
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t n) {
  b.resize(n);
  return b;
}

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Builds the whole file in memory. The pixel callback always gets y counted from the top,
// whichever row order is stored. Header fields not set below stay zero.
std::vector<uint8_t> MakeBmp(int bits, int width, int height,
                             const std::function<uint32_t(int x, int y)>& pixel,
                             const std::vector<uint32_t>& table, bool topDown) {
  // Up to 8 bits an empty table still reserves all 2^bits entries, left black; deeper images
  // ignore the table.
  size_t tableEntries = bits <= 8 ? (table.empty() ? (1u << bits) : table.size()) : 0;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12.
  size_t stride = ((size_t)width * bits + 31) / 32 * 4;
  size_t off = 54 + 4 * tableEntries;
  std::vector<uint8_t> b(off + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 2, (uint32_t)b.size());
  PutLe32(b, 10, (uint32_t)off);
  PutLe32(b, 14, 40);
  PutLe32(b, 18, (uint32_t)width);
  // A negative height marks rows stored from the top down.
  PutLe32(b, 22, (uint32_t)(topDown ? -height : height));
  PutLe16(b, 26, 1);
  PutLe16(b, 28, (uint32_t)bits);
  for (size_t k = 0; k < tableEntries && k < table.size(); k++) PutLe32(b, 54 + 4 * k, table[k]);
  for (int r = 0; r < height; r++) {
    int y = topDown ? r : height - 1 - r;
    uint8_t* row = &b[off + stride * r];
    for (int x = 0; x < width; x++) {
      uint32_t v = pixel(x, y);
      switch (bits) {
        case 32: row[4 * x] = v & 0xFF; row[4 * x + 1] = (v >> 8) & 0xFF; row[4 * x + 2] = (v >> 16) & 0xFF; break;
        case 24: row[3 * x] = v & 0xFF; row[3 * x + 1] = (v >> 8) & 0xFF; row[3 * x + 2] = (v >> 16) & 0xFF; break;
        case 16: row[2 * x] = v & 0xFF; row[2 * x + 1] = (v >> 8) & 0xFF; break;
        case 8: row[x] = (uint8_t)v; break;
        // Even x takes the high half of the byte. The OR relies on the buffer starting as zeros.
        case 4: row[x / 2] |= (uint8_t)((v & 0xF) << (x % 2 ? 0 : 4)); break;
        case 1: row[x / 8] |= (uint8_t)((v & 1) << (7 - x % 8)); break;
      }
    }
  }
  return b;
}

// ---- PNG files -------------------------------------------------------------------------------

struct PngPlan {
  int type, depth, width, height, interlaced;
  png_color plte[256];
  int plteCount;
  png_byte alphas[256];
  int alphaCount;
  png_color_16 transparent;
  int hasTransparent;
  png_bytep* rows;
  std::vector<uint8_t>* out;
};

static void PngAppend(png_structp png, png_bytep bytes, png_size_t n) {
  std::vector<uint8_t>* out = ((PngPlan*)png_get_io_ptr(png))->out;
  out->insert(out->end(), bytes, bytes + n);
}
static void PngNoFlush(png_structp) {}

// The libpng calls, kept apart from every object with a destructor because of the long jump.
static bool WritePlannedPng(PngPlan* plan) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back here with a nonzero value, which ends in the false return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, plan, PngAppend, PngNoFlush);
  png_set_check_for_invalid_index(png, 0);  // indices behind a short palette are written as given
  png_set_IHDR(png, info, plan->width, plan->height, plan->depth, plan->type,
               plan->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (plan->plteCount) png_set_PLTE(png, info, plan->plte, plan->plteCount);
  if (plan->alphaCount) png_set_tRNS(png, info, plan->alphas, plan->alphaCount, nullptr);
  if (plan->hasTransparent) png_set_tRNS(png, info, nullptr, 0, &plan->transparent);
  // Writes the chunks set so far, so the palette and transparency calls must come before it.
  png_write_info(png, info);
  if (plan->interlaced) png_set_interlace_handling(png);
  png_write_image(png, plan->rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> MakePng(int colourType, int bitDepth, int width, int height,
                             const std::function<uint32_t(int x, int y, int channel)>& sample,
                             const std::vector<uint32_t>& plte, bool interlaced,
                             const std::vector<uint16_t>& trns) {
  int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  // Rounds up to whole bytes: 5 samples of 2 bits give (10 + 7) / 8 = 2.
  size_t rowBytes = ((size_t)width * channels * bitDepth + 7) / 8;
  std::vector<uint8_t> pixels(rowBytes * height, 0);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; y++) {
    uint8_t* row = &pixels[rowBytes * y];
    rows[y] = row;
    for (int x = 0; x < width; x++)
      for (int c = 0; c < channels; c++) {
        uint32_t v = sample(x, y, c);
        size_t at = (size_t)x * channels + c;  // the sample's number in the row
        if (bitDepth == 16) {
          // PNG stores 16-bit samples high byte first.
          row[2 * at] = (uint8_t)(v >> 8);
          row[2 * at + 1] = (uint8_t)v;
        } else if (bitDepth == 8) {
          row[at] = (uint8_t)v;
        } else {
          size_t bit = at * bitDepth;
          // Packs from the top bit down: at depth 2, sample 1 starts at bit 2 and shifts left by 8
          // - 2 - 2 = 4, so a value of 3 becomes 0x30.
          row[bit / 8] |= (uint8_t)((v & ((1u << bitDepth) - 1)) << (8 - bitDepth - bit % 8));
        }
      }
  }
  std::vector<uint8_t> out;
  PngPlan plan = {};
  plan.type = colourType;
  plan.depth = bitDepth;
  plan.width = width;
  plan.height = height;
  plan.interlaced = interlaced;
  plan.plteCount = (int)plte.size();
  for (size_t k = 0; k < plte.size() && k < 256; k++)
    plan.plte[k] = png_color{(png_byte)(plte[k] >> 16), (png_byte)(plte[k] >> 8), (png_byte)plte[k]};
  // For palette images trns lists one alpha per palette index; for other types it names the single
  // transparent colour, as one grey value or three for red, green and blue.
  if (colourType == 3) {
    plan.alphaCount = (int)trns.size();
    for (size_t k = 0; k < trns.size() && k < 256; k++) plan.alphas[k] = (png_byte)trns[k];
  } else if (!trns.empty()) {
    plan.hasTransparent = 1;
    plan.transparent.gray = trns[0];
    if (trns.size() >= 3) {
      plan.transparent.red = trns[0];
      plan.transparent.green = trns[1];
      plan.transparent.blue = trns[2];
    }
  }
  plan.rows = rows.data();
  plan.out = &out;
  if (!WritePlannedPng(&plan)) abort();
  return out;
}
