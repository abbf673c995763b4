// A long random session through the real window procedure on the headless backend: pointer
// gestures in and out of every zone, keys, every command id, file dialogs answered with good,
// broken and missing files, drops, the trackbar, mode switches and animation ticks. After every
// step the state the rest of the editor relies on is checked. Run it under the sanitizer build;
// LeakSanitizer checks the shut-down at process end.
//
// DOTTARIO_SOAK_STEPS sets the number of steps (default a short run), DOTTARIO_SOAK_SEED the
// seed; both are printed, so a failing run can be replayed exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "anim/anim.h"
#include "app/app.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

namespace {

const uint64_t defaultSeed = 20240611;
const long defaultSteps = 20000;

long EnvNumber(const char* name, long fallback) {
  const char* v = getenv(name);
  return v && *v ? strtol(v, nullptr, 0) : fallback;
}

struct Soak {
  std::mt19937_64 rng;
  std::string dir;                 // the file pool
  std::vector<std::string> loads;  // answers and drops for reading
  std::vector<std::string> saves;  // answers for writing
  std::deque<std::string> recent;  // the last steps, for the failure message
  std::vector<uint8_t> goodBmp;    // the template of the broken copies

  explicit Soak(uint64_t seed) : rng(seed) {}

  int R(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(int percent) { return R(0, 99) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[(size_t)R(0, (int)v.size() - 1)]; }

  void Note(const std::string& s) {
    recent.push_back(s);
    if (recent.size() > 24) recent.pop_front();
  }

  // ---- the file pool ---------------------------------------------------------------------------

  void WritePool() {
    std::vector<uint32_t> table16, table256;
    for (int k = 0; k < 16; k++) table16.push_back((uint32_t)(k * 0x0F0D0B) & 0xFFFFFF);
    for (int k = 0; k < 256; k++) table256.push_back((uint32_t)(k * 0x030507) & 0xFFFFFF);
    WriteBytes(dir + "/good24.bmp", MakeBmp(24, 256, 256, [](int x, int y) {
                 return (uint32_t)((x << 16) | (y << 8) | ((x * y) & 0xFF));
               }));
    WriteBytes(dir + "/good8.bmp", MakeBmp(8, 256, 256, [](int x, int y) { return (uint32_t)((x ^ y) & 0xFF); }, table256));
    goodBmp = MakeBmp(4, 256, 256, [](int x, int y) { return (uint32_t)((x / 16 + y / 32) & 15); }, table16);
    WriteBytes(dir + "/good4.bmp", goodBmp);
    WriteBytes(dir + "/topdown4.bmp", MakeBmp(4, 256, 256, [](int x, int) { return (uint32_t)(x & 15); }, table16, true));
    WriteBytes(dir + "/small24.bmp", MakeBmp(24, 17, 9, [](int x, int) { return (uint32_t)x * 0x0A0B0C; }));
    WriteBytes(dir + "/mono.bmp", MakeBmp(1, 256, 256, [](int x, int y) { return (uint32_t)((x + y) & 1); }, {0, 0xFFFFFF}));
    std::vector<uint8_t> half(goodBmp.begin(), goodBmp.begin() + (long)goodBmp.size() / 2);
    WriteBytes(dir + "/truncated.bmp", half);
    std::vector<uint8_t> noise(R(0, 70000));
    for (uint8_t& b : noise) b = (uint8_t)R(0, 255);
    if (noise.size() >= 2) noise[0] = 'B', noise[1] = 'M';
    WriteBytes(dir + "/noise.bmp", noise);
    std::vector<uint8_t> map(16384);
    for (int i = 0; i < 16384; i++) map[i] = (uint8_t)(i * 13 + i / 128);
    WriteBytes(dir + "/good.map", map);
    WriteBytes(dir + "/short.map", std::vector<uint8_t>(map.begin(), map.begin() + 100));
    WriteBytes(dir + "/empty.bin", {});
    WriteBroken();
  }

  // A copy of the 4-bit file with a few bytes changed, mostly in the headers and colour table,
  // sometimes cut short.
  void WriteBroken() {
    std::vector<uint8_t> b = goodBmp;
    int changes = R(1, 6);
    for (int k = 0; k < changes; k++) {
      size_t at = Chance(80) ? (size_t)R(0, 54 + 64 - 1) : (size_t)R(0, (int)b.size() - 1);
      b[at] = Chance(50) ? (uint8_t)R(0, 255) : (uint8_t)(Chance(50) ? 0xFF : 0x00);
    }
    if (Chance(20)) b.resize((size_t)R(0, (int)b.size()));
    WriteBytes(dir + "/broken.bmp", b);
  }

  void MakePool() {
    dir = TempDir();
    WritePool();
    for (const char* n : {"good24.bmp", "good8.bmp", "good4.bmp", "topdown4.bmp", "small24.bmp", "mono.bmp",
                          "truncated.bmp", "noise.bmp", "broken.bmp", "good.map", "short.map", "empty.bin",
                          "missing.bmp"})
      loads.push_back(dir + "/" + n);
    loads.push_back(dir);                      // a folder
    loads.push_back(dir + "/no/such/file.bmp");
    saves = {dir + "/out.bmp", dir + "/out.map", dir + "/out.c", dir + "/out.dat",
             dir + "/good4.bmp", dir + "/good.map",  // written over an input
             dir, dir + "/no/such/out.bmp"};     // cannot be written
  }

  // ---- points in every zone --------------------------------------------------------------------

  void Point(int* x, int* y) {
    switch (R(0, 11)) {
      case 0: case 1: case 2:  // view area, edges included
        *x = R(9, 266), *y = R(19, 276); break;
      case 3:  // sheet view
        *x = R(275, 532), *y = R(19, 276); break;
      case 4:  // tool strip
        *x = R(9, 330), *y = R(319, 352); break;
      case 5:  // palette rows
        *x = R(549, 582), *y = R(19, 276); break;
      case 6: {  // level cells of the three channels
        static const int tops[] = {300, 330, 360};
        *x = R(335, 593), *y = tops[R(0, 2)] + R(-1, 17);
        break;
      }
      case 7:  // the gaps between the view area and the sheet view, and below the view area
        *x = R(266, 275), *y = R(0, 300); break;
      case 8:  // anywhere in the client area
        *x = R(0, headlessClientWidth - 1), *y = R(0, headlessClientHeight - 1); break;
      case 9:  // negative
        *x = R(-2000, 5), *y = R(-2000, 30); break;
      case 10:  // far outside, to the limits of 16 bits
        *x = Chance(50) ? R(-32768, 32767) : (Chance(50) ? -32768 : 32767);
        *y = Chance(50) ? R(-32768, 32767) : (Chance(50) ? -32768 : 32767);
        break;
      default:  // just outside the client area
        *x = R(headlessClientWidth - 2, headlessClientWidth + 40), *y = R(headlessClientHeight - 2, headlessClientHeight + 40);
    }
  }

  // ---- one step --------------------------------------------------------------------------------

  void Command(int id) {
    PostMessage(HeadlessMainWindow(), WM_COMMAND, (WPARAM)(id | (Chance(20) ? R(0, 0xFFFF) << 16 : 0)), 0);
  }

  void QueueLoadAnswers() {
    int n = R(0, 3);
    for (int k = 0; k < n; k++) HeadlessQueueDialogAnswer(Pick(loads));
    HeadlessQueueDialogAnswer("");
  }

  void Step() {
    HWND main = HeadlessMainWindow();
    int x, y, x2, y2;
    char note[160];
    switch (R(0, 19)) {
      case 0: case 1: {  // a drag: press, a few moves, release
        x = R(10, 265), y = R(20, 275);
        int moves = R(0, 6);
        snprintf(note, sizeof note, "drag from (%d,%d), %d moves", x, y, moves);
        HeadlessLeftDown(x, y);
        for (int k = 0; k < moves; k++) {
          Point(&x2, &y2);
          HeadlessMouseMove(x2, y2);
        }
        Point(&x2, &y2);
        HeadlessLeftUp(x2, y2);
        break;
      }
      case 2: case 3:
        Point(&x, &y);
        snprintf(note, sizeof note, "left press (%d,%d)", x, y);
        HeadlessLeftDown(x, y);
        break;
      case 4:
        Point(&x, &y);
        snprintf(note, sizeof note, "left release (%d,%d)", x, y);
        HeadlessLeftUp(x, y);
        break;
      case 5: case 6:
        Point(&x, &y);
        snprintf(note, sizeof note, "move (%d,%d)", x, y);
        HeadlessMouseMove(x, y);
        break;
      case 7:
        Point(&x, &y);
        snprintf(note, sizeof note, "right press (%d,%d)", x, y);
        HeadlessRightDown(x, y);
        break;
      case 8: {  // pointer messages posted raw, past the confinement
        static const UINT msgs[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN};
        UINT m = msgs[R(0, 3)];
        LPARAM l = (LPARAM)(uint32_t)rng();
        snprintf(note, sizeof note, "raw pointer message %#x lParam %#lx", m, (unsigned long)l);
        PostMessage(main, m, (WPARAM)R(0, 0xFFFF), l);
        break;
      }
      case 9: case 10: {
        static const int keys[] = {37, 38, 39, 40, 73, 77, 79};
        int key = Chance(85) ? keys[R(0, 6)] : R(0, 0xFFFF);
        snprintf(note, sizeof note, "key %d", key);
        HeadlessKey(key);
        break;
      }
      case 11: case 12: {
        int id = Chance(95) ? R(0, 40) : 255;
        snprintf(note, sizeof note, "command %d", id);
        if (id == idSave || id == idCSource || id == idChrData) HeadlessQueueDialogAnswer(Chance(70) ? Pick(saves) : "");
        if (id == idLoad) QueueLoadAnswers();
        Command(id);
        break;
      }
      case 13: {
        int id = R(0, 36);
        snprintf(note, sizeof note, "click %d", id);
        if (id == idLoad) QueueLoadAnswers();
        else if (id == idSave || id == idCSource || id == idChrData) HeadlessQueueDialogAnswer(Chance(70) ? Pick(saves) : "");
        HeadlessClick(id);
        break;
      }
      case 14: {
        if (Chance(30)) WriteBroken();
        std::vector<std::string> paths;
        int n = R(1, 3);
        for (int k = 0; k < n; k++) paths.push_back(Pick(loads));
        snprintf(note, sizeof note, "drop %s (+%d)", paths[0].c_str(), n - 1);
        HeadlessDrop(paths);
        break;
      }
      case 15: {
        if (Chance(30)) WriteBroken();
        snprintf(note, sizeof note, "load with answers");
        QueueLoadAnswers();
        Command(idLoad);
        break;
      }
      case 16: {
        int pos = Chance(80) ? R(100, 1100) : R(-5000, 5000);
        snprintf(note, sizeof note, "trackbar %d", pos);
        HeadlessMoveTrackbar(pos);
        break;
      }
      case 17: {  // mode switch, and the animation started or stopped
        int which = R(0, 3);
        snprintf(note, sizeof note, "switch %d", which);
        if (which == 0) HeadlessKey(77);
        if (which == 1) Command(idMap);
        if (which == 2) Command(idAnim);
        if (which == 3) Command(idAnimAdd);
        break;
      }
      case 18: {
        int ms = Chance(70) ? R(0, 1200) : R(0, 100000);
        snprintf(note, sizeof note, "clock +%d ms", ms);
        HeadlessAdvanceClock((DWORD)ms);
        break;
      }
      default: {  // a message the window does not handle
        UINT m = (UINT)R(WM_USER, 0x7FFF);
        snprintf(note, sizeof note, "message %#x", m);
        PostMessage(main, m, (WPARAM)rng(), (LPARAM)rng());
      }
    }
    Note(note);
  }

  // Turns of the real loop until it is idle (AnimTick runs on the idle turns while playing).
  bool RunLoop() {
    int code = 0;
    for (int turns = 0; turns < 100000; turns++) {
      int r = MessageLoopStep(&code);
      if (r < 0) return false;
      if (r == 0) return true;
    }
    ADD_FAILURE() << "the loop never became idle";
    return false;
  }
};

// What every handler may rely on, as a message naming the first broken rule ("" when all hold).
std::string BrokenRule() {
  char s[200];
  if (!chrSheetBlock || !ChrSheet) return "no sheet block";
  if (sheetWidth != 256 || sheetHeight != 256) {
    snprintf(s, sizeof s, "sheet %d x %d", sheetWidth, sheetHeight);
    return s;
  }
  if (!magnifierBlock || !undoBlock || !toolStripBlock) return "a picture block is missing";
  if (magZoom != 2 && magZoom != 4 && magZoom != 8 && magZoom != 16 && magZoom != 32) {
    snprintf(s, sizeof s, "magZoom %d", magZoom);
    return s;
  }
  int side = 256 / magZoom;
  if (viewX0 < 0 || viewX0 >= viewX1 || viewX1 > 256 || viewY0 < 0 || viewY0 >= viewY1 || viewY1 > 256 ||
      viewX1 - viewX0 != side || viewY1 - viewY0 != side || viewX0 % 8 != 0 || viewY0 % 8 != 0) {
    snprintf(s, sizeof s, "view rectangle (%d,%d)-(%d,%d) at magZoom %d", viewX0, viewY0, viewX1, viewY1, magZoom);
    return s;
  }
  if (mapZoom != 4 && mapZoom != 8 && mapZoom != 16 && mapZoom != 32) {
    snprintf(s, sizeof s, "mapZoom %d", mapZoom);
    return s;
  }
  int orgMax = 128 - 256 / mapZoom;
  if (mapOrgX < 0 || mapOrgX > orgMax || mapOrgY < 0 || mapOrgY > orgMax) {
    snprintf(s, sizeof s, "map origin (%d,%d) at mapZoom %d", mapOrgX, mapOrgY, mapZoom);
    return s;
  }
  if (mapCurX < 0 || mapCurX > 127 || mapCurY < 0 || mapCurY > 127) {
    snprintf(s, sizeof s, "map cursor (%d,%d)", mapCurX, mapCurY);
    return s;
  }
  if (mapMode != 0 && mapMode != 1) return "mapMode " + std::to_string(mapMode);
  if (tool < 0 || tool > 4 || brush < 0 || brush > 4) {
    snprintf(s, sizeof s, "tool %d brush %d", tool, brush);
    return s;
  }
  if (viewMode < 0 || viewMode > 2) return "viewMode " + std::to_string(viewMode);
  if (curIndex < 0 || curIndex > 15) return "curIndex " + std::to_string(curIndex);
  if (dragActive != 0 && dragActive != 1) return "dragActive " + std::to_string(dragActive);
  if (animCount < 0 || animCount > animMax) return "animCount " + std::to_string(animCount);
  for (int k = 0; k < animCount; k++) {
    const AnimFrame& f = animFrames[k];
    if (f.x0 < 0 || f.x0 >= f.x1 || f.x1 > 256 || f.y0 < 0 || f.y0 >= f.y1 || f.y1 > 256) {
      snprintf(s, sizeof s, "frame %d is (%d,%d)-(%d,%d)", k, f.x0, f.y0, f.x1, f.y1);
      return s;
    }
  }
  if (clipWidth < 0 || clipWidth > 128) return "clipWidth " + std::to_string(clipWidth);
  if (!memchr(textBuf, 0, textBufSize)) return "the hex text has no end";
  if (animInterval < 100 || animInterval > 1100) return "animInterval " + std::to_string(animInterval);
  return "";
}

}  // namespace

TEST(Soak, RandomSessionKeepsTheStateSound) {
  uint64_t seed = (uint64_t)EnvNumber("DOTTARIO_SOAK_SEED", (long)defaultSeed);
  long steps = EnvNumber("DOTTARIO_SOAK_STEPS", defaultSteps);
  printf("soak: seed %llu, %ld steps (DOTTARIO_SOAK_SEED, DOTTARIO_SOAK_STEPS)\n", (unsigned long long)seed, steps);
  fflush(stdout);

  Soak soak(seed);
  StartWindowIn(MakeStartupDir());
  soak.MakePool();
  ASSERT_EQ(BrokenRule(), "") << "after start-up";

  long mapSteps = 0, playingSteps = 0, dragSteps = 0, messageBoxes = 0;
  for (long step = 0; step < steps; step++) {
    soak.Step();
    ASSERT_TRUE(soak.RunLoop()) << "the window closed at step " << step;
    // One message the window ignores, so that the view rectangle has been re-derived since the
    // last zoom change.
    PostMessage(HeadlessMainWindow(), WM_USER + 1, 0, 0);
    ASSERT_TRUE(soak.RunLoop());
    std::string broken = BrokenRule();
    if (!broken.empty()) {
      std::string last;
      for (const std::string& s : soak.recent) last += "\n  " + s;
      FAIL() << broken << " after step " << step << " (seed " << seed << "); last steps:" << last;
    }
    mapSteps += mapMode;
    playingSteps += animOn && animCount;
    dragSteps += dragActive;
    if (step % 1000 == 999 || step == steps - 1) {
      messageBoxes += (long)HeadlessMessageBoxes().size();
      HeadlessClearMessageBoxes();
      soak.WritePool();
    }
  }

  // How much of the session reached each state, to see that a change of the step mix still
  // goes everywhere.
  printf("soak: %d paints, %zu file dialogs, %ld message boxes; steps in map mode %ld, playing %ld, "
         "in a gesture %ld\n",
         HeadlessPaintCount(), HeadlessDialogs().size(), messageBoxes, mapSteps, playingSteps, dragSteps);

  HeadlessQueueQuestionChoice(1);  // 保存しない, when the close asks about unsaved work
  HeadlessClose();
  EXPECT_FALSE(HeadlessRunUntilIdle()) << "closing ends the loop";
  EXPECT_EQ(chrSheetBlock, nullptr);
  EXPECT_EQ(magnifierBlock, nullptr);
  EXPECT_EQ(undoBlock, nullptr);
  EXPECT_EQ(toolStripBlock, nullptr);
}
