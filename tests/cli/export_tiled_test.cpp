// dottario-export's Tiled maps beside the window's: the window saves its map as .tmj and .tmx in
// map mode, the program writes the same map, tileset and image bytes from the same sheet and map,
// reads a Tiled map with --map, names the tileset with --tileset, and refuses a Tiled map it
// cannot read without writing anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Runs dottario-export with args (each quoted), its standard error into err; the exit status.
int ExportTiled(const std::vector<std::string>& args, std::string* err) {
  const char* program = getenv("DOTTARIO_EXPORT");
  if (!program || !*program) {
    ADD_FAILURE() << "DOTTARIO_EXPORT is not set";
    return -1;
  }
  std::string io = TempDir();
  std::string line = std::string("'") + program + "'";
  for (const std::string& a : args) line += " '" + a + "'";
  int status = system((line + " >'" + io + "/out' 2>'" + io + "/err'").c_str());
  Bytes e = ReadBytes(io + "/err");
  *err = std::string(e.begin(), e.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Key(int key) {
  HeadlessKey(key);
  Dispatch();
}

// A map of tiles from both halves of the sheet, some edge pieces among them.
void SomeCells() {
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)((x * 7 + y * 13) % 256);
  brush = 1;
  curTile = 33;
  PlaceTile(60, 60);
  brush = 0;
}

}  // namespace

TEST(ExportTiled, WritesTheWindowsTiledMapTilesetAndImageBytes) {
  std::string dir = TempDir(), mine = TempDir();
  std::string sheet = dir + "/art.bmp";
  WriteBytes(sheet, MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 16 * 5 + y / 16 + x % 3) % 16); },
                            {0x000000, 0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xF00000, 0x00F000, 0x0000F0,
                             0xF0F000, 0x00F0F0, 0xF000F0, 0x808080, 0x404040, 0xC0C0C0, 0xFFFFFF}));
  StartWindow();
  HeadlessQueueDialogAnswer(sheet);
  HeadlessClick(idLoad);
  Dispatch();
  Key('M');
  SomeCells();
  std::string map = dir + "/cells.map";
  for (const char* ext : {"map", "tmj", "tmx"}) {
    HeadlessQueueDialogAnswer(dir + "/level." + ext);
    HeadlessClick(idSave);
    Dispatch();
  }
  ASSERT_TRUE(HeadlessMessageBoxes().empty());
  const char* files[] = {"level.tmj", "level.tsj", "level.tmx", "level.tsx", "level-sheet.png"};

  // From the map file, and from each Tiled map the window wrote, the same five files.
  for (const char* input : {"level.map", "level.tmj", "level.tmx"}) {
    SCOPED_TRACE(input);
    std::filesystem::remove_all(mine);
    std::filesystem::create_directories(mine);
    std::string err;
    ASSERT_EQ(ExportTiled({"--map", dir + "/" + input, "-o", mine + "/level.tmj", "-o", mine + "/level.tmx", sheet}, &err), 0) << err;
    EXPECT_EQ(err, "");
    for (const char* f : files) {
      Bytes want = ReadBytes(dir + "/" + f);
      ASSERT_FALSE(want.empty()) << f;
      EXPECT_TRUE(ReadBytes(mine + "/" + f) == want) << f << " differs";
    }
  }

  // --tileset names the tileset, as a path from the map's folder; its image is named after it.
  std::filesystem::create_directories(mine + "/sets");
  std::string err;
  ASSERT_EQ(ExportTiled({"--map", dir + "/level.map", "--tileset", "sets/field.tsx", "-o", mine + "/b.tmj", sheet}, &err), 0) << err;
  EXPECT_TRUE(ReadBytes(mine + "/sets/field-sheet.png") == ReadBytes(dir + "/level-sheet.png"));
  Bytes ts = ReadBytes(dir + "/level.tsx"), field = ReadBytes(mine + "/sets/field.tsx");
  std::string want(ts.begin(), ts.end());
  want.replace(want.find("name=\"level\""), 12, "name=\"field\"");
  want.replace(want.find("level-sheet.png"), 15, "field-sheet.png");
  EXPECT_EQ(std::string(field.begin(), field.end()), want);
  Bytes b = ReadBytes(mine + "/b.tmj");
  EXPECT_NE(std::string(b.begin(), b.end()).find("\"source\":\"sets/field.tsx\""), std::string::npos);
}

TEST(ExportTiled, RefusedMapsAndNamesWriteNothing) {
  std::string dir = TempDir();
  std::string sheet = dir + "/art.bmp";
  WriteBytes(sheet, MakeBmp(4, 256, 256, [](int x, int) { return (uint32_t)(x / 16); },
                            std::vector<uint32_t>(16, 0x102030)));
  std::string bad = dir + "/bad.tmx";
  std::string csv;
  for (int i = 0; i < 16384; i++) csv += i ? ",1" : "1";
  csv.replace(csv.size() - 1, 1, "2147483650");  // flipped horizontally, the last cell
  std::string text = "<map width=\"128\" height=\"128\"><tileset firstgid=\"1\" source=\"t.tsx\"/><layer><data encoding=\"csv\">" +
                     csv + "</data></layer></map>";
  WriteBytes(bad, Bytes(text.begin(), text.end()));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--map", bad, "-o", dir + "/o.tmj", sheet}, 1,
       "dottario-export: " + bad + ": cell (127, 127): flipped or rotated tile\n"},
      {{"--tileset", "t.png", "-o", dir + "/o.tmj", sheet}, 2,
       "dottario-export: --tileset t.png: not a .tsj or .tsx name (see dottario-export --help)\n"},
      {{"-o", dir + "/o.tmj", "-o", dir + "/o-sheet.png", sheet}, 2,
       "dottario-export: " + dir + "/o-sheet.png: the same file as output " + dir + "/o-sheet.png (see dottario-export --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::string err;
    EXPECT_EQ(ExportTiled(c.args, &err), c.status);
    EXPECT_EQ(err, c.err);
    EXPECT_FALSE(FileExists(dir + "/o.tmj"));
    EXPECT_FALSE(FileExists(dir + "/o-sheet.png"));
  }
}
