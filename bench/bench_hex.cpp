// Speed of the hex panel's text: the largest sheet square (zoom 2) and the largest map window
// (mapZoom 4), each beside a plain byte copy of as many bytes as the text holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

// A sheet that uses all sixteen entries in short runs, like drawn tiles.
void MakeBusySheet() {
  ResetEditorState();
  MakeSheet(Pal[0]);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = Pal[(x / 3 + y * 5 + (x ^ y) / 7) % 16];
  curIndex = 4;
}

void MakeBusyMap() {
  ResetEditorState();
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)(x * 3 + y * 7);
  mapZoom = 4;
}

// The reference: a byte-by-byte copy of n bytes.
void CopyBytes(benchmark::State& state, size_t n) {
  std::vector<char> src(n, 'x'), dst(n);
  for (auto _ : state) {
    for (size_t i = 0; i < n; i++) dst[i] = src[i];
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}

void BM_HexSheetZoom2(benchmark::State& state) {
  MakeBusySheet();
  for (auto _ : state) {
    FormatSheetHex(0, 0, 2);
    benchmark::DoNotOptimize(textBuf);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)strlen(textBuf));
}

void BM_HexSheetZoom2Copy(benchmark::State& state) {
  MakeBusySheet();
  FormatSheetHex(0, 0, 2);
  CopyBytes(state, strlen(textBuf));
}

void BM_HexMapZoom4(benchmark::State& state) {
  MakeBusyMap();
  for (auto _ : state) {
    FormatMapHex();
    benchmark::DoNotOptimize(textBuf);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)strlen(textBuf));
}

void BM_HexMapZoom4Copy(benchmark::State& state) {
  MakeBusyMap();
  FormatMapHex();
  CopyBytes(state, strlen(textBuf));
}

}  // namespace

BENCHMARK(BM_HexSheetZoom2);
BENCHMARK(BM_HexSheetZoom2Copy);
BENCHMARK(BM_HexMapZoom4);
BENCHMARK(BM_HexMapZoom4Copy);
