// libFuzzer target for the map file reader: any bytes as a map file. A refused file must leave
// the map as it was; an accepted one must be its first 16384 bytes, row by row.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "map/map.h"

// The scratch file: in $DOTTARIO_TEST_TMP when it is set (scripts/fuzz sets it), else in /tmp.
static std::string ScratchPath() {
  const char* dir = getenv("DOTTARIO_TEST_TMP");
  std::string folder = dir && *dir ? dir : "/tmp";
  return folder + "/dottario-fuzz-" + std::to_string(getpid()) + ".map";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = ScratchPath();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);

  ResetMapState();
  for (int i = 0; i < 16384; i++) map_data[i] = (uint8_t)(i * 7 + 3);
  int result = ReadMapFile(path.c_str()).result;
  // A file of any length is read as its first 16384 bytes: exactly the short ones are refused.
  if (result != (size >= 16384 ? 1 : 0)) abort();
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) {
      uint8_t want = result == 1 ? data[y * 128 + x] : (uint8_t)((x * 128 + y) * 7 + 3);
      if (MapCell(x, y) != want) abort();
    }
  return 0;
}
