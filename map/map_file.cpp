// The map file: the 16384 tile numbers of the map, row by row, with no header. The map is
// column-major in memory, so both directions transpose.
#include <cerrno>

#include "map/map.h"
#include "platform/files.h"

void EncodeMapFile(uint8_t* block) {
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) block[y * mapSide + x] = MapCell(x, y);
}

Report WriteMapFile(const char* path) {
  uint8_t block[mapFileBytes];
  EncodeMapFile(block);
  return WriteOutput(path, block, sizeof block, faultWrite);
}

// Only the first 16384 bytes of a file are the map, so only they are read: a longer file of any
// length is taken, its further bytes never touched.
Report ReadMapFile(const char* path) {
  uint8_t block[mapFileBytes];
  size_t size = 0;
  if (ReadFilePrefix(path, sizeof block, block, &size) != 1) return Refused(faultOpen, errno);
  return ReadMapBytes(block, size);
}

Report ReadMapBytes(const uint8_t* data, size_t size) {
  if (size < mapFileBytes) return Refused(faultMapShort);
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) MapCell(x, y) = data[y * mapSide + x];
  return Done();
}
