// One whole WM_PAINT of the real main window on the Qt backend (offscreen), status texts drawn in
// the real font, against a memcpy of one 640 x 480 frame of 32-bit pixels in the same run. The
// program has its own main: Qt wants its application object before any widget, offscreen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/reference.h"
#include "bench/stroke.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "state/state.h"
#include "platform/core.h"
#include "platform/qt/qt_backend.h"
#include "platform/win.h"

namespace {

const size_t frameBytes = 640 * 480 * 4;

void Qt_FrameMemcpyReference(benchmark::State& state) { MemcpyReference(state, frameBytes); }
BENCHMARK(Qt_FrameMemcpyReference);

// Invalidate the whole client area and paint it at once, as every refresh of the editor does.
void Qt_PaintSheetMode(benchmark::State& state) {
  if (!hwndMain || mapMode != 0) state.SkipWithError("the main window is not up in sheet mode");
  for (auto _ : state) {
    InvalidateRect(hwndMain, nullptr, FALSE);
    UpdateWindow(hwndMain);
    benchmark::ClobberMemory();
  }
  QCoreApplication::processEvents();
  state.SetLabel("offscreen Qt: real glyphs, no flush to a display; vs Qt_FrameMemcpyReference <= 12");
}
BENCHMARK(Qt_PaintSheetMode);

// One pen step of the whole window through the real backend: a mouse move event delivered to
// the main widget as Qt delivers it, the loop dispatching it (the line, the magnifier, the paint
// with the real status texts), and Qt repainting and flushing the changed region to the
// offscreen platform's backing store, with every event processed. The stroke is the headless
// benchmark's (bench/stroke.h): each step at zoom 2 a 32-pixel line over the other ink. What it
// leaves out is the display: on X the flush is a round trip to the server and the server's copy.
void Qt_PenStepSheetFlushed(benchmark::State& state) {
  QWidget* main = QtWidgetOf(hwndMain);
  if (!main || mapMode != 0) {
    state.SkipWithError("the main window is not up in sheet mode");
    return;
  }
  for (int i = 0; i < 4 && magZoom > 2; i++) ZoomCommand(0);
  tool = 0;
  brush = 0;
  if (magZoom != 2 || Pal[1] == Pal[2]) {
    state.SkipWithError("not a pen at zoom 2 with two inks");
    return;
  }
  auto send = [main](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(main->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(main, &event);
  };
  // The loop's turns while messages are queued (not its short wait for more when none is).
  auto settle = [] {
    QCoreApplication::processEvents();
    MSG msg;
    while (PlatformMessagePending() && GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    QCoreApplication::processEvents();
  };
  const int areaX = 10, areaY = 20;
  auto at = [&](int c) { return QPoint(areaX + 20 + 2 * c, areaY + 100); };
  FreshStrokeSteps(
      state,
      [&](int c) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at(c));
        settle();
      },
      [&](int c) {
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at(c));
        settle();
      },
      [&](int c) {
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at(c));
        settle();
      },
      [](int n) { SelectPalRow(n % 2 ? 2 : 1); });
  state.SetLabel("offscreen Qt: flushed to memory, no X round trip; vs Qt_FrameMemcpyReference <= 12");
}
BENCHMARK(Qt_PenStepSheetFlushed);

// A working folder holding copies of the start-up files made by the build.
std::string MakeWorkDir() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("dottario_bench_qt_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* name : {"tool.tpt", "data.bmp"})
    fs::copy_file(fs::path(DOTTARIO_ASSET_DIR) / name, dir / name, fs::copy_options::overwrite_existing);
  return dir.string();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string runtime = (std::filesystem::temp_directory_path() / ("dottario_bench_xdg_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  qputenv("XDG_RUNTIME_DIR", runtime.c_str());
  QApplication application(argc, argv);
  QtApplyLook();

  std::string dir = MakeWorkDir();
  if (chdir(dir.c_str()) != 0) return 1;
  CreateMainWindow(SW_SHOWDEFAULT);
  QCoreApplication::processEvents();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (hwndMain) DestroyWindow(hwndMain);
  QCoreApplication::processEvents();
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(runtime);
  return 0;
}
