// One pen step of the whole window on the headless backend: the pointer move during a pen
// gesture, the line it draws, the refresh that follows (the magnifier in sheet mode; the map
// window's hex text set into the panel in map mode) and the paint of the client area. It leaves
// out what a display costs: the glyphs of the status texts (recorded, not drawn), the widgets and
// the flush; the Qt benchmark's Qt_PenStepSheetFlushed has them. The reference is a memcpy of one
// 640 x 480 frame of 32-bit pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/layout.h"
#include "bench/reference.h"
#include "bench/stroke.h"
#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

namespace {

const size_t frameBytes = 640 * 480 * 4;

void Window_FrameMemcpyReference(benchmark::State& state) { MemcpyReference(state, frameBytes); }
BENCHMARK(Window_FrameMemcpyReference);

// The view area's top-left corner in client coordinates.
const int areaX = 10, areaY = 20;

// The headless window's pointer as a stroke drives it, each event through the queue and the
// window procedure like a real one. A move that did not paint the window is counted: the figure
// would measure less than it says.
struct HeadlessPen {
  int unpainted = 0;
  void Press(int dx, int dy) {
    HeadlessLeftDown(areaX + dx, areaY + dy);
    HeadlessRunUntilIdle();
  }
  void Move(int dx, int dy) {
    int before = HeadlessPaintCount();
    HeadlessMouseMove(areaX + dx, areaY + dy);
    HeadlessRunUntilIdle();
    unpainted += HeadlessPaintCount() == before;
  }
  void Release(int dx, int dy) {
    HeadlessLeftUp(areaX + dx, areaY + dy);
    HeadlessRunUntilIdle();
  }
};

template <class Ink, class Check>
void HeadlessStroke(benchmark::State& state, const StrokeGrid& g, Ink ink, Check inked) {
  HeadlessPen pen;
  bool checked = false, whole = true;
  FreshStrokeSteps(
      state, g, [&](int x, int y) { pen.Press(x, y); }, [&](int x, int y) { pen.Move(x, y); },
      [&](int x, int y) { pen.Release(x, y); },
      [&](int n) {
        // The untimed pass is over when the first timed ink is taken: it must have covered the
        // whole stroke, or the stroke is not where the steps think it is.
        if (n == 1 && !checked) {
          checked = true;
          whole = inked();
        }
        ink(n);
      });
  if (!whole) state.SkipWithError("the stroke did not cover the rows of the view area");
  if (pen.unpainted) state.SkipWithError("a step did not paint");
}

// The two palette rows whose colours the sheet-mode stroke puts down, one over the other.
void SheetInk(int n) { SelectPalRow(n % 2 ? 2 : 1); }

// Sheet mode at magZoom 2: each step is a 32-pixel line (2 client pixels per sheet pixel), 31 of
// its pixels of the other ink.
void Window_PenStepSheet(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  for (int i = 0; i < 4 && magZoom > 2; i++) ZoomCommand(0);
  tool = 0;
  brush = 0;
  if (magZoom != 2 || mapMode != 0 || Pal[1] == Pal[2]) state.SkipWithError("not a sheet-mode pen at zoom 2 with two inks");
  StrokeGrid g = {viewAreaSide / 2, 2};
  int last = (StrokePoints(g) - 1) * strokeStep;
  HeadlessStroke(state, g, SheetInk, [&] {
    for (int y = 0; y < g.cells; y++)
      for (int x = 0; x <= last; x++)
        if (ChrSheet[(sheetHeight - 1 - (viewY0 + y)) * sheetWidth + viewX0 + x] != Pal[1]) return false;
    return true;
  });
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference <= 16");
}
BENCHMARK(Window_PenStepSheet);

// Map mode at mapZoom 4: each step places 32 tiles along a line (31 of them over the other tile),
// writes the map window's hex text, sets it into the panel and repaints.
void Window_PenStepMap(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  HeadlessClick(idMap);
  HeadlessRunUntilIdle();
  for (int i = 0; i < 4 && mapZoom > 4; i++) ZoomCommand(0);
  tool = 0;
  brush = 0;
  if (mapMode != 1 || mapZoom != 4) state.SkipWithError("not a map-mode pen at zoom 4");
  StrokeGrid g = {viewAreaSide / 4, 4};
  int last = (StrokePoints(g) - 1) * strokeStep;
  HeadlessStroke(
      state, g, [](int n) { curTile = n % 2 ? 2 : 1; },
      [&] {
        for (int y = 0; y < g.cells; y++)
          for (int x = 0; x <= last; x++)
            if (map_data[(mapOrgX + x) * 128 + mapOrgY + y] != 1) return false;
        return true;
      });
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference <= 20");
}
BENCHMARK(Window_PenStepMap);

// One whole repaint of the window in sheet mode, without the text drawing of a real font (the
// headless backend records the texts); the Qt benchmark times it with the real text.
void Window_PaintSheetHeadless(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  int paintsBefore = HeadlessPaintCount();
  for (auto _ : state) {
    InvalidateRect(hwndMain, nullptr, FALSE);
    UpdateWindow(hwndMain);
    benchmark::ClobberMemory();
  }
  if (HeadlessPaintCount() - paintsBefore < (int)state.iterations()) state.SkipWithError("a repaint did not paint");
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference");
}
BENCHMARK(Window_PaintSheetHeadless);

}  // namespace
