// The map file: the 16384 tile numbers of the map, row by row, with no header. The map is
// column-major in memory, so both directions transpose.
#include <cstdlib>

#include "app/app.h"
#include "map/map.h"
#include "platform/files.h"

const size_t mapFileBytes = 16384;
// A longer file is accepted and only its first 16384 bytes are used; a file beyond this size is
// refused rather than taken whole into memory.
const size_t mapFileReadLimit = 16 * 1024 * 1024;

int WriteMapFile(const char* path) {
  uint8_t block[mapFileBytes];
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) block[y * mapSide + x] = MapCell(x, y);
  if (WriteFileAtomic(path, block, sizeof block) != 1) {
    MessageBox(hwndMain, "ファイル作成に失敗しました。空き容量を確認してください", "書き込みエラー", MB_OK);
    return 0;
  }
  return 1;
}

int ReadMapFile(const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int got = ReadFileBlock(path, mapFileReadLimit, &data, &size);
  if (got == 0) {
    free(data);
    MessageBox(hwndMain, "ファイルを開けません。", "エラー", MB_OK);
    return 0;
  }
  if (got < 0) {
    free(data);
    MessageBox(hwndMain, "ファイルが大きすぎます。マップデータは16384バイトです。", "エラー", MB_OK);
    return 0;
  }
  if (size < mapFileBytes) {
    free(data);
    MessageBox(hwndMain, "マップデータは16384バイト必要です。", "エラー", MB_OK);
    return 0;
  }
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) MapCell(x, y) = data[y * mapSide + x];
  free(data);
  return 1;
}
