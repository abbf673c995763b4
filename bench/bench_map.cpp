// The map view's paint at the smallest and largest zoom, against a memcpy of the 256 x 256 x 4
// bytes it covers; each run reports its time as a ratio to that copy ("vs_memcpy").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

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

// Seconds per memcpy of the view's bytes, the reference of every figure.
double MemcpySeconds() {
  static std::vector<uint32_t> from(viewBytes / 4, 0x123456), to(viewBytes / 4);
  const int rounds = 2000;
  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++) {
    from[r % from.size()] = (uint32_t)r;
    memcpy(to.data(), from.data(), viewBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

void BM_MapReferenceMemcpy(benchmark::State& state) {
  std::vector<uint32_t> from(viewBytes / 4, 0x123456), to(viewBytes / 4);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), viewBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)viewBytes);
}
BENCHMARK(BM_MapReferenceMemcpy);

void BM_MapDrawView(benchmark::State& state) {
  ResetEditorState();
  MakeSheet(0);
  for (int i = 0; i < 65536; i++) ChrSheet[i] = (uint32_t)(i * 2654435761u) & 0xF0F0F0;
  for (int i = 0; i < 16384; i++) map_data[i] = (uint8_t)(i * 31 + i / 128);
  HWND hwnd = MakeBenchWindow();
  mapMode = 1;
  mapZoom = (uint8_t)state.range(0);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  double reference = MemcpySeconds();
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    DrawMapView(dc);
    benchmark::ClobberMemory();
  }
  double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                (double)state.iterations();
  EndPaint(hwnd, &ps);
  state.counters["vs_memcpy"] = each / reference;
  ResetEditorState();
}
BENCHMARK(BM_MapDrawView)->Arg(4)->Arg(32);

}  // namespace
