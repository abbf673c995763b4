// Tiled maps: the map written as a Tiled map (.tmj JSON or .tmx XML) with its tileset beside it
// (.tsj or .tsx, the sheet as its 16-colour PNG image, the edge-tile sets as terrain sets), and
// Tiled maps read back into the map. JSON is read by nlohmann-json, XML by pugixml, compressed
// layer data inflated by zlib; the writers print their text themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/report.h"

enum { tiledNone = 0, tiledJson = 1, tiledXml = 2 };

// The kind of a map file from its name: tiledJson for .tmj, tiledXml for .tmx (any letter case),
// else tiledNone (the map file of 16384 bytes).
int TiledMapKind(const char* path);
// The same for a tileset's name: tiledJson for .tsj, tiledXml for .tsx.
int TiledTilesetKind(const char* path);

// Tiled numbers a tileset's tiles row by row across its image; the sheet numbers them down the
// columns. Each is the other with the two hex digits exchanged.
inline int TiledTileOf(int tile) { return ((tile & 15) << 4) | (tile >> 4); }

// The three files of a Tiled map, built in memory.
struct TiledFiles {
  std::string mapPath, tilesetPath, imagePath;  // where each goes
  std::string tilesetRef, imageRef;             // as the map and the tileset name them
  std::string map, tileset;                     // their texts
  uint8_t* image = nullptr;                     // the sheet's 16-colour PNG (malloc; free it)
  size_t imageSize = 0;
};

// The tileset of the map at mapPath when none is given: the map's name with .tsj for a .tmj map,
// .tsx for a .tmx map. Its image is named after the tileset, "-sheet.png" for its extension.
std::string TiledTilesetFor(const char* mapPath);
// Where the three files of the Tiled map at mapPath go and how they name each other (the paths
// and refs of out), without building them; refused as EncodeTiledMap refuses a name.
Report TiledPaths(const char* mapPath, const char* tilesetRef, TiledFiles* out);
// Builds the map, tileset and image of mapPath (which must be a Tiled map's name) from the map
// and the sheet. tilesetRef: the tileset's path relative to the map's folder, its kind by its
// extension; null or "" for TiledTilesetFor's. Refused without a sheet or with a tileset name
// that is not .tsj or .tsx.
Report EncodeTiledMap(const char* mapPath, const char* tilesetRef, TiledFiles* out);
// Writes the three files of EncodeTiledMap all or nothing.
Report WriteTiledMap(const char* mapPath, const char* tilesetRef = nullptr);

// Reads the first tile layer of a Tiled map (its kind by the name) into the map; refused, the map
// as it was. A refusal of a cell names the first such cell in its report (cellX, cellY).
Report ReadTiledMap(const char* path);
Report ReadTiledBytes(const uint8_t* data, size_t size, int kind);
const size_t tiledFileLimit = 4 << 20;  // the largest Tiled map read (a full map in CSV is 70 KB)

// The map's writer and reader by the file's name: a Tiled map for .tmj and .tmx, else the map file.
Report WriteMapAs(const char* path);
Report ReadMapAs(const char* path);

// The terrain sets of the tileset: one per grown edge-tile set (bases 0, 16, 32, 48, 64) and one
// for the erasing set. Each piece's role is its four corners, 1 where the set's area reaches the
// corner, 0 where its ground does, in the order top-left, top-right, bottom-right, bottom-left.
const int tiledWangSets = 6;
const int tiledWangPieces = 10;  // the ground, the centre, four borders, four corners
struct TiledWangPiece {
  int tile;        // the sheet's tile number
  int corners[4];  // top-left, top-right, bottom-right, bottom-left: 1 area, 0 ground
};
// The pieces of set k (0..4 the grown sets in base order, 5 the erasing set).
void TiledWangSet(int k, TiledWangPiece pieces[tiledWangPieces]);
