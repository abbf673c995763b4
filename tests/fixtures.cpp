// Shared test fixtures (see fixtures.h).
#include "tests/fixtures.h"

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
  setenv("XDG_STATE_HOME", (TempDir() + "/state").c_str(), 1);
  return true;
}();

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
  writeFailAfterBytes = -1;
}

int Shown(const Report& report) {
  ShowReport(report);
  return report.result;
}

void MakeSheet(uint32_t fill) {
  FreeDibBuffer(&chrSheetBlock);
  chrSheetBlock = AllocDibBuffer(256, 256, 65536);
  ChrSheet = DibPixels(chrSheetBlock);
  sheetWidth = sheetHeight = 256;
  for (int i = 0; i < 65536; i++) ChrSheet[i] = fill;
}

std::string TempDir() {
  static std::atomic<int> counter{0};
  const char* base = getenv("DOTTARIO_TEST_TMP");
  std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
  std::filesystem::path dir =
      root / ("t" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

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

static void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

std::vector<uint8_t> MakeBmp(int bits, int width, int height,
                             const std::function<uint32_t(int x, int y)>& pixel,
                             const std::vector<uint32_t>& table, bool topDown) {
  size_t tableEntries = bits <= 8 ? (table.empty() ? (1u << bits) : table.size()) : 0;
  size_t stride = ((size_t)width * bits + 31) / 32 * 4;
  size_t off = 54 + 4 * tableEntries;
  std::vector<uint8_t> b(off + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, (uint32_t)b.size());
  Put32(b, 10, (uint32_t)off);
  Put32(b, 14, 40);
  Put32(b, 18, (uint32_t)width);
  Put32(b, 22, (uint32_t)(topDown ? -height : height));
  Put16(b, 26, 1);
  Put16(b, 28, (uint32_t)bits);
  for (size_t k = 0; k < tableEntries && k < table.size(); k++) Put32(b, 54 + 4 * k, table[k]);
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
        case 4: row[x / 2] |= (uint8_t)((v & 0xF) << (x % 2 ? 0 : 4)); break;
        case 1: row[x / 8] |= (uint8_t)((v & 1) << (7 - x % 8)); break;
      }
    }
  }
  return b;
}
