// Draws the two start-up files from code: tool.tpt (the tool strip: five tool icons and five brush
// patterns in ten 32-pixel cells) and data.bmp (a starting sheet with ground tiles, the edge-tile
// sets in the tile columns the map rules use, and a few animation frames). Both are written as
// 4-bit bitmaps. Given an application id, it also draws the program's icon at every size of the
// hicolor icon theme, named after the id. Usage: make_assets <output folder> [<application id>]
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The sheet's sixteen colours, 4-bit levels.
const uint32_t palette[16] = {
    0xF0F0F0,  // 0 white
    0x000000,  // 1 black
    0x408020,  // 2 dark grass
    0x60B030,  // 3 grass
    0x90D050,  // 4 light grass
    0x2040A0,  // 5 deep water
    0x3070D0,  // 6 water
    0x80C0F0,  // 7 foam
    0x805030,  // 8 dirt
    0xB08050,  // 9 road
    0xE0D090,  // 10 sand
    0x707070,  // 11 rock
    0xB0B0B0,  // 12 light grey
    0xD03030,  // 13 red
    0xF0D030,  // 14 yellow
    0x305020,  // 15 bush
};
enum { cWhite, cBlack, cDarkGrass, cGrass, cLightGrass, cDeep, cWater, cFoam, cDirt, cRoad, cSand,
       cRock, cLightGrey, cRed, cYellow, cBush };

struct Canvas {
  int w, h;
  std::vector<uint8_t> px;  // palette indices, rows from the top
  Canvas(int width, int height, int fill) : w(width), h(height), px((size_t)width * height, (uint8_t)fill) {}
  void Set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = (uint8_t)c;
  }
  int Get(int x, int y) const { return px[(size_t)y * w + x]; }
  void Box(int x0, int y0, int x1, int y1, int c) {  // inclusive
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) Set(x, y, c);
  }
  void Line(int x0, int y0, int x1, int y1, int c) {
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; i++)
      Set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
  }
};

bool WriteBmp4(const std::string& path, const Canvas& c) {
  int stride = ((c.w + 1) / 2 + 3) / 4 * 4;
  std::vector<uint8_t> b(118 + (size_t)stride * c.h, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; i++) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, (uint32_t)b.size(), 4);
  put(10, 118, 4);
  put(14, 40, 4);
  put(18, (uint32_t)c.w, 4);
  put(22, (uint32_t)c.h, 4);
  put(26, 1, 2);
  put(28, 4, 2);
  for (int k = 0; k < 16; k++) put(54 + 4 * k, palette[k], 4);
  for (int r = 0; r < c.h; r++) {
    int y = c.h - 1 - r;
    for (int x = 0; x < c.w; x++)
      b[118 + (size_t)stride * r + x / 2] |= (uint8_t)(c.Get(x, y) << (x % 2 ? 0 : 4));
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

// Makes the folder and the folders above it; true when it exists afterwards.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); at++)
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0755);
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- the tool strip ----------------------------------------------------------------------------

// Whether brush pattern k sets pixel (x, y).
bool BrushSets(int k, int x, int y) {
  switch (k) {
    case 0: return true;
    case 1: return (x + y) % 2 == 0;
    case 2: return (x + y) % 2 == 1;
    case 3: return x % 2 == 1 || y % 2 == 1;
    case 4: return x % 2 == 0 && y % 2 == 0;
  }
  return false;
}

Canvas DrawToolStrip() {
  // 320 x 32; the strip shows the bottom-left 319 x 31, so row 0 is not shown.
  Canvas c(320, 32, cWhite);
  for (int cell = 0; cell < 10; cell++) {
    int x0 = cell * 32, y0 = 1;
    c.Box(x0, y0, x0 + 31, y0, cLightGrey);
    c.Box(x0 + 31, y0, x0 + 31, y0 + 30, cLightGrey);
  }
  // Pen: a pencil lying from bottom-left to top-right.
  for (int i = 0; i < 16; i++) c.Box(6 + i, 24 - i, 8 + i, 26 - i, i < 3 ? cBlack : (i < 5 ? cSand : cYellow));
  c.Box(22, 8, 24, 10, cRed);
  // Line.
  c.Line(32 + 5, 27, 32 + 26, 6, cBlack);
  c.Line(32 + 6, 27, 32 + 27, 6, cBlack);
  // Filled box.
  c.Box(64 + 6, 8, 64 + 25, 25, cBlack);
  // Box outline.
  c.Box(96 + 6, 8, 96 + 25, 9, cBlack);
  c.Box(96 + 6, 24, 96 + 25, 25, cBlack);
  c.Box(96 + 6, 8, 96 + 7, 25, cBlack);
  c.Box(96 + 24, 8, 96 + 25, 25, cBlack);
  // Fill: a tilted bucket pouring a drop.
  for (int y = 0; y < 12; y++) c.Box(128 + 8 + y / 3, 10 + y, 128 + 20 - y / 3, 10 + y, cRock);
  c.Box(128 + 7, 9, 128 + 21, 9, cBlack);
  c.Box(128 + 22, 12, 128 + 25, 20, cWater);
  c.Box(128 + 23, 21, 128 + 24, 26, cWater);
  // Brush patterns 0..4: each as a 16 x 16 sample, two screen pixels per pattern pixel.
  for (int k = 0; k < 5; k++) {
    int x0 = (5 + k) * 32 + 8, y0 = 8;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        c.Box(x0 + 2 * x, y0 + 2 * y, x0 + 2 * x + 1, y0 + 2 * y + 1, BrushSets(k, x, y) ? cBlack : cWhite);
    c.Box(x0 - 1, y0 - 1, x0 + 16, y0 - 1, cRock);
    c.Box(x0 - 1, y0 + 16, x0 + 16, y0 + 16, cRock);
    c.Box(x0 - 1, y0 - 1, x0 - 1, y0 + 16, cRock);
    c.Box(x0 + 16, y0 - 1, x0 + 16, y0 + 16, cRock);
  }
  return c;
}

// ---- the starting sheet ------------------------------------------------------------------------

// Tile t's top-left pixel: tiles run down the columns.
int TileX(int t) { return (t / 16) * 16; }
int TileY(int t) { return (t % 16) * 16; }

// Ground: a base colour with a scatter of two others.
void Ground(Canvas& c, int t, int base, int a, int b) {
  int x0 = TileX(t), y0 = TileY(t);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      unsigned hsh = (unsigned)(x * 73856093u ^ y * 19349663u ^ t * 83492791u);
      c.Set(x0 + x, y0 + y, hsh % 11 == 0 ? a : (hsh % 13 == 0 ? b : base));
    }
}

// The nine pieces of one edge-tile set in tile rows 1..9 of a tile column: centre, the four
// corners (top-left, top-right, bottom-left, bottom-right), then the top, bottom, left and right
// borders. Each piece is the area's fill with the ground showing beyond the sides it borders.
void EdgeSet(Canvas& c, int firstTile, int area, int rim, int groundBase, int groundA, int groundB) {
  // Sides each role borders: top, bottom, left, right.
  static const bool sides[9][4] = {
      {0, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1},
      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
  };
  for (int role = 0; role < 9; role++) {
    int t = firstTile + role, x0 = TileX(t), y0 = TileY(t);
    Ground(c, t, groundBase, groundA, groundB);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        // Distance into the area from each bordered side; a wavy edge 4 to 5 pixels in.
        int edge = 4 + ((x + y) % 5 == 0);
        bool outside = (sides[role][0] && y < edge) || (sides[role][1] && y > 15 - edge) ||
                       (sides[role][2] && x < edge) || (sides[role][3] && x > 15 - edge);
        bool onRim = !outside && ((sides[role][0] && y == edge) || (sides[role][1] && y == 15 - edge) ||
                                  (sides[role][2] && x == edge) || (sides[role][3] && x == 15 - edge));
        if (outside) continue;
        unsigned hsh = (unsigned)(x * 2654435761u ^ y * 40503u ^ t);
        c.Set(x0 + x, y0 + y, onRim ? rim : (hsh % 9 == 0 ? rim : area));
      }
  }
}

// A small walker: four frames of legs and arms swinging, one per tile, along tile row 0.
void Walker(Canvas& c, int firstTile, int frames) {
  for (int f = 0; f < frames; f++) {
    int t = firstTile + 16 * f, x0 = TileX(t), y0 = TileY(t);
    Ground(c, t, cLightGrass, cGrass, cLightGrass);
    int swing = (f == 1) ? 2 : (f == 3 ? -2 : 0);
    c.Box(x0 + 5, y0 + 1, x0 + 10, y0 + 5, cSand);   // head
    c.Box(x0 + 5, y0 + 1, x0 + 10, y0 + 1, cDirt);   // hair
    c.Set(x0 + 6, y0 + 3, cBlack);
    c.Set(x0 + 9, y0 + 3, cBlack);
    c.Box(x0 + 4, y0 + 6, x0 + 11, y0 + 10, cRed);   // body
    c.Box(x0 + 3 - (swing > 0), y0 + 6 + (swing < 0), x0 + 3, y0 + 9, cSand);  // arms
    c.Box(x0 + 12, y0 + 6 + (swing > 0), x0 + 12 + (swing < 0), y0 + 9, cSand);
    c.Box(x0 + 5 + swing / 2, y0 + 11, x0 + 6 + swing / 2, y0 + 15, cDeep);  // legs
    c.Box(x0 + 9 - swing / 2, y0 + 11, x0 + 10 - swing / 2, y0 + 15, cDeep);
  }
}

// A coin turning: its width shrinks and grows over four frames, down tile column x 176.
void Coin(Canvas& c, int firstTile, int frames) {
  static const int halfWidth[4] = {6, 4, 1, 4};
  for (int f = 0; f < frames; f++) {
    int t = firstTile + f, x0 = TileX(t), y0 = TileY(t);
    c.Box(x0, y0, x0 + 15, y0 + 15, cDeep);
    int hw = halfWidth[f % 4];
    for (int y = 2; y <= 13; y++) {
      double dy = (y - 7.5) / 6.0;
      int span = (int)std::lround(hw * std::sqrt(std::max(0.0, 1 - dy * dy)));
      c.Box(x0 + 8 - span - (hw > 1), y0 + y, x0 + 7 + span + (hw > 1), y0 + y, cYellow);
    }
    if (hw > 2) c.Box(x0 + 7, y0 + 5, x0 + 8, y0 + 10, cDirt);
  }
}

// Scenery for the rest of the sheet: a tree, a house, a rock, flowers and a water ripple.
void Scenery(Canvas& c) {
  int x0 = TileX(112), y0 = TileY(112);  // tree, tile 112
  Ground(c, 112, cGrass, cDarkGrass, cLightGrass);
  for (int y = 1; y < 11; y++)
    for (int x = 1; x < 15; x++)
      if ((x - 7.5) * (x - 7.5) + (y - 5.5) * (y - 5.5) < 36) c.Set(x0 + x, y0 + y, (x + y) % 4 ? cBush : cDarkGrass);
  c.Box(x0 + 6, y0 + 11, x0 + 9, y0 + 15, cDirt);
  x0 = TileX(113), y0 = TileY(113);  // house, tile 113
  Ground(c, 113, cGrass, cDarkGrass, cLightGrass);
  for (int y = 1; y < 7; y++) c.Box(x0 + 7 - y, y0 + y, x0 + 8 + y, y0 + y, cRed);
  c.Box(x0 + 2, y0 + 7, x0 + 13, y0 + 15, cSand);
  c.Box(x0 + 6, y0 + 10, x0 + 9, y0 + 15, cDirt);
  c.Box(x0 + 3, y0 + 9, x0 + 4, y0 + 10, cFoam);
  c.Box(x0 + 11, y0 + 9, x0 + 12, y0 + 10, cFoam);
  x0 = TileX(114), y0 = TileY(114);  // rock, tile 114
  Ground(c, 114, cSand, cDirt, cSand);
  for (int y = 4; y < 14; y++)
    for (int x = 2; x < 14; x++)
      if ((x - 8) * (x - 8) + (y - 9) * (y - 9) * 2 < 40) c.Set(x0 + x, y0 + y, x + y < 13 ? cLightGrey : cRock);
  x0 = TileX(115), y0 = TileY(115);  // flowers, tile 115
  Ground(c, 115, cGrass, cLightGrass, cGrass);
  for (int k = 0; k < 5; k++) {
    int fx = x0 + 2 + (k * 5) % 12, fy = y0 + 2 + (k * 7) % 12;
    c.Set(fx, fy, cYellow);
    c.Set(fx - 1, fy, k % 2 ? cRed : cWhite);
    c.Set(fx + 1, fy, k % 2 ? cRed : cWhite);
    c.Set(fx, fy - 1, k % 2 ? cRed : cWhite);
    c.Set(fx, fy + 1, k % 2 ? cRed : cWhite);
  }
  for (int f = 0; f < 3; f++) {  // water ripple, tiles 116..118
    int t = 116 + f;
    x0 = TileX(t), y0 = TileY(t);
    c.Box(x0, y0, x0 + 15, y0 + 15, cWater);
    for (int x = 0; x < 16; x++) {
      c.Set(x0 + x, y0 + 3 + (x + 2 * f) % 4 / 2 + 0, cFoam);
      c.Set(x0 + x, y0 + 11 + (x + 2 * f + 1) % 4 / 2, cFoam);
    }
  }
}

Canvas DrawSheet() {
  Canvas c(256, 256, cWhite);
  // Grounds: tile 0 grass for the sets of bases 0, 16 and 32; tile 64 sand for bases 48 and 64.
  Ground(c, 0, cGrass, cDarkGrass, cLightGrass);
  Ground(c, 64, cSand, cDirt, cLightGrey);
  // The erased set in the first column (tiles 1..9): grass bordering bare dirt.
  EdgeSet(c, 1, cGrass, cDarkGrass, cDirt, cRoad, cDirt);
  // The grown sets: water, road and flower meadow on grass; rock and bushes on sand.
  EdgeSet(c, 17, cWater, cFoam, cGrass, cDarkGrass, cLightGrass);
  EdgeSet(c, 33, cRoad, cDirt, cGrass, cDarkGrass, cLightGrass);
  EdgeSet(c, 49, cLightGrass, cYellow, cGrass, cDarkGrass, cLightGrass);
  EdgeSet(c, 65, cRock, cLightGrey, cSand, cDirt, cSand);
  EdgeSet(c, 81, cBush, cDarkGrass, cSand, cDirt, cSand);
  // Animation frames: a walker in tile row 0 from x 128, a coin down the column at x 192.
  Walker(c, 128, 4);
  Coin(c, 192, 4);
  Scenery(c);
  return c;
}

// ---- the program's icon ------------------------------------------------------------------------

// The icon is one 16 x 16 picture in the sheet's colours, with cClear for the see-through pixels;
// every size is the same picture with each pixel made a square of 1 to 16 pixels, and the
// scalable icon draws the same pixels as squares.
const int cClear = 16;
const int iconSide = 16;
const int iconScales[] = {1, 2, 3, 4, 8, 16};  // 16, 32, 48, 64, 128 and 256 pixels

// A framed piece of map (grass around a pond with its foam edge) and a pencil drawing on it.
Canvas DrawIcon() {
  static const char* const map[iconSide] = {
      "................",
      "................",
      "................",
      ".KKKKKKKKKKK....",
      "KGFFFFGGGgGGK...",
      "KFFWWFFGGGGGK...",
      "KFWDDWFGGGGGK...",
      "KFWDDWFGgGGGK...",
      "KFFWWFFGGGGGK...",
      "KGFFFFGGGGGGK...",
      "KGGGGGGGGGgGK...",
      "KGGGGGGGGGGGK...",
      "KGgGGGGGGGGGK...",
      "KGGGGGGgGGGGK...",
      "KGGGGGGGGGGGK...",
      ".KKKKKKKKKKK....",
  };
  Canvas c(iconSide, iconSide, cClear);
  for (int y = 0; y < iconSide; y++)
    for (int x = 0; x < iconSide; x++) {
      int colour = cClear;
      switch (map[y][x]) {
        case 'K': colour = cBlack; break;
        case 'G': colour = cGrass; break;
        case 'g': colour = cDarkGrass; break;
        case 'F': colour = cFoam; break;
        case 'W': colour = cWater; break;
        case 'D': colour = cDeep; break;
      }
      c.Set(x, y, colour);
    }
  // The pencil lies along the diagonal x + y = 15, three pixels across (x + y = 14, 15, 16), from
  // its lead at the bottom left to its eraser at the top right; t = x - y runs along it.
  Canvas pencil(iconSide, iconSide, cClear);
  for (int y = 0; y < iconSide; y++)
    for (int x = 0; x < iconSide; x++) {
      int across = x + y - 15, t = x - y;
      if (across < -1 || across > 1 || t < -9 || t > 13) continue;
      if (across != 0 && t < -6) continue;  // the sharpened end narrows to the lead
      int colour = t < -7 ? cBlack : t < -3 ? cSand : t < 9 ? (across > 0 ? cRoad : cYellow) : t < 11 ? cLightGrey : cRed;
      pencil.Set(x, y, colour);
    }
  // A black outline around it: every pixel beside the pencil that is not part of it; the lead,
  // black itself, is left without one so that the point stays one pixel.
  for (int y = 0; y < iconSide; y++)
    for (int x = 0; x < iconSide; x++) {
      if (pencil.Get(x, y) != cClear) {
        c.Set(x, y, pencil.Get(x, y));
        continue;
      }
      static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; k++) {
        int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= iconSide || ny >= iconSide) continue;
        int p = pencil.Get(nx, ny);
        if (p != cClear && p != cBlack) c.Set(x, y, cBlack);
      }
    }
  return c;
}

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBE(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 3; i >= 0; i--) b.push_back((uint8_t)(v >> (8 * i)));
}

void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBE(png, (uint32_t)data.size());
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBE(png, Crc32(&png[start], png.size() - start));
}

// An 8-bit indexed PNG of the icon at scale s: PNG index 0 is see-through, 1..16 the sheet's
// colours. The image data goes into stored (uncompressed) deflate blocks, which every PNG reader
// takes, so the tool needs no compression library.
bool WriteIconPng(const std::string& path, const Canvas& icon, int s) {
  int side = icon.w * s;
  std::vector<uint8_t> raw;  // filter byte 0, then one index per pixel, for every row
  for (int y = 0; y < side; y++) {
    raw.push_back(0);
    for (int x = 0; x < side; x++) {
      int c = icon.Get(x / s, y / s);
      raw.push_back((uint8_t)(c == cClear ? 0 : c + 1));
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    size_t n = std::min(raw.size() - at, (size_t)65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back((uint8_t)n);
    z.push_back((uint8_t)(n >> 8));
    z.push_back((uint8_t)~n);
    z.push_back((uint8_t)(~n >> 8));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
  }
  uint32_t a = 1, b = 0;  // Adler-32 of the raw data
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBE(z, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBE(ihdr, (uint32_t)side);
  PutBE(ihdr, (uint32_t)side);
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed colour, deflate, no filter change, no interlace
  PngChunk(png, "IHDR", ihdr);
  std::vector<uint8_t> plte = {0, 0, 0};
  for (int k = 0; k < 16; k++) plte.insert(plte.end(), {(uint8_t)(palette[k] >> 16), (uint8_t)(palette[k] >> 8), (uint8_t)palette[k]});
  PngChunk(png, "PLTE", plte);
  PngChunk(png, "tRNS", {0});  // index 0 fully see-through, the others opaque
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", {});

  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
  return fclose(f) == 0 && ok;
}

// The scalable icon: one square per run of equal pixels in a row, on a 16-unit grid, with crisp
// edges so that it scales as the pixel art it is.
bool WriteIconSvg(const std::string& path, const Canvas& icon) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return false;
  fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 %d %d\" "
             "shape-rendering=\"crispEdges\">\n", icon.w, icon.h);
  for (int y = 0; y < icon.h; y++)
    for (int x = 0; x < icon.w;) {
      int c = icon.Get(x, y), run = 1;
      while (x + run < icon.w && icon.Get(x + run, y) == c) run++;
      if (c != cClear)
        fprintf(f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06X\"/>\n", x, y, run, palette[c]);
      x += run;
    }
  fprintf(f, "</svg>\n");
  return fclose(f) == 0;
}

// The icon in the layout of the hicolor theme under dir/icons/hicolor, named after the
// application id.
bool WriteIcons(const std::string& dir, const std::string& id) {
  Canvas icon = DrawIcon();
  std::string root = dir + "/icons/hicolor/";
  bool ok = true;
  for (int s : iconScales) {
    std::string size = std::to_string(iconSide * s) + "x" + std::to_string(iconSide * s);
    std::string folder = root + size + "/apps";
    ok = ok && MakeFolders(folder) && WriteIconPng(folder + "/" + id + ".png", icon, s);
  }
  return ok && MakeFolders(root + "scalable/apps") && WriteIconSvg(root + "scalable/apps/" + id + ".svg", icon);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  bool ok = WriteBmp4(dir + "/tool.tpt", DrawToolStrip()) && WriteBmp4(dir + "/data.bmp", DrawSheet());
  if (ok && argc > 2) ok = WriteIcons(dir, argv[2]);
  if (!ok) {
    fprintf(stderr, "make_assets: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
