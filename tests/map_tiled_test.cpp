// Tiled maps: a map holding every kind of cell (ground, the edge pieces of every set, tiles of
// both halves of the sheet) written as .tmj and .tmx, rendered by Tiled's own tmxrasterizer and
// compared with the map drawn from the sheet pixel for pixel; read back, written again to the same
// bytes; saved by Tiled in the other format and read back to the same cells; the terrain sets'
// corners against the pieces the placement rules put down; every layer-data form Tiled writes;
// and every refusal with its message, the window's map as it was.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "app/app.h"
#include "map/map.h"
#include "map/tiled.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

// Holds two kinds of data: raw file contents, and copies of the map in its own storage order,
// where cell (x, y) lies at x * 128 + y.
typedef std::vector<uint8_t> Bytes;
using json = nlohmann::json;

// A 4-bit sheet whose every tile differs from every other and from its own mirror images.
uint32_t SheetIndex(int x, int y) { return (uint32_t)(x / 16 + 3 * (y / 16) + (x % 16) * (y % 16 + 1) / 7) % 16; }
std::vector<uint32_t> SheetTable() {
  // Each channel is k times an odd factor modulo 16, moved to the high nibble, so the sixteen
  // colours all differ and their low nibbles are zero. Colour 6 gives red 18 mod 16 = 2, green 30
  // mod 16 = 14 and blue 42 mod 16 = 10, hence 0x20E0A0.
  std::vector<uint32_t> t;
  for (uint32_t k = 0; k < 16; k++) t.push_back(((k * 0x30) & 0xF0) << 16 | ((k * 0x50) & 0xF0) << 8 | ((k * 0x70) & 0xF0));
  return t;
}
// Goes through a real BMP file and the editor's own loader, so the sheet block holds what a user's
// load would give. It returns void because ASSERT_EQ leaves the function with a plain return.
void LoadTestSheet() {
  std::string path = TempDir() + "/sheet.bmp";
  WriteBytes(path, MakeBmp(4, 256, 256, SheetIndex, SheetTable()));
  ASSERT_EQ(Shown(LoadSheetFile(path.c_str())), 1);
}

// The centre piece of a set is its base + 17 and its eight border and corner pieces are base + 18
// to base + 25. Bases 48 and 64 stand on ground tile 64, the others on tile 0. The erasing set has
// no entry here and is handled as k == 5 wherever the sets are walked.
const int growBases[5] = {0, 16, 32, 48, 64};

// Where the shapes of set k lie: a 7 x 7 square from (sx, sy).
int ShapeX(int k) { return 4 + 9 * k; }
// Row 8 keeps the shapes clear of rows 0 and 1, which hold the run of all tiles. With ShapeX
// stepping by 9, the 7-wide squares are two columns apart, so placing in one cannot change its
// neighbour; the last covers columns 49 to 55.
const int shapeY = 8;

// A plus of five cells in the square's middle: its arms and the cells between them take every
// border and corner piece of the set.
const int plus[5][2] = {{3, 2}, {2, 3}, {3, 3}, {4, 3}, {3, 4}};

// Every kind of cell: rows 0 and 1 every tile of the sheet (the first half, then the second),
// then for each grown set a plus of its centre placed with edge tiles on its ground, and for the
// erasing set a plus erased from a square of its centre piece.
void FillEveryKind() {
  // Clears the map first, so the result doesn't depend on what an earlier test or loop round left
  // in it.
  memset(map_data, 0, sizeof map_data);
  for (int x = 0; x < 128; x++) {
    MapCell(x, 0) = (uint8_t)x;
    MapCell(x, 1) = (uint8_t)(128 + x);
  }
  // Edge pieces grow only with a non-zero brush; with brush 0 PlaceTile would write just the five
  // cells of each plus.
  brush = 1;
  for (int k = 0; k < 6; k++) {
    // The sixth round fills its square with 1, the piece to be erased, and then places tile 0. The
    // grown sets start from their ground tile instead.
    int ground = k == 5 ? 1 : growBases[k] >= 48 ? 64 : 0;
    // The whole square must be filled before the first placement, because PlaceTile picks each
    // border piece from what the neighbouring cells hold at that moment.
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < 7; x++) MapCell(ShapeX(k) + x, shapeY + y) = (uint8_t)ground;
    curTile = k == 5 ? 0 : growBases[k] + 17;
    // Order matters, since later placements turn borders into corners. In set 0, placing (3, 2)
    // makes its left neighbour (2, 2) piece 24; placing (2, 3) then meets that 24 as its upper
    // neighbour and turns it into corner 18.
    for (const auto& p : plus) PlaceTile(ShapeX(k) + p[0], shapeY + p[1]);
  }
  // Puts brush and tile back to 0, so that a test gets the cells of this function without its
  // drawing settings.
  brush = 0;
  curTile = 0;
  // The last cell gets the highest tile and the one before it the first tile of the sheet's second
  // half, so a file cut short or a tile number read as signed shows at the very end of the map.
  MapCell(127, 127) = 255;
  MapCell(126, 127) = 128;
}

// The copy is column by column, unlike the row-by-row layer data of the Tiled files; index it with
// x * 128 + y.
Bytes MapBytes() { return Bytes(map_data, map_data + sizeof map_data); }

// Runs a command line; its exit status, -1 when it did not exit.
int RunCommand(const std::string& command) {
  // The output is discarded, so a failing command shows only through its status. A command ended
  // by a signal gives -1, which cannot be mistaken for the 0 the tests expect.
  int status = system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tiled's programs, offscreen, with a runtime folder of their own.
std::string TiledCommand(const std::string& dir, const std::string& rest) {
  // The runtime folder and HOME both lie in the test's own folder, which keeps the programs' files
  // out of the user's home. With -p a second call for the same folder succeeds, and mode 700 is
  // what Qt expects of a runtime folder. The offscreen platform lets the programs run without a
  // display.
  std::string xdg = dir + "/xdg";
  RunCommand("mkdir -m700 -p '" + xdg + "'");
  return "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + xdg + "' HOME='" + dir + "' " + rest;
}

// A PNG as 0x00RRGGBB pixels with their alpha above (libpng's simplified reading).
std::vector<uint32_t> ReadPicture(const std::string& path, int* w, int* h) {
  png_image image;
  // libpng's simplified interface requires the structure to be zeroed and its version set before
  // the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // On failure the result is empty and *w and *h stay untouched, so callers set them to 0
  // beforehand and check them.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // BGRA byte order makes each pixel, read as a little-endian 32-bit number, 0xAARRGGBB, the same
  // layout MapFromSheet builds.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(image.width * image.height);
  // A row stride of 0 asks for rows packed without gaps, from the top, which is why width * height
  // elements are enough.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *w = (int)image.width;
  *h = (int)image.height;
  return pixels;
}

// A colour of the sheet as the editor's PNG holds it: each 4-bit level as level x 17.
uint32_t AsPngLevels(uint32_t c) {
  // Multiplying a 4-bit level by 17 repeats its nibble, so 0 stays 0 and 15 becomes 255. The
  // colour 0x305070 becomes 0x335577.
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= ((c >> (shift + 4)) & 0xF) * 17u << shift;
  return out;
}

// The map drawn from the sheet as its image holds it: every cell's tile, opaque.
std::vector<uint32_t> MapFromSheet() {
  // 128 cells of 16 pixels make 2048 pixels each way.
  std::vector<uint32_t> want(2048 * 2048);
  for (int y = 0; y < 2048; y++)
    for (int x = 0; x < 2048; x++) {
      // The cell is found by dividing by 16 and the pixel within its tile by the remainder: pixel
      // (35, 20) is pixel (3, 4) of the tile in cell (2, 1).
      int t = MapCell(x / 16, y / 16);
      want[y * 2048 + x] = 0xFF000000u | AsPngLevels(SheetPixel(TileOriginX(t) + x % 16, TileOriginY(t) + y % 16));
    }
  return want;
}

// Built from both ends of the byte vector, so zero bytes in a file do not cut the text short.
std::string Text(const std::string& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// The paths of the three files one write produces: the map, the tileset it refers to and the
// tileset's picture.
struct Written {
  std::string map, tileset, image;
};
// The writer is given the map's path alone and derives the others from it: level.tmx brings
// level.tsx, level.tmj brings level.tsj, and both bring level-sheet.png. EXPECT_EQ is used because
// ASSERT_EQ cannot stand in a function that returns a value.
Written WriteBoth(const std::string& dir, const char* ext) {
  std::string map = dir + "/level." + ext;
  EXPECT_EQ(Shown(WriteTiledMap(map.c_str())), 1);
  return {map, dir + (strcmp(ext, "tmx") == 0 ? "/level.tsx" : "/level.tsj"), dir + "/level-sheet.png"};
}

const char* const kinds[2] = {"tmj", "tmx"};

}  // namespace

// Compares two independent drawings of one map: Tiled's rendering of the written files and
// MapFromSheet's picture made straight from the cells. An error in tile numbering, in the image or
// in the cell order shows as differing pixels.
TEST(TiledMap, TmxrasterizerDrawsTheMapAsTheSheetDrawsIt) {
  ResetEditorState();
  LoadTestSheet();
  FillEveryKind();
  std::vector<uint32_t> want = MapFromSheet();
  for (const char* ext : kinds) {
    SCOPED_TRACE(ext);
    std::string dir = TempDir();
    Written w = WriteBoth(dir, ext);
    ASSERT_EQ(RunCommand(TiledCommand(dir, "tmxrasterizer '" + w.map + "' '" + dir + "/shot.png'")), 0)
        << "tmxrasterizer (Debian's tiled) is needed";
    int width = 0, height = 0;
    std::vector<uint32_t> got = ReadPicture(dir + "/shot.png", &width, &height);
    // The size must be settled before the pixels are compared: an unreadable picture comes back
    // empty, and the loop over got would then find no difference at all.
    ASSERT_EQ(width, 2048);
    ASSERT_EQ(height, 2048);
    int differ = 0, first = -1;
    // Counts the differences and keeps the index of the first, since differ++ is 0 just once. The
    // message turns that index back into x and y.
    for (size_t i = 0; i < got.size(); i++)
      if (got[i] != want[i] && differ++ == 0) first = (int)i;
    EXPECT_EQ(differ, 0) << "first at (" << first % 2048 << ", " << first / 2048 << ")";
  }
}

// The sheet counts its tiles down the columns and Tiled counts along the rows, so tile t has
// global id (t % 16) * 16 + t / 16 + 1. Tile 15 gives 15 * 16 + 0 + 1 = 241 and tile 128 gives 0 +
// 8 + 1 = 9.
TEST(TiledMap, NumbersTilesRowByRowAcrossTheImage) {
  ResetEditorState();
  LoadTestSheet();
  memset(map_data, 0, sizeof map_data);
  // Sheet tile 1 is the second down the first column: Tiled's 16, global id 17.
  const int cases[][2] = {{0, 1}, {1, 17}, {16, 2}, {17, 18}, {15, 241}, {240, 16}, {255, 256}, {128, 9}};
  for (int i = 0; i < 8; i++) MapCell(i, 5) = (uint8_t)cases[i][0];
  std::string dir = TempDir();
  Written w = WriteBoth(dir, "tmj");
  json doc = json::parse(Text(w.map));
  // Layer data runs row by row, so cell (i, 5) is element 5 * 128 + i.
  const json& data = doc["layers"][0]["data"];
  ASSERT_EQ(data.size(), 16384u);
  for (int i = 0; i < 8; i++) EXPECT_EQ(data[5 * 128 + i].get<int>(), cases[i][1]) << "tile " << cases[i][0];
  EXPECT_EQ(doc["tilesets"][0]["firstgid"], 1);
  // The references are bare file names, which Tiled resolves against the folder of the file that
  // holds them; the three files can be moved together.
  EXPECT_EQ(doc["tilesets"][0]["source"], "level.tsj");
  json ts = json::parse(Text(w.tileset));
  EXPECT_EQ(ts["image"], "level-sheet.png");
  EXPECT_EQ(ts["columns"], 16);
  EXPECT_EQ(ts["tilecount"], 256);
  EXPECT_EQ(ts["margin"], 0);
  EXPECT_EQ(ts["spacing"], 0);
  // The image is the PNG the sheet's SAVE writes.
  std::string png = dir + "/saved.png";
  ASSERT_EQ(Shown(SaveSheetFile(png.c_str(), chrSheetBlock)), 1);
  EXPECT_TRUE(ReadBytes(w.image) == ReadBytes(png));
}

TEST(TiledMap, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  ResetEditorState();
  LoadTestSheet();
  FillEveryKind();
  Bytes cells = MapBytes();
  for (const char* ext : kinds) {
    SCOPED_TRACE(ext);
    // The two folders differ but the file names are the same, so the names written inside the
    // files match and the bytes can be compared.
    std::string a = TempDir(), b = TempDir();
    Written first = WriteBoth(a, ext);
    // Overwrites the map with a value unlike the saved cells, so a read that reports success
    // without storing anything is caught.
    memset(map_data, 0x77, sizeof map_data);
    ASSERT_EQ(Shown(ReadTiledMap(first.map.c_str())), 1);
    EXPECT_TRUE(MapBytes() == cells);
    // This write starts from the cells just read back, so anything the reader lost or changed
    // would appear in these files.
    Written second = WriteBoth(b, ext);
    EXPECT_TRUE(ReadBytes(first.map) == ReadBytes(second.map));
    EXPECT_TRUE(ReadBytes(first.tileset) == ReadBytes(second.tileset));
    EXPECT_TRUE(ReadBytes(first.image) == ReadBytes(second.image));
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST(TiledMap, SavedByTiledInTheOtherFormatReadsBackToTheSameCells) {
  ResetEditorState();
  LoadTestSheet();
  FillEveryKind();
  Bytes cells = MapBytes();
  // Indexed like kinds: the .tmj map is exported to .tmx, and the .tmx map to Tiled's json format
  // under the extension .tmj.
  const char* to[2][2] = {{"tmx", "tmx"}, {"json", "tmj"}};  // Tiled's format name, our extension
  for (int k = 0; k < 2; k++) {
    SCOPED_TRACE(kinds[k]);
    std::string dir = TempDir();
    Written w = WriteBoth(dir, kinds[k]);
    std::string out = dir + "/tiled." + to[k][1];
    // Here Tiled must load the written map with its tileset and write the layer in its own way, so
    // the read below meets a file that the editor's writer did not make.
    ASSERT_EQ(RunCommand(TiledCommand(dir, std::string("tiled --export-map ") + to[k][0] + " '" + w.map + "' '" + out + "'")), 0);
    memset(map_data, 0x77, sizeof map_data);
    ASSERT_EQ(Shown(ReadTiledMap(out.c_str())), 1);
    EXPECT_TRUE(MapBytes() == cells);
  }
}

// The corners of every piece as the written tileset gives them, by tile, for each set by name.
typedef std::map<int, std::vector<int>> Corners;  // tile -> top-left, top-right, bottom-right, bottom-left
// Returns the sets by name, with Tiled's tile ids turned into sheet tiles, and puts each set's two
// colour names into colours as "first/second". Colour numbers in a wangid count from 1, so 1 means
// colors[0].
std::map<std::string, Corners> WangOfJson(const std::string& text, std::map<std::string, std::string>* colours) {
  std::map<std::string, Corners> sets;
  json ts = json::parse(text);
  for (const json& s : ts["wangsets"]) {
    EXPECT_EQ(s["type"], "corner");
    (*colours)[s["name"]] = s["colors"][0]["name"].get<std::string>() + "/" + s["colors"][1]["name"].get<std::string>();
    // The reference stays valid while further sets are added, because a std::map does not move its
    // elements.
    Corners& c = sets[s["name"]];
    for (const json& t : s["wangtiles"]) {
      int id = t["tileid"];
      const json& w = t["wangid"];
      // A wangid lists eight places clockwise from the top edge, so the corners are the odd
      // entries: 1 top-right, 3 bottom-right, 5 bottom-left and 7 top-left. They are stored
      // starting from the top-left, the order Corners uses.
      c[TiledTileOf(id)] = {w[7].get<int>(), w[1].get<int>(), w[3].get<int>(), w[5].get<int>()};
      // The even entries are edges, which a set of type corner leaves at 0.
      for (int e = 0; e < 8; e += 2) EXPECT_EQ(w[e], 0);
    }
  }
  return sets;
}
// Gives the same result as WangOfJson from the .tsx form, so that the two can be compared
// directly.
std::map<std::string, Corners> WangOfXml(const std::string& text, std::map<std::string, std::string>* colours) {
  std::map<std::string, Corners> sets;
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str()));
  for (pugi::xml_node s : doc.child("tileset").child("wangsets").children("wangset")) {
    EXPECT_STREQ(s.attribute("type").value(), "corner");
    pugi::xml_node c0 = s.child("wangcolor"), c1 = c0.next_sibling("wangcolor");
    (*colours)[s.attribute("name").value()] = std::string(c0.attribute("name").value()) + "/" + c1.attribute("name").value();
    Corners& c = sets[s.attribute("name").value()];
    for (pugi::xml_node t : s.children("wangtile")) {
      int v[8];
      // In XML the wangid is one string of comma-separated numbers; a count of 8 confirms that all
      // of v was filled before it is used.
      EXPECT_EQ(sscanf(t.attribute("wangid").value(), "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                       &v[6], &v[7]), 8);
      c[TiledTileOf(t.attribute("tileid").as_int())] = {v[7], v[1], v[3], v[5]};
    }
  }
  return sets;
}

// Checks the corner colours in the tileset against the shapes PlaceTile really draws: for each
// edge piece on the map, the expected corners are worked out from the cells around it. A change to
// the placement rules or to the terrain sets alone makes the two disagree.
TEST(TiledMap, TerrainSetsGiveEachEdgePieceTheCornersItsPlacementGivesIt) {
  ResetEditorState();
  LoadTestSheet();
  FillEveryKind();
  std::string dir = TempDir();
  // Both forms share one folder: their maps and tilesets have different extensions, and the
  // picture has one name for both.
  Written j = WriteBoth(dir, "tmj"), x = WriteBoth(dir, "tmx");
  std::map<std::string, std::string> coloursJ, coloursX;
  std::map<std::string, Corners> fromJson = WangOfJson(Text(j.tileset), &coloursJ);
  std::map<std::string, Corners> fromXml = WangOfXml(Text(x.tileset), &coloursX);
  EXPECT_EQ(fromJson, fromXml);
  EXPECT_EQ(coloursJ, coloursX);
  const char* names[6] = {"縁 0", "縁 1", "縁 2", "縁 3", "縁 4", "縁 消去"};
  const char* colourNames[6] = {"縁 0/地面", "縁 1/地面", "縁 2/地面", "縁 3/地面", "縁 4/地面", "縁/消去"};
  ASSERT_EQ(fromJson.size(), 6u);
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE(names[k]);
    ASSERT_EQ(fromJson.count(names[k]), 1u);
    EXPECT_EQ(coloursJ[names[k]], colourNames[k]);
    const Corners& set = fromJson[names[k]];
    bool erasing = k == 5;
    // For the erasing set, ground means the erased cells, tile 0, while the square around them is
    // the area. FillEveryKind uses the word the other way round for that set, where its ground is
    // the 1 it erases from.
    int centre = erasing ? 1 : growBases[k] + 17;
    int ground = erasing ? 0 : growBases[k] >= 48 ? 64 : 0;
    // Ten pieces: the centre, the ground and the eight borders and corners.
    ASSERT_EQ(set.size(), 10u);
    // Colour 1 is the area, 2 the ground (the erased cells).
    EXPECT_EQ(set.at(centre), std::vector<int>({1, 1, 1, 1}));
    EXPECT_EQ(set.at(ground), std::vector<int>({2, 2, 2, 2}));
    // An area cell: one holding the centre piece; in the erasing set, any cell not erased.
    auto area = [&](int cx, int cy) {
      // Erasing turns the cells around the hole into pieces 2 to 9, which still belong to the
      // area, so any value but 0 counts there.
      int v = MapCell(cx, cy);
      return erasing ? v != 0 : v == centre;
    };
    int seen = 0;
    // The inner 5 x 5 cells hold the plus and all cells its placement touches. Leaving out the
    // outer ring also keeps the neighbours looked up below inside the same square.
    for (int cy = shapeY + 1; cy < shapeY + 6; cy++)
      for (int cx = ShapeX(k) + 1; cx < ShapeX(k) + 6; cx++) {
        int v = MapCell(cx, cy);
        // The centre and ground pieces were checked above; here only borders and corners remain.
        if (v == centre || v == ground || !set.count(v)) continue;
        // A corner is the area's when a cell around it other than this one is an area cell
        // (erasing: the ground's when one of them is erased).
        const int around[4][3][2] = {{{-1, -1}, {0, -1}, {-1, 0}}, {{1, -1}, {0, -1}, {1, 0}},
                                     {{1, 1}, {0, 1}, {1, 0}}, {{-1, 1}, {0, 1}, {-1, 0}}};
        // Corners in the order top-left, top-right, bottom-right, bottom-left. In set 0 the cell
        // left of the left arm, (1, 3) in its square, holds 24: its two right corners touch the
        // area cell (2, 3) and its left ones touch none, so the result is 2, 1, 1, 2. In the
        // erasing set the same place gives 1, 2, 2, 1.
        std::vector<int> want;
        for (const auto& corner : around) {
          bool a = erasing;
          for (const auto& d : corner) {
            bool isArea = area(cx + d[0], cy + d[1]);
            // One neighbour is enough to decide a corner: an area cell makes it the area's in a
            // grown set, an erased cell makes it the ground's in the erasing set.
            if (erasing ? !isArea : isArea) a = !erasing;
          }
          want.push_back(a ? 1 : 2);
        }
        EXPECT_EQ(set.at(v), want) << "tile " << v << " at (" << cx << ", " << cy << ")";
        // One bit for each of the eight pieces: base + 18 to base + 25 in a grown set, 2 to 9 in
        // the erasing set. Set 0's piece 24 sets bit 6. Without the check for 0xFF below, a piece
        // missing from the map would go untested unnoticed.
        seen |= 1 << (v - (erasing ? 2 : growBases[k] + 18));
      }
    EXPECT_EQ(seen, 0xFF) << "every border and corner piece met";
  }
}

// ---- reading every form of layer data ----------------------------------------------------------

namespace {

// Standard base64 with padding: three bytes make four digits, and a short last group is filled up
// with '='. The single byte 1 gives the digits 0 and 16 and two signs of padding, "AQ==".
std::string Base64(const Bytes& b) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (size_t i = 0; i < b.size(); i += 3) {
    uint32_t v = b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
    s += digits[v >> 18 & 63];
    s += digits[v >> 12 & 63];
    s += i + 1 < b.size() ? digits[v >> 6 & 63] : '=';
    s += i + 2 < b.size() ? digits[v & 63] : '=';
  }
  return s;
}

// zlib (gzip 0) or gzip (gzip 1) of b.
Bytes Deflate(const Bytes& b, bool gzip) {
  z_stream z;
  memset(&z, 0, sizeof z);
  // A window size of 15 bits writes the zlib wrapper; adding 16 asks zlib for a gzip wrapper
  // instead.
  deflateInit2(&z, 9, Z_DEFLATED, gzip ? 16 + 15 : 15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound depends on the settings made by deflateInit2, so it comes after it. The buffer
  // holds the worst case, which lets one deflate call with Z_FINISH write the whole stream.
  Bytes out(deflateBound(&z, b.size()) + 64);
  z.next_in = const_cast<Bytef*>(b.data());
  z.avail_in = (uInt)b.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  // avail_out is now the unused part of the buffer; cutting it off leaves exactly the compressed
  // bytes.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// Tiled packs layer data as 32-bit little-endian ids before compression and base64; 256 becomes
// the bytes 0, 1, 0, 0.
Bytes Le32(const std::vector<uint32_t>& ids) {
  Bytes b;
  for (uint32_t v : ids)
    for (int k = 0; k < 4; k++) b.push_back((uint8_t)(v >> (8 * k)));
  return b;
}

// A comma stands between the numbers but not after the last, so the same text also serves as the
// contents of a JSON array. The line break after 128 numbers is mere white space.
std::string Csv(const std::vector<uint32_t>& ids) {
  std::string s;
  for (size_t i = 0; i < ids.size(); i++) s += (i ? (i % 128 == 0 ? ",\n" : ",") : "") + std::to_string(ids[i]);
  return s;
}

// The gids of a map of tiles, firstgid given.
std::vector<uint32_t> Gids(const Bytes& cells, uint32_t firstGid) {
  // Turns the map's column order into the layer's row order. TiledTileOf serves in this direction
  // too, because exchanging row and column is its own inverse: 1 becomes 16 and 16 becomes 1.
  std::vector<uint32_t> ids(16384);
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 128; x++) ids[y * 128 + x] = (uint32_t)TiledTileOf(cells[x * 128 + y]) + firstGid;
  return ids;
}

// Wraps layer data in a minimal map. The layer keeps its 128 x 128 whatever mapAttrs says, so a
// case can vary the map's size alone. The tileset named here is not written to disk; the ids are
// resolved from firstgid.
std::string TmxAround(const std::string& data, const std::string& mapAttrs = "width=\"128\" height=\"128\"",
                      const std::string& tilesets = "<tileset firstgid=\"1\" source=\"t.tsx\"/>") {
  return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" " + mapAttrs + " tilewidth=\"16\" tileheight=\"16\">" +
         tilesets + "<layer id=\"1\" name=\"a\" width=\"128\" height=\"128\">" + data + "</layer></map>";
}
// An object layer stands before the given layer, so a reader that simply took the first layer
// would fail.
std::string TmjAround(const std::string& layer, const std::string& mapAttrs = "\"width\":128,\"height\":128",
                      const std::string& tilesets = "[{\"firstgid\":1,\"source\":\"t.tsj\"}]") {
  return "{" + mapAttrs + ",\"tilewidth\":16,\"tileheight\":16,\"orientation\":\"orthogonal\",\"tilesets\":" + tilesets +
         ",\"layers\":[{\"type\":\"objectgroup\",\"objects\":[]}," + layer + "]}";
}

// Four 64 x 64 chunks of the gids: the map as an infinite map of chunks.
template <typename F>
std::string Chunks(const std::vector<uint32_t>& ids, F chunk) {
  // Builds the chunks left to right, then top to bottom, and leaves their text form to the
  // callback. The chunk at (64, 64) starts with id 64 * 128 + 64 = 8256.
  std::string s;
  for (int cy = 0; cy < 128; cy += 64)
    for (int cx = 0; cx < 128; cx += 64) {
      std::vector<uint32_t> part;
      for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) part.push_back(ids[(cy + y) * 128 + cx + x]);
      s += chunk(cx, cy, part);
    }
  return s;
}

// One way of storing the same ids; kind tells ReadTiledBytes whether the text is XML or JSON, as
// there is no file name to go by.
struct FormCase {
  const char* name;
  int kind;
  std::function<std::string(const std::vector<uint32_t>&)> file;  // from the gids (firstgid 1)
};

}  // namespace

TEST(TiledMap, ReadsEveryLayerDataFormTiledWrites) {
  // The inner lambda captures by value because it runs after xmlB64 has returned. An empty
  // compression leaves the attribute out, where the JSON form below writes an empty string; the
  // white space around the base64 text must be skipped by the reader.
  auto xmlB64 = [](const char* compression, std::function<Bytes(const Bytes&)> pack) {
    return [=](const std::vector<uint32_t>& ids) {
      return TmxAround(std::string("<data encoding=\"base64\"") + (*compression ? std::string(" compression=\"") + compression + "\"" : "") +
                       ">\n   " + Base64(pack(Le32(ids))) + "\n  </data>");
    };
  };
  auto jsonB64 = [](const char* compression, std::function<Bytes(const Bytes&)> pack) {
    return [=](const std::vector<uint32_t>& ids) {
      return TmjAround(std::string("{\"type\":\"tilelayer\",\"width\":128,\"height\":128,\"encoding\":\"base64\",\"compression\":\"") +
                       compression + "\",\"data\":\"" + Base64(pack(Le32(ids))) + "\"}");
    };
  };
  auto same = [](const Bytes& b) { return b; };
  auto zlib = [](const Bytes& b) { return Deflate(b, false); };
  auto gzip = [](const Bytes& b) { return Deflate(b, true); };
  const FormCase cases[] = {
      {"XML CSV", tiledXml, [](auto& ids) { return TmxAround("<data encoding=\"csv\">\n" + Csv(ids) + "\n</data>"); }},
      {"XML base64", tiledXml, xmlB64("", same)},
      {"XML base64 zlib", tiledXml, xmlB64("zlib", zlib)},
      {"XML base64 gzip", tiledXml, xmlB64("gzip", gzip)},
      {"XML tile elements", tiledXml,
       [](auto& ids) {
         // An empty cell is written as a tile element without a gid, which must read as 0.
         std::string s = "<data>";
         for (uint32_t v : ids) s += v ? "<tile gid=\"" + std::to_string(v) + "\"/>" : "<tile/>";
         return TmxAround(s + "</data>");
       }},
      {"XML in a group", tiledXml,
       [](auto& ids) {
         // Starts from a plain map and puts a group around its layer, so the reader has to look
         // inside groups. The place of the closing tag is searched after the first insertion,
         // which has shifted the text.
         std::string t = TmxAround("<data encoding=\"csv\">" + Csv(ids) + "</data>");
         size_t at = t.find("<layer");
         t.insert(at, "<group id=\"5\" name=\"g\"><objectgroup id=\"6\"/>");
         t.insert(t.find("</map>"), "</group>");
         return t;
       }},
      {"XML infinite, chunks", tiledXml,
       [](auto& ids) {
         // The map's 30 x 20 is not 128 x 128 on purpose: for an infinite map the chunks'
         // positions count and the size must not cause a refusal. Each chunk's text ends in a
         // comma, which must not count as one more id.
         return TmxAround("<data encoding=\"csv\">" + Chunks(ids, [](int x, int y, const std::vector<uint32_t>& p) {
                            return "<chunk x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                                   "\" width=\"64\" height=\"64\">\n" + Csv(p) + ",\n</chunk>";
                          }) + "</data>",
                          "width=\"30\" height=\"20\" infinite=\"1\"");
       }},
      {"JSON array", tiledJson,
       [](auto& ids) { return TmjAround("{\"type\":\"tilelayer\",\"width\":128,\"height\":128,\"data\":[" + Csv(ids) + "]}"); }},
      {"JSON base64", tiledJson, jsonB64("", same)},
      {"JSON base64 zlib", tiledJson, jsonB64("zlib", zlib)},
      {"JSON base64 gzip", tiledJson, jsonB64("gzip", gzip)},
      {"JSON infinite, chunks of base64 zlib", tiledJson,
       [](auto& ids) {
         // The callback puts a comma before each chunk except the one at (0, 0), which comes
         // first. Each chunk is compressed as a stream of its own.
         std::string chunks = Chunks(ids, [](int x, int y, const std::vector<uint32_t>& p) {
           return std::string(x || y ? "," : "") + "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                  ",\"width\":64,\"height\":64,\"data\":\"" + Base64(Deflate(Le32(p), false)) + "\"}";
         });
         return TmjAround("{\"type\":\"tilelayer\",\"encoding\":\"base64\",\"compression\":\"zlib\",\"chunks\":[" + chunks + "]}",
                          "\"width\":30,\"height\":20,\"infinite\":true");
       }},
  };
  ResetEditorState();
  FillEveryKind();
  Bytes cells = MapBytes();
  std::vector<uint32_t> ids = Gids(cells, 1);
  // Element 3 is cell (3, 0), row by row; in the map's column order below, the same cell is 3 *
  // 128.
  ids[3] = 0;  // an empty cell is tile 0
  Bytes want = cells;
  want[3 * 128] = 0;
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.file(ids);
    // Refilled for each form, so that cells left by the previous one cannot make this one pass.
    memset(map_data, 0x77, sizeof map_data);
    Report r = ReadTiledBytes((const uint8_t*)text.data(), text.size(), c.kind);
    EXPECT_EQ(r.result, 1) << ReportEnglish(r);
    EXPECT_TRUE(MapBytes() == want);
  }
  // Chunks that leave cells out leave them tile 0; ids count from the first tileset's firstgid.
  std::string partial = TmxAround("<data encoding=\"csv\"><chunk x=\"16\" y=\"32\" width=\"2\" height=\"1\">0,300</chunk></data>",
                                  "width=\"30\" height=\"20\" infinite=\"1\"", "<tileset firstgid=\"100\" source=\"a.tsx\"/>");
  memset(map_data, 0x77, sizeof map_data);
  ASSERT_EQ(ReadTiledBytes((const uint8_t*)partial.data(), partial.size(), tiledXml).result, 1);
  // The chunk starts at (16, 32) with an empty cell, so 300 belongs to (17, 32). Less the firstgid
  // 100 it is Tiled's tile 200, row 12 and column 8 of the image, which is sheet tile 8 * 16 + 12
  // = 140.
  Bytes expect(16384, 0);
  expect[17 * 128 + 32] = (uint8_t)TiledTileOf(300 - 100);
  EXPECT_TRUE(MapBytes() == expect);
}

// ---- refusals ----------------------------------------------------------------------------------

namespace {

// The file is a function, so large inputs such as the 64 MiB one are built when their own test
// runs and not while the table is set up.
struct RefusalCase {
  const char* name;
  const char* ext;
  std::function<std::string()> file;
  const char* message;  // the message box's text
};

std::vector<uint32_t> Ones() { return std::vector<uint32_t>(16384, 1); }
// Fixes the map at 128 x 128, so a wrong number of ids is a fault of the data and not of the size.
std::string CsvTmx(std::vector<uint32_t> ids, const std::string& tilesets = "<tileset firstgid=\"1\" source=\"t.tsx\"/>") {
  return TmxAround("<data encoding=\"csv\">" + Csv(ids) + "</data>", "width=\"128\" height=\"128\"", tilesets);
}
// Works on its own copy and returns it, so calls can be nested to alter several cells.
std::vector<uint32_t> With(std::vector<uint32_t> ids, int x, int y, uint32_t v) {
  ids[y * 128 + x] = v;
  return ids;
}
std::string B64Json(const Bytes& packed, const char* compression) {
  return TmjAround(std::string("{\"type\":\"tilelayer\",\"width\":128,\"height\":128,\"encoding\":\"base64\",\"compression\":\"") +
                   compression + "\",\"data\":\"" + Base64(packed) + "\"}");
}

// Where several cells are at fault, the first in row order is named: (9, 70) before (100, 71), and
// (4, 2) before the flipped (5, 2). The top four bits of an id are Tiled's flip and rotation
// flags. Limits are met closely: id 257 with firstgid 1 is tile 256, one past the last; 16385 ids
// unpack to 65540 bytes where the cells need 65536; 4294967296 is one more than 32 bits hold.
const std::vector<RefusalCase> refusals = {
    {"FlippedCell", "tmx", [] { return CsvTmx(With(With(Ones(), 9, 70, 0x80000005u), 100, 71, 0x20000001u)); },
     "セル（9, 70）のタイルが反転または回転しています。反転・回転したタイルは読めません。"},
    {"HexRotatedCell", "tmx", [] { return CsvTmx(With(Ones(), 0, 127, 0x10000001u)); },
     "セル（0, 127）のタイルが反転または回転しています。反転・回転したタイルは読めません。"},
    {"IdPastTheSheet", "tmx", [] { return CsvTmx(With(Ones(), 127, 3, 257)); },
     "セル（127, 3）のタイル番号がシートの256タイルを超えています。"},
    {"SecondTilesetsId", "tmx",
     [] { return CsvTmx(With(With(Ones(), 4, 2, 300), 5, 2, 0x80000001u), "<tileset firstgid=\"1\" source=\"a.tsx\"/><tileset firstgid=\"257\" source=\"b.tsx\"/>"); },
     "セル（4, 2）のタイルが最初のタイルセットのものではありません。"},
    {"IdBelowFirstGid", "tmx", [] { return CsvTmx(With(Ones(), 2, 0, 1), "<tileset firstgid=\"5\" source=\"a.tsx\"/>"); },
     "セル（0, 0）のタイルが最初のタイルセットのものではありません。"},
    {"NoTileset", "tmj", [] { return TmjAround("{\"type\":\"tilelayer\",\"data\":[" + Csv(With(std::vector<uint32_t>(16384, 0), 6, 1, 3)) + "]}", "\"width\":128,\"height\":128", "[]"); },
     "セル（6, 1）のタイルが最初のタイルセットのものではありません。"},
    {"OtherSize", "tmx", [] { return TmxAround("<data encoding=\"csv\">" + Csv(std::vector<uint32_t>(64 * 64, 1)) + "</data>", "width=\"64\" height=\"64\""); },
     "マップの大きさが128×128ではありません。"},
    {"HugeSize", "tmj", [] { return TmjAround("{\"type\":\"tilelayer\",\"data\":[1]}", "\"width\":1e300,\"height\":99999999999999999999999"); },
     "マップの大きさが128×128ではありません。"},
    {"ChunkOutside", "tmx",
     [] { return TmxAround("<data encoding=\"csv\"><chunk x=\"-16\" y=\"0\" width=\"16\" height=\"16\">" + Csv(std::vector<uint32_t>(256, 1)) + "</chunk></data>", "width=\"30\" height=\"20\" infinite=\"1\""); },
     "無限マップのチャンクが128×128の範囲の外にあります。"},
    {"ChunkPastTheEdge", "tmj",
     [] { return TmjAround("{\"type\":\"tilelayer\",\"chunks\":[{\"x\":120,\"y\":0,\"width\":16,\"height\":1,\"data\":[" + Csv(std::vector<uint32_t>(16, 1)) + "]}]}", "\"width\":30,\"height\":20,\"infinite\":true"); },
     "無限マップのチャンクが128×128の範囲の外にあります。"},
    {"ZstdLayer", "tmj", [] { return B64Json(Le32(Ones()), "zstd"); },
     "このレイヤーデータの形式は読めません（CSV、base64、zlib、gzipのみ）。"},
    {"CountShort", "tmx", [] { return CsvTmx(std::vector<uint32_t>(16383, 1)); },
     "ファイルが壊れています。レイヤーデータが不正か、数がセルの数と合いません。"},
    {"CsvNumberTooLarge", "tmx", [] { std::string t = CsvTmx(Ones()); t.replace(t.find(">1,") + 1, 1, "4294967296"); return t; },
     "ファイルが壊れています。レイヤーデータが不正か、数がセルの数と合いません。"},
    {"TruncatedZlib", "tmj", [] { Bytes z = Deflate(Le32(Ones()), false); z.resize(z.size() / 2); return B64Json(z, "zlib"); },
     "ファイルが壊れています。レイヤーデータが不正か、数がセルの数と合いません。"},
    {"ZlibBomb", "tmj", [] { return B64Json(Deflate(Bytes(64 << 20, 0), false), "zlib"); },
     "ファイルが壊れています。圧縮されたレイヤーデータがセルに必要な量を超えて展開されます。"},
    {"GzipOneIdTooMany", "tmx",
     [] { std::vector<uint32_t> ids = Ones(); ids.push_back(1); return TmxAround("<data encoding=\"base64\" compression=\"gzip\">" + Base64(Deflate(Le32(ids), true)) + "</data>"); },
     "ファイルが壊れています。圧縮されたレイヤーデータがセルに必要な量を超えて展開されます。"},
    {"DeepNesting", "tmj", [] { return std::string(100000, '[') + std::string(100000, ']'); }, "ファイルの入れ子が深すぎます。"},
    {"TruncatedJson", "tmj", [] { std::string t = TmjAround("{\"type\":\"tilelayer\",\"data\":[" + Csv(Ones()) + "]}"); return t.substr(0, t.size() / 2); },
     "ファイルが壊れています。Tiledのマップとして読めません。"},
    {"TruncatedXml", "tmx", [] { std::string t = CsvTmx(Ones()); return t.substr(0, t.size() - 20); },
     "ファイルが壊れています。Tiledのマップとして読めません。"},
    {"NotAMap", "tmx", [] { return std::string("<?xml version=\"1.0\"?><tileset name=\"x\"/>"); },
     "ファイルが壊れています。Tiledのマップとして読めません。"},
    {"NoTileLayer", "tmj", [] { return std::string("{\"width\":128,\"height\":128,\"layers\":[{\"type\":\"imagelayer\"}]}"); }, "タイルレイヤーがありません。"},
    {"Empty", "tmx", [] { return std::string(); }, "ファイルが壊れています。Tiledのマップとして読めません。"},
    {"TooLarge", "tmj", [] { return std::string(tiledFileLimit + 1, ' '); }, "ファイルが大きすぎます。"},
};

class TiledRefusal : public testing::TestWithParam<RefusalCase> {};

}  // namespace

// LOAD in map mode: the message, the open dialog again (cancelled), the map as it was.
TEST_P(TiledRefusal, MessageNamesTheFaultAndTheWindowsMapStays) {
  const RefusalCase& c = GetParam();
  StartWindow();
  HeadlessKey('M');
  // The key is handled only when the queue is dispatched, so the mode is checked and the map
  // filled after this.
  Dispatch();
  ASSERT_EQ(mapMode, 1);
  FillEveryKind();
  Bytes before = MapBytes();
  std::string path = TempDir() + "/bad." + c.ext;
  std::string text = c.file();
  WriteBytes(path, Bytes(text.begin(), text.end()));
  HeadlessQueueQuestionChoice(1);  // the map's changes are not to be saved
  HeadlessQueueDialogAnswer(path);
  // The refusal brings the open dialog back, and the empty answer cancels it. The answers are
  // taken in the order queued and must be ready before the click is dispatched.
  HeadlessQueueDialogAnswer("");
  HeadlessClick(idLoad);
  Dispatch();
  // Exactly one box: the message itself, with nothing added by the cancelled second dialog.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.message);
  EXPECT_TRUE(MapBytes() == before);
}

// The names become parts of test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TiledRefusal, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// The window's SAVE and LOAD in map mode take a Tiled map by its extension, and the command line
// opens one into the map.
TEST(TiledMap, WindowSavesAndLoadsTiledMapsByTheirExtension) {
  // Goes through the buttons and dialogs instead of calling the Tiled functions, so it covers the
  // choice of format, which here rests on the extension of the path alone.
  StartWindow();
  HeadlessKey('M');
  Dispatch();
  FillEveryKind();
  Bytes cells = MapBytes();
  std::string dir = TempDir();
  for (const char* ext : kinds) {
    SCOPED_TRACE(ext);
    std::string path = dir + "/w." + ext;
    HeadlessQueueDialogAnswer(path);
    HeadlessClick(idSave);
    Dispatch();
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    ASSERT_TRUE(FileExists(dir + (strcmp(ext, "tmx") == 0 ? "/w.tsx" : "/w.tsj")));
    ASSERT_TRUE(FileExists(dir + "/w-sheet.png"));
    // Ensures that the comparison at the end of the round sees cells that came from the file.
    memset(map_data, 0, sizeof map_data);
    HeadlessQueueQuestionChoice(1);  // the cleared map is not to be saved
    HeadlessQueueDialogAnswer(path);
    HeadlessClick(idLoad);
    Dispatch();
    // The question about saving is answered from its own queue and is not listed as a message box,
    // so an empty list means that neither the save nor the load reported anything.
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_TRUE(MapBytes() == cells);
  }
}
