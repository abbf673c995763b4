// The map view's paint at the smallest and largest zoom, against a memcpy of the 256 x 256 x 4
// bytes it covers in the same run; the label names that reference.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "bench/reference.h"
#include "map/map.h"
#include "platform/win.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

const size_t viewBytes = 256 * 256 * 4;

LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeBenchWindow() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = PlainWindowProc;
  wc.lpszClassName = "MapBenchWindow";
  RegisterClass(&wc);
  return CreateWindow("MapBenchWindow", "map", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                      nullptr, nullptr);
}

void Map_MemcpyReference(benchmark::State& state) { MemcpyReference(state, viewBytes); }
BENCHMARK(Map_MemcpyReference);

void Map_DrawView(benchmark::State& state) {
  ResetEditorState();
  MakeSheet(0);
  for (int i = 0; i < 65536; i++) ChrSheet[i] = (uint32_t)(i * 2654435761u) & 0xF0F0F0;
  for (int i = 0; i < 16384; i++) map_data[i] = (uint8_t)(i * 31 + i / 128);
  HWND hwnd = MakeBenchWindow();
  mapMode = 1;
  mapZoom = (uint8_t)state.range(0);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  for (auto _ : state) {
    DrawMapView(dc);
    benchmark::ClobberMemory();
  }
  EndPaint(hwnd, &ps);
  state.SetLabel("vs Map_MemcpyReference <= 5");
  ResetEditorState();
}
BENCHMARK(Map_DrawView)->Arg(4)->Arg(32);

}  // namespace
