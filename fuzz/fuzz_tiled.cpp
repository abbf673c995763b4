// libFuzzer target for the Tiled map reader: the first byte picks the kind (even JSON, odd XML),
// the rest is the file. A refused file must leave the map as it was; an accepted one must hold
// only tiles of the sheet, which every byte is, so the check is that a refusal changed nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "map/map.h"
#include "map/tiled.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int kind = data[0] & 1 ? tiledXml : tiledJson;
  ResetMapState();
  for (int i = 0; i < 16384; i++) map_data[i] = (uint8_t)(i * 7 + 3);
  Report r = ReadTiledBytes(data + 1, size - 1, kind);
  if (r.result != 1) {
    for (int i = 0; i < 16384; i++)
      if (map_data[i] != (uint8_t)(i * 7 + 3)) abort();
    // A refusal naming a cell names one of the map's.
    if (r.cellX >= 128 || r.cellY >= 128 || (r.cellX < 0) != (r.cellY < 0)) abort();
  }
  return 0;
}
