// The map and its view state.
#include <cstring>

#include "map/map.h"
#include "sheet/sheet.h"

uint8_t map_data[16384];
// At 16 the 256-pixel view spans 16 cells, so an origin may reach 112.
uint8_t mapZoom = 16;
int32_t mapOrgX = 0, mapOrgY = 0;
int32_t mapCurX = 0, mapCurY = 0;
uint8_t* mapViewBlock = nullptr;
alignas(64) uint32_t mapViewPixels[mapViewSide * mapViewBand];

void ResetMapState() {
  memset(map_data, 0, sizeof map_data);
  mapZoom = 16;
  mapOrgX = mapOrgY = mapCurX = mapCurY = 0;
  // mapViewPixels can stay stale, since RenderMapView composes each band before showing it.
  FreeDibBuffer(&mapViewBlock);
}
