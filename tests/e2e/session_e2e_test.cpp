// A whole working session of the real program under Xvfb, worked through as a user would: drawing
// with every tool and brush, palette levels and swaps, copy and paste, shift, mirror, fill and
// undo, a map built with edge tiles, every kind of file written through the real dialogs and read
// back over unsaved changes (the question before they are lost answered 保存しない), a bitmap
// dropped from another program, and the close of the window.
//
// Every step is replayed at once on the headless backend in this process, with the editor's own
// code: the real window must come to show what the replay shows in every area the editor draws,
// and the real program's files must equal the replay's byte for byte. As both backends share the
// editor, this proves that the real input, dialogs and drop did what the replay's script says. The
// file formats are checked on their own as well: the bitmap against an independent decoder, the
// character data against the bitmap's pixels, the map file against the map cells, and the C
// source by compiling it and comparing its arrays with the other files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/session_util.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

namespace {

struct Point {
  int x, y;
};

// Centre of cell (column, row) of the view area at zoom 16: a sheet pixel of the magnifier from
// the view rectangle's corner, or a map cell of the map view from the map's origin.
Point Cell(int column, int row) { return {18 + 16 * column, 28 + 16 * row}; }
// Cells 0..4 of the tool strip are the tools, 5..9 the brushes.
Point ToolCell(int cell) { return {26 + 32 * cell, 335}; }
Point PaletteRow(int k) { return {566, 28 + 16 * k}; }
// Level cell of a channel (0 red, 1 green, 2 blue).
Point LevelCell(int channel, int level) { return {344 + 16 * level, 308 + 30 * channel}; }
// Sheet pixel (x, y) of the sheet view.
Point SheetView(int x, int y) { return {276 + x, 20 + y}; }

// The cells from one view cell to another, one step at a time, both ends included.
std::vector<Point> CellPath(int c0, int r0, int c1, int r1) {
  std::vector<Point> path;
  for (int c = c0, r = r0;;) {
    path.push_back(Cell(c, r));
    if (c == c1 && r == r1) return path;
    c += (c1 > c) - (c1 < c);
    r += (r1 > r) - (r1 < r);
  }
}

struct ButtonPlace {
  int id, x, y, width, height;
};
const ButtonPlace buttonPlaces[] = {
    {idUndo, 10, 278, 64, 32},           {idFlipTopBottom, 104, 368, 80, 22},
    {idFlipLeftRight, 104, 390, 80, 22}, {idCopy, 184, 368, 80, 22},
    {idPaste, 184, 390, 80, 22},         {idSave, 104, 420, 80, 26},
    {idLoad, 184, 420, 80, 26},          {idCSource, 570, 430, 60, 20},
    {idChrData, 670, 430, 60, 20},
};

ButtonPlace PlaceOf(int id) {
  if (id >= idPalSwap0 && id < idPalSwap0 + 16) return {id, 650, 20 + 16 * (id - idPalSwap0), 16, 16};
  for (const ButtonPlace& b : buttonPlaces)
    if (b.id == id) return b;
  ADD_FAILURE() << "no place for button " << id;
  return {id, 0, 0, 1, 1};
}

// The areas of the client that the editor draws itself, half-open: they hold the same pixels in
// both backends. (Texts are left out: each backend renders them with its own font.)
struct Area {
  const char* name;
  int x0, y0, x1, y1;
};
const Area drawnAreas[] = {
    {"view area", 9, 19, 266, 276},   {"sheet view", 275, 19, 533, 277},
    {"palette", 545, 20, 588, 295},   {"level bars", 336, 300, 593, 377},
    {"tool strip", 10, 320, 330, 367},
};

// The replay's framebuffer, rows from the top.
std::vector<uint32_t> ReplayFrame() {
  std::vector<uint32_t> px((size_t)headlessClientWidth * headlessClientHeight);
  for (int y = 0; y < headlessClientHeight; y++)
    for (int x = 0; x < headlessClientWidth; x++) px[(size_t)y * headlessClientWidth + x] = HeadlessPixel(x, y);
  return px;
}

// Where a capture first differs from the replay's frame in the drawn areas, or "" when it shows
// the same.
std::string Difference(const Shot& s, const std::vector<uint32_t>& expected) {
  if (s.width < 593 || s.height < 377) return "no capture of the window";
  for (const Area& a : drawnAreas)
    for (int y = a.y0; y < a.y1; y++)
      for (int x = a.x0; x < a.x1; x++) {
        uint32_t want = expected[(size_t)y * headlessClientWidth + x];
        if (s.At(x, y) != want) {
          char text[160];
          snprintf(text, sizeof text, "%s at (%d, %d) shows %06X where the replay shows %06X", a.name, x, y,
                   s.At(x, y), want);
          return text;
        }
      }
  return "";
}

size_t FileSize(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  return size < 0 ? 0 : (size_t)size;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// The session on both backends: each step is done on the replay first, then on the real program,
// which must then come to show the replay's frame. After the first step that goes wrong the rest
// are skipped, as they build on it.
struct Session {
  RunningEditor real;
  std::string realDir, replayDir;
  bool broken = false;

  std::string Real(const std::string& name) const { return realDir + "/" + name; }
  std::string Replay(const std::string& name) const { return replayDir + "/" + name; }

  bool Fail(const std::string& what, const std::string& why) {
    ADD_FAILURE() << what << ": " << why;
    broken = true;
    return false;
  }

  // Waits until the real window shows the replay's frame.
  bool Shows(const std::string& what) {
    HeadlessRunUntilIdle();
    std::vector<uint32_t> expected = ReplayFrame();
    std::string diff;
    WaitForShot(real, [&](const Shot& s) { return (diff = Difference(s, expected)).empty(); });
    if (diff.empty()) return true;
    // Both frames are left beside the real program's files for looking at.
    HeadlessSaveFrame(Real("replay_frame.bmp").c_str());
    RunCommand("import -silent -window " + real.window + " " + Quoted(Real("real_frame.png")));
    return Fail(what, diff);
  }

  void Xdotool(const std::string& args) { RunCommand("xdotool " + args); }
  std::string At(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y + real.clientTop); }

  // A left click in the client area (outside the controls).
  void Press(const std::string& what, Point p) {
    if (broken) return;
    HeadlessMouseMove(p.x, p.y);
    HeadlessLeftDown(p.x, p.y);
    HeadlessLeftUp(p.x, p.y);
    Xdotool("mousemove --window " + real.window + " " + At(p) + " click 1");
    Shows(what);
  }

  // A drawing gesture: press at the first point, a pointer move to each further point, release
  // at the last. The real window is followed after every message, so no move is merged with the
  // next one.
  void Drag(const std::string& what, const std::vector<Point>& path) {
    if (broken) return;
    HeadlessMouseMove(path[0].x, path[0].y);
    HeadlessLeftDown(path[0].x, path[0].y);
    Xdotool("mousemove --window " + real.window + " " + At(path[0]) + " mousedown 1");
    if (!Shows(what + ", press")) return;
    for (size_t i = 1; i < path.size(); i++) {
      HeadlessMouseMove(path[i].x, path[i].y);
      Xdotool("mousemove --window " + real.window + " " + At(path[i]));
      if (!Shows(what + ", move " + std::to_string(i))) return;
    }
    HeadlessLeftUp(path.back().x, path.back().y);
    Xdotool("mouseup 1");
    Shows(what + ", release");
  }

  void Key(const std::string& what, const std::string& keyName, int virtualKey) {
    if (broken) return;
    HeadlessKey(virtualKey);
    KeyPress(real, keyName);
    Shows(what);
  }

  void ClickButton(int id) {
    ButtonPlace b = PlaceOf(id);
    ClickAt(real, b.x + b.width / 2, b.y + b.height / 2);
  }

  void Button(const std::string& what, int id) {
    if (broken) return;
    HeadlessClick(id);
    ClickButton(id);
    Shows(what);
  }

  // The question before unsaved work is lost, answered 保存しない on the real box: Tab from the
  // default 保存 to the next button, then space.
  bool AnswerNotSaved(const std::string& what) {
    std::string box =
        RunCommand("timeout 10 xdotool search --sync --onlyvisible --name '^確認$' 2>/dev/null | head -1");
    if (box.empty()) return Fail(what, "no question before the unsaved work is replaced");
    Xdotool("windowfocus --sync " + box + " 2>/dev/null; xdotool key Tab space");
    return true;
  }

  // A button whose file dialog is answered with a file of the session's folder; asked first
  // (notSaved), the question is answered 保存しない.
  void Dialog(const std::string& what, int id, const char* title, const std::string& name, bool notSaved = false) {
    if (broken) return;
    if (notSaved) HeadlessQueueQuestionChoice(1);
    HeadlessQueueDialogAnswer(Replay(name));
    HeadlessClick(id);
    HeadlessRunUntilIdle();
    ClickButton(id);
    if (notSaved && !AnswerNotSaved(what)) return;
    if (!AnswerFileDialog(title, Real(name))) {
      Fail(what, std::string("the dialog \"") + title + "\" did not take the name");
      return;
    }
    Shows(what);
  }

  // A save through its dialog: the real program's file must equal the replay's.
  void SaveAs(const std::string& what, int id, const std::string& name) {
    Dialog(what, id, saveDialogTitle, name);
    if (broken) return;
    std::vector<uint8_t> want = ReadBytes(Replay(name));
    if (want.empty()) {
      Fail(what, "the replay wrote no " + name);
      return;
    }
    // Files are written whole and renamed into place, so a file of the right size is complete.
    for (int waited = 0; FileSize(Real(name)) != want.size() && waited < 5000; waited += 100) SleepMs(100);
    if (ReadBytes(Real(name)) != want) Fail(what, name + " differs from the replay's");
  }

  // A drop over unsaved changes of the sheet: the question that comes first answered 保存しない.
  void Drop(const std::string& what, const std::string& name, Point p) {
    if (broken) return;
    HeadlessQueueQuestionChoice(1);
    HeadlessDrop({Replay(name)});
    std::string why;
    if (!session::DropFile(real, p.x, p.y, Real(name), &why)) {
      Fail(what, why);
      return;
    }
    if (!AnswerNotSaved(what)) return;
    Shows(what);
  }
};

// Pixels of the sheet view in a capture that differ from a sheet, leaving out the outline that
// marks the view rectangle (x0, x1, y0, y1) one pixel around it.
int SheetViewDifferences(const Shot& shot, const std::vector<uint32_t>& sheet, int x0, int x1, int y0, int y1) {
  if (shot.width < 532 || shot.height < 276) return -1;
  int wrong = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      bool across = x >= x0 - 1 && x <= x1, down = y >= y0 - 1 && y <= y1;
      bool outline = (across && (y == y0 - 1 || y == y1)) || (down && (x == x0 - 1 || x == x1));
      if (!outline) wrong += shot.At(276 + x, 20 + y) != sheet[y * 256 + x];
    }
  return wrong;
}

// One drawing row: a tool and a brush from the tool strip, a palette row, and a gesture in the
// magnifier (view cells at zoom 16).
struct DrawingRow {
  const char* what;
  int tool, brush, paletteRow;
  std::vector<Point> path;
};

// Sheet pixels (x, y) with x < 128 as the character data file lays them out, from their palette
// indices, with the current index written as 0 and index 0 as the current index.
std::vector<uint8_t> CharacterData(const std::vector<int>& index, int current) {
  std::vector<uint8_t> out(16384, 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 128; x++) {
      int e = index[y * 256 + x];
      int d = e == current ? 0 : e == 0 ? current : e;
      int t = (x / 16) * 16 + y / 16;
      int b = ((y % 16) / 8) * 2 + (x % 16) / 8;
      size_t at = (size_t)t * 128 + b * 32 + (y % 8) * 4 + (x % 8) / 2;
      out[at] |= (uint8_t)(x % 2 == 0 ? d << 4 : d);
    }
  return out;
}

TEST(SessionEndToEnd, AWholeSessionOfDrawingMappingSavingAndLoading) {
  Session s;
  s.realDir = TempDir();
  s.replayDir = TempDir();
  std::string assets = getenv("DOTTARIO_BIN") ? getenv("DOTTARIO_BIN") : "";
  assets = assets.substr(0, assets.find_last_of('/') + 1);
  for (const char* name : {"tool.tpt", "data.bmp"}) {
    std::vector<uint8_t> bytes = ReadBytes(assets + name);
    ASSERT_FALSE(bytes.empty()) << "no " << name << " beside the program";
    WriteBytes(s.Real(name), bytes);
    WriteBytes(s.Replay(name), bytes);
  }
  StartWindowIn(s.replayDir);
  StartEditor(s.real, s.realDir);
  ASSERT_FALSE(s.real.window.empty());
  s.Shows("start-up");

  // ---- drawing: every tool, every brush ----
  const DrawingRow drawing[] = {
      {"pen, even checkerboard", 0, 1, 5, {Cell(1, 1), Cell(3, 1), Cell(6, 1), Cell(6, 4), Cell(2, 5)}},
      {"line, odd checkerboard", 1, 2, 9, {Cell(0, 6), Cell(7, 8), Cell(15, 9)}},
      {"filled box, solid brush", 2, 0, 12, {Cell(2, 9), Cell(5, 12), Cell(8, 15)}},
      {"box outline, three of four", 3, 3, 13, {Cell(9, 2), Cell(14, 7)}},
      {"fill inside the box, one of four", 4, 4, 14, {Cell(5, 12)}},
  };
  for (const DrawingRow& row : drawing) {
    s.Press(std::string(row.what) + ": tool", ToolCell(row.tool));
    s.Press(std::string(row.what) + ": brush", ToolCell(5 + row.brush));
    s.Press(std::string(row.what) + ": colour", PaletteRow(row.paletteRow));
    s.Drag(row.what, row.path);
  }

  // ---- palette: levels of the pen's colour, then a swap ----
  s.Press("select the pen's colour", PaletteRow(5));
  s.Press("red level 3", LevelCell(0, 3));
  s.Press("green level 10", LevelCell(1, 10));
  s.Press("blue level 15", LevelCell(2, 15));
  if (!s.broken) {
    ResizeWindow(s.real, 760, 453);
    Shot wide = WaitForShot(s.real, [](const Shot& shot) { return shot.width == 760; });
    EXPECT_EQ(wide.width, 760);
    EXPECT_EQ(wide.height, 453);
    // The swap buttons stand right of the first client area; widened, each shows its face.
    for (int k = 0; k < 16 && wide.width == 760; k++) {
      int nonWhite = 0;
      for (int y = 20 + 16 * k; y < 36 + 16 * k; y++)
        for (int x = 650; x < 666; x++) nonWhite += wide.At(x, y) != 0xFFFFFF;
      EXPECT_GT(nonWhite, 16) << "swap button " << k << " is not shown";
    }
    s.Shows("window widened");
  }
  s.Button("swap palette entries 5 and 10", idPalSwap0 + 10);

  // ---- the block: copy, paste elsewhere, shift, mirror, fill, undo ----
  s.Button("copy", idCopy);
  s.Press("view to (192, 96)", SheetView(200, 100));
  s.Button("paste", idPaste);
  s.Key("shift left", "Left", 37);
  s.Key("shift up", "Up", 38);
  s.Key("shift up again", "Up", 38);
  s.Key("shift right", "Right", 39);
  s.Key("shift down", "Down", 40);
  s.Key("shift down again", "Down", 40);
  s.Key("shift down a third time", "Down", 40);
  s.Button("flip top to bottom", idFlipTopBottom);
  s.Button("flip left to right", idFlipLeftRight);
  s.Press("fill: tool", ToolCell(4));
  s.Press("fill: solid brush", ToolCell(5));
  s.Press("fill: colour", PaletteRow(2));
  s.Press("fill", Cell(8, 8));
  s.Button("undo the fill", idUndo);

  // ---- the map: tiles with edge tiles, pen, box, fill ----
  const std::string mapName = "session.map";
  s.Key("map mode", "m", 77);
  s.Press("pick tile 17", SheetView(20, 20));
  s.Press("edge tiles on", ToolCell(6));
  s.Press("pen", ToolCell(0));
  s.Press("pen on map cell (2, 2)", Cell(2, 2));
  s.Drag("pen along map row 12", CellPath(2, 12, 6, 12));
  s.Press("box outline", ToolCell(3));
  s.Drag("box from (8, 3) to (13, 9)", {Cell(8, 3), Cell(11, 5), Cell(13, 9)});
  s.Press("pick tile 64", SheetView(68, 4));
  s.Press("fill tool", ToolCell(4));
  s.Press("fill inside the box", Cell(10, 6));
  s.SaveAs("save the map", idSave, mapName);
  if (!s.broken) {
    // The file is the map row by row; the map is held column by column.
    std::vector<uint8_t> file = ReadBytes(s.Real(mapName));
    ASSERT_EQ(file.size(), 16384u);
    int wrong = 0;
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) wrong += file[y * 128 + x] != map_data[x * 128 + y];
    EXPECT_EQ(wrong, 0) << "map file cells that differ from the map";
    // A centre placed on empty ground grows its four borders; the fill reached inside the box.
    struct {
      int x, y, tile;
    } known[] = {{2, 2, 17}, {1, 2, 24}, {3, 2, 25}, {2, 1, 22}, {2, 3, 23}, {1, 1, 0}, {10, 6, 64}, {127, 127, 0}};
    for (const auto& k : known) EXPECT_EQ(file[k.y * 128 + k.x], k.tile) << "map cell " << k.x << "," << k.y;
  }
  s.Button("undo the map fill", idUndo);
  s.Dialog("load the map back", idLoad, openDialogTitle, mapName, true);
  s.SaveAs("export C source", idCSource, "session.c");
  s.SaveAs("export character data", idChrData, "session.dat");
  int exportedIndex = curIndex;
  s.Key("sheet mode", "m", 77);
  s.SaveAs("save the bitmap", idSave, "session.bmp");
  std::vector<uint32_t> savedSheet = SheetFromTop();
  int viewLeft = viewX0, viewRight = viewX1, viewTop = viewY0, viewBottom = viewY1;
  auto sheetViewShowsSavedSheet = [&](const char* what) {
    if (s.broken) return;
    EXPECT_EQ(SheetViewDifferences(Capture(s.real), savedSheet, viewLeft, viewRight, viewTop, viewBottom), 0)
        << what << ": sheet view pixels that differ from the saved sheet";
  };

  // ---- the bitmap read back: by LOAD after a change, and by a drop after another ----
  s.Press("filled box: tool", ToolCell(2));
  s.Drag("cover the view", {Cell(0, 0), Cell(15, 15)});
  s.Dialog("load the bitmap back", idLoad, openDialogTitle, "session.bmp", true);
  sheetViewShowsSavedSheet("loaded");
  s.Press("colour 3", PaletteRow(3));
  s.Drag("cover the view again", {Cell(0, 0), Cell(15, 15)});
  s.Drop("drop the bitmap", "session.bmp", SheetView(128, 128));
  sheetViewShowsSavedSheet("dropped");

  // ---- the close request ends the program with status 0 ----
  if (!s.broken) {
    ASSERT_TRUE(session::SendCloseRequest(s.real.window));
    int status = -2;
    ASSERT_TRUE(session::WaitForExit(s.real.pid, 20000, &status)) << "the program did not end on the close request";
    EXPECT_EQ(status, 0);
    HeadlessClose();
    EXPECT_FALSE(HeadlessRunUntilIdle()) << "the replay did not end on the close request";
  }
  ResetEditorState();
  if (s.broken) return;

  // ---- the files on their own ----
  // The bitmap: header fields, and the picture as an independent decoder reads it.
  std::vector<uint8_t> bmp = ReadBytes(s.Real("session.bmp"));
  ASSERT_EQ(bmp.size(), 32886u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), 32886u);
  EXPECT_EQ(Le32(bmp, 10), 118u);
  EXPECT_EQ(Le32(bmp, 14), 40u);
  EXPECT_EQ(Le32(bmp, 18), 256u);
  EXPECT_EQ(Le32(bmp, 22), 256u);
  EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 4);
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++)
    table[k] = (uint32_t)bmp[56 + 4 * k] << 16 | (uint32_t)bmp[55 + 4 * k] << 8 | bmp[54 + 4 * k];
  std::vector<int> index(65536);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      uint8_t byte = bmp[118 + (255 - y) * 128 + x / 2];
      index[y * 256 + x] = x % 2 == 0 ? byte >> 4 : byte & 15;
    }
  RunCommand("convert " + Quoted(s.Real("session.bmp")) + " -depth 8 rgb:" +
             Quoted(s.Real("decoded.rgb")));
  std::vector<uint8_t> decoded = ReadBytes(s.Real("decoded.rgb"));
  ASSERT_EQ(decoded.size(), 65536u * 3) << "ImageMagick did not read the bitmap";
  int wrong = 0;
  for (int i = 0; i < 65536; i++) {
    uint32_t seen = (uint32_t)decoded[3 * i] << 16 | (uint32_t)decoded[3 * i + 1] << 8 | decoded[3 * i + 2];
    wrong += seen != savedSheet[i] || table[index[i]] != savedSheet[i];
  }
  EXPECT_EQ(wrong, 0) << "bitmap pixels that differ from the saved sheet";

  // The character data: the left half of the bitmap's pixels, tile by tile, exchanged.
  EXPECT_EQ(ReadBytes(s.Real("session.dat")), CharacterData(index, exportedIndex));

  // The C source compiles, and its arrays are the character data, the map file and the palette.
  std::vector<uint8_t> source = ReadBytes(s.Real("session.c"));
  int lines = 0, bareFeeds = 0;
  for (size_t i = 0; i < source.size(); i++)
    if (source[i] == '\n') {
      lines++;
      bareFeeds += i == 0 || source[i - 1] != '\r';
    }
  EXPECT_EQ(lines, 775);
  EXPECT_EQ(bareFeeds, 0);
  WriteBytes(s.Real("arrays.c"), [] {
    std::string c =
        "#include <stdio.h>\n"
        "#include \"session.c\"\n"
        "int main(int argc, char** argv) {\n"
        "  FILE* f = fopen(argv[1], \"wb\");\n"
        "  fwrite(cChrBg, 1, sizeof cChrBg, f);\n"
        "  fclose(f);\n"
        "  f = fopen(argv[2], \"wb\");\n"
        "  fwrite(map_data, 1, sizeof map_data, f);\n"
        "  fclose(f);\n"
        "  for (int i = 0; i < 16; i++) printf(\"%03lX \", (unsigned long)Pal[i]);\n"
        "  return argc == 3 && sizeof Pal / sizeof Pal[0] == 16 ? 0 : 1;\n"
        "}\n";
    return std::vector<uint8_t>(c.begin(), c.end());
  }());
  std::string compiled = RunCommand("cd " + Quoted(s.realDir) +
                                    " && cc -w -o arrays arrays.c 2>&1 && echo compiled");
  ASSERT_NE(compiled.find("compiled"), std::string::npos) << compiled;
  std::string palette = RunCommand("cd " + Quoted(s.realDir) + " && ./arrays chr.bin map.bin");
  EXPECT_EQ(ReadBytes(s.Real("chr.bin")), ReadBytes(s.Real("session.dat")));
  EXPECT_EQ(ReadBytes(s.Real("map.bin")), ReadBytes(s.Real(mapName)));
  std::string wantPalette;
  for (int j = 0; j < 16; j++) {
    int k = j == exportedIndex ? 0 : j == 0 ? exportedIndex : j;
    char token[8];
    snprintf(token, sizeof token, "%X%X%X ", table[k] >> 20 & 15, table[k] >> 12 & 15, table[k] >> 4 & 15);
    wantPalette += token;
  }
  EXPECT_EQ(palette, wantPalette);
}

}  // namespace
