// Writing Tiled maps: the map as one tile layer of 128 x 128 cells (.tmj JSON or .tmx XML, data
// as CSV rows), the tileset beside it (.tsj or .tsx: the sheet as an image of 16 x 16 tiles of
// 16 x 16 pixels, no margin or spacing, with the edge-tile sets as corner terrain sets) and the
// sheet's 16-colour PNG, the three written all or nothing. The texts are printed here directly,
// in the layout Tiled 1.8 itself writes, so that a map saved twice gives the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "map/map.h"
#include "map/tiled.h"
#include "platform/files.h"
#include "sheet/sheet.h"

static int KindOfExtension(const char* path, const char* json, const char* xml) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  if (!dot || dot == name) return tiledNone;
  if (strcasecmp(dot, json) == 0) return tiledJson;
  if (strcasecmp(dot, xml) == 0) return tiledXml;
  return tiledNone;
}

int TiledMapKind(const char* path) { return KindOfExtension(path, ".tmj", ".tmx"); }
int TiledTilesetKind(const char* path) { return KindOfExtension(path, ".tsj", ".tsx"); }

// ---- the terrain sets --------------------------------------------------------------------------

static const int wangBases[5] = {0, 16, 32, 48, 64};

// The corners of each role, top-left, top-right, bottom-right, bottom-left; 1 the area.
// A grown set's ring b+18..b+25: four corners (the ground at one corner: the piece where the
// area turns), then the top, bottom, left and right borders (the pieces above, below, left and
// right of the area).
static const int grownRing[8][4] = {
    {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 1},
    {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
};
// The erasing set's 2..9: four corners (the area at one corner: the pieces where the erased
// ground turns), then the top, bottom, left and right borders (below, above, right and left of
// the erased cells).
static const int erasedRing[8][4] = {
    {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0},
    {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
};

void TiledWangSet(int k, TiledWangPiece pieces[tiledWangPieces]) {
  bool erasing = k == 5;
  int base = erasing ? 0 : wangBases[k];
  int ground = erasing ? 0 : base >= 48 ? 64 : 0;
  int centre = erasing ? 1 : base + 17;
  pieces[0] = {ground, {0, 0, 0, 0}};
  pieces[1] = {centre, {1, 1, 1, 1}};
  for (int i = 0; i < 8; i++) {
    pieces[2 + i].tile = erasing ? 2 + i : base + 18 + i;
    memcpy(pieces[2 + i].corners, erasing ? erasedRing[i] : grownRing[i], sizeof pieces[0].corners);
  }
}

// The names and colours of the sets: the set and its area colour named alike, the other colour
// the ground (in the erasing set, the erased cells).
static const char* const setNames[tiledWangSets] = {"縁 0", "縁 1", "縁 2", "縁 3", "縁 4", "縁 消去"};
static const char* const areaNames[tiledWangSets] = {"縁 0", "縁 1", "縁 2", "縁 3", "縁 4", "縁"};
static const char* const groundNames[tiledWangSets] = {"地面", "地面", "地面", "地面", "地面", "消去"};
static const char* const areaColours[tiledWangSets] = {"#ff0000", "#00a0ff", "#ffc000", "#00c040", "#c040ff", "#ff00ff"};
static const char groundColour[] = "#808080";

// The wangid of a piece: edges unset, the corners' colours (1 the area, 2 the ground), in Tiled's
// order top, top-right, right, bottom-right, bottom, bottom-left, left, top-left.
static std::string WangId(const TiledWangPiece& p) {
  int tl = p.corners[0], tr = p.corners[1], br = p.corners[2], bl = p.corners[3];
  auto c = [](int area) { return area ? '1' : '2'; };
  std::string s = "0,?,0,?,0,?,0,?";
  s[2] = c(tr);
  s[6] = c(br);
  s[10] = c(bl);
  s[14] = c(tl);
  return s;
}

// ---- text helpers ------------------------------------------------------------------------------

static std::string XmlText(const std::string& s) {
  std::string out;
  for (char ch : s) switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  return out;
}

static std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    unsigned char u = (unsigned char)ch;
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

static std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

static std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

static std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The global id of a cell: its tile in Tiled's numbering, after firstgid 1.
static int CellGid(int x, int y) { return TiledTileOf(MapCell(x, y)) + 1; }

// The cells as CSV rows, each row but the last ended by a comma, one row per line.
static void AppendRows(std::string* s, const char* indent) {
  char buf[8];
  for (int y = 0; y < mapSide; y++) {
    *s += indent;
    for (int x = 0; x < mapSide; x++) {
      snprintf(buf, sizeof buf, "%d", CellGid(x, y));
      *s += buf;
      if (x < mapSide - 1 || y < mapSide - 1) *s += ',';
    }
    *s += '\n';
  }
}

// ---- the map -----------------------------------------------------------------------------------

static const char layerName[] = "マップ";

static std::string MapXml(const std::string& tilesetRef) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" "
       "width=\"128\" height=\"128\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"2\" "
       "nextobjectid=\"1\">\n";
  s += " <tileset firstgid=\"1\" source=\"" + XmlText(tilesetRef) + "\"/>\n";
  s += std::string(" <layer id=\"1\" name=\"") + layerName + "\" width=\"128\" height=\"128\">\n";
  s += "  <data encoding=\"csv\">\n";
  AppendRows(&s, "");
  s += "</data>\n </layer>\n</map>\n";
  return s;
}

static std::string MapJson(const std::string& tilesetRef) {
  std::string s = "{ \"compressionlevel\":-1,\n \"height\":128,\n \"infinite\":false,\n \"layers\":[\n";
  s += "        {\n         \"data\":[\n";
  AppendRows(&s, "                ");
  s += "         ],\n         \"height\":128,\n         \"id\":1,\n";
  s += std::string("         \"name\":") + JsonText(layerName) + ",\n";
  s += "         \"opacity\":1,\n         \"type\":\"tilelayer\",\n         \"visible\":true,\n"
       "         \"width\":128,\n         \"x\":0,\n         \"y\":0\n        }],\n";
  s += " \"nextlayerid\":2,\n \"nextobjectid\":1,\n \"orientation\":\"orthogonal\",\n"
       " \"renderorder\":\"right-down\",\n \"tiledversion\":\"1.8.2\",\n \"tileheight\":16,\n"
       " \"tilesets\":[\n        {\n         \"firstgid\":1,\n";
  s += "         \"source\":" + JsonText(tilesetRef) + "\n        }],\n";
  s += " \"tilewidth\":16,\n \"type\":\"map\",\n \"version\":\"1.8\",\n \"width\":128\n}\n";
  return s;
}

// ---- the tileset -------------------------------------------------------------------------------

static std::string TilesetXml(const std::string& name, const std::string& imageRef) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"" + XmlText(name) +
       "\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"256\" columns=\"16\">\n";
  s += " <image source=\"" + XmlText(imageRef) + "\" width=\"256\" height=\"256\"/>\n";
  s += " <wangsets>\n";
  char buf[160];
  for (int k = 0; k < tiledWangSets; k++) {
    TiledWangPiece pieces[tiledWangPieces];
    TiledWangSet(k, pieces);
    snprintf(buf, sizeof buf, "  <wangset name=\"%s\" type=\"corner\" tile=\"%d\">\n", setNames[k],
             TiledTileOf(pieces[1].tile));
    s += buf;
    snprintf(buf, sizeof buf, "   <wangcolor name=\"%s\" color=\"%s\" tile=\"%d\" probability=\"1\"/>\n",
             areaNames[k], areaColours[k], TiledTileOf(pieces[1].tile));
    s += buf;
    snprintf(buf, sizeof buf, "   <wangcolor name=\"%s\" color=\"%s\" tile=\"%d\" probability=\"1\"/>\n",
             groundNames[k], groundColour, TiledTileOf(pieces[0].tile));
    s += buf;
    for (const TiledWangPiece& p : pieces) {
      snprintf(buf, sizeof buf, "   <wangtile tileid=\"%d\" wangid=\"%s\"/>\n", TiledTileOf(p.tile),
               WangId(p).c_str());
      s += buf;
    }
    s += "  </wangset>\n";
  }
  s += " </wangsets>\n</tileset>\n";
  return s;
}

static std::string TilesetJson(const std::string& name, const std::string& imageRef) {
  std::string s = "{ \"columns\":16,\n \"image\":" + JsonText(imageRef) +
                  ",\n \"imageheight\":256,\n \"imagewidth\":256,\n \"margin\":0,\n \"name\":" +
                  JsonText(name) + ",\n";
  s += " \"spacing\":0,\n \"tilecount\":256,\n \"tiledversion\":\"1.8.2\",\n \"tileheight\":16,\n"
       " \"tilewidth\":16,\n \"type\":\"tileset\",\n \"version\":\"1.8\",\n \"wangsets\":[\n";
  char buf[200];
  for (int k = 0; k < tiledWangSets; k++) {
    TiledWangPiece pieces[tiledWangPieces];
    TiledWangSet(k, pieces);
    s += "        {\n         \"colors\":[\n";
    snprintf(buf, sizeof buf,
             "                {\n                 \"color\":\"%s\",\n                 \"name\":\"%s\",\n"
             "                 \"probability\":1,\n                 \"tile\":%d\n                }, \n",
             areaColours[k], areaNames[k], TiledTileOf(pieces[1].tile));
    s += buf;
    snprintf(buf, sizeof buf,
             "                {\n                 \"color\":\"%s\",\n                 \"name\":\"%s\",\n"
             "                 \"probability\":1,\n                 \"tile\":%d\n                }],\n",
             groundColour, groundNames[k], TiledTileOf(pieces[0].tile));
    s += buf;
    snprintf(buf, sizeof buf, "         \"name\":\"%s\",\n         \"tile\":%d,\n         \"type\":\"corner\",\n",
             setNames[k], TiledTileOf(pieces[1].tile));
    s += buf;
    s += "         \"wangtiles\":[\n";
    for (int i = 0; i < tiledWangPieces; i++) {
      snprintf(buf, sizeof buf, "                {\n                 \"tileid\":%d,\n                 \"wangid\":[%s]\n                }%s\n",
               TiledTileOf(pieces[i].tile), WangId(pieces[i]).c_str(), i < tiledWangPieces - 1 ? ", " : "]");
      s += buf;
    }
    s += k < tiledWangSets - 1 ? "        }, \n" : "        }]\n";
  }
  s += "}\n";
  return s;
}

// ---- files -------------------------------------------------------------------------------------

std::string TiledTilesetFor(const char* mapPath) {
  std::string name = WithoutExtension(BaseName(mapPath));
  return name + (TiledMapKind(mapPath) == tiledXml ? ".tsx" : ".tsj");
}

Report TiledPaths(const char* mapPath, const char* tilesetRef, TiledFiles* out) {
  if (TiledMapKind(mapPath) == tiledNone) return Refused(faultWrite);
  out->tilesetRef = tilesetRef && *tilesetRef ? tilesetRef : TiledTilesetFor(mapPath);
  if (TiledTilesetKind(out->tilesetRef.c_str()) == tiledNone) return Refused(faultTiledTilesetName);
  out->mapPath = mapPath;
  out->tilesetPath = FolderOf(mapPath) + out->tilesetRef;
  out->imageRef = WithoutExtension(BaseName(out->tilesetRef)) + "-sheet.png";
  out->imagePath = FolderOf(out->tilesetPath) + out->imageRef;
  return Done();
}

Report EncodeTiledMap(const char* mapPath, const char* tilesetRef, TiledFiles* out) {
  Report r = TiledPaths(mapPath, tilesetRef, out);
  if (r.result != 1) return r;
  int kind = TiledMapKind(mapPath), tilesetKind = TiledTilesetKind(out->tilesetRef.c_str());
  std::string tilesetName = WithoutExtension(BaseName(out->tilesetRef));
  r = EncodePng16(chrSheetBlock, &out->image, &out->imageSize);
  if (r.result != 1) return r;
  out->map = kind == tiledXml ? MapXml(out->tilesetRef) : MapJson(out->tilesetRef);
  out->tileset = tilesetKind == tiledXml ? TilesetXml(tilesetName, out->imageRef) : TilesetJson(tilesetName, out->imageRef);
  return Done();
}

Report WriteTiledMap(const char* mapPath, const char* tilesetRef) {
  TiledFiles t;
  Report r = EncodeTiledMap(mapPath, tilesetRef, &t);
  if (r.result == 1) {
    const FileContent files[3] = {{t.mapPath.c_str(), t.map.data(), t.map.size()},
                                  {t.tilesetPath.c_str(), t.tileset.data(), t.tileset.size()},
                                  {t.imagePath.c_str(), t.image, t.imageSize}};
    errno = 0;
    if (WriteFilesTogether(files, 3) >= 0) r = Refused(faultWrite, errno);
  }
  free(t.image);
  return r;
}

Report WriteMapAs(const char* path) {
  return TiledMapKind(path) != tiledNone ? WriteTiledMap(path) : WriteMapFile(path);
}
