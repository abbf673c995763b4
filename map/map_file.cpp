// The map file: the 16384 tile numbers of the map, row by row, with no header. The map is
// column-major in memory, so both directions transpose.
#include <cstdlib>

#include "map/map.h"
#include "platform/files.h"

const size_t mapFileBytes = 16384;
// A longer file is accepted and only its first 16384 bytes are used; a file beyond this size is
// refused rather than taken whole into memory.
const size_t mapFileReadLimit = 16 * 1024 * 1024;

Report WriteMapFile(const char* path) {
  uint8_t block[mapFileBytes];
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) block[y * mapSide + x] = MapCell(x, y);
  return WriteOutput(path, block, sizeof block, faultWrite);
}

Report ReadMapFile(const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int got = ReadFileBlock(path, mapFileReadLimit, &data, &size);
  if (got == 0) {
    free(data);
    return Refused(faultOpen);
  }
  if (got < 0) {
    free(data);
    return Refused(faultMapTooLarge);
  }
  if (size < mapFileBytes) {
    free(data);
    return Refused(faultMapShort);
  }
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) MapCell(x, y) = data[y * mapSide + x];
  free(data);
  return Done();
}
