// Speed of the hex panel's text: the largest sheet square (zoom 2) and the largest map window
// (mapZoom 4), each beside two copies of as many bytes as the text holds: memcpy, and a copy one
// byte at a time. The label of a timed benchmark names its references, "vs <name>", each with the
// largest ratio to it that we accept where there is one ("<= 8"); scripts/bench reads it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/reference.h"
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

size_t SheetTextBytes() {
  MakeBusySheet();
  FormatSheetHex(0, 0, 2);
  return strlen(textBuf);
}

size_t MapTextBytes() {
  MakeBusyMap();
  FormatMapHex();
  return strlen(textBuf);
}

// A copy that really moves one byte per step. Left to itself the compiler turns the loop into
// 16- or 32-byte vector moves, which is a memcpy under another name; vectorizing is switched off
// for this function alone so that it stays the byte loop it reads as.
__attribute__((noinline, optimize("no-tree-vectorize"))) void ByteLoopCopy(char* dst, const char* src,
                                                                          size_t n) {
  for (size_t i = 0; i < n; i++) dst[i] = src[i];
}

void ByteLoop(benchmark::State& state, size_t n) {
  std::vector<char> src(n, 'x'), dst(n);
  for (auto _ : state) {
    ByteLoopCopy(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}

void Hex_SheetZoom2(benchmark::State& state) {
  MakeBusySheet();
  for (auto _ : state) {
    FormatSheetHex(0, 0, 2);
    benchmark::DoNotOptimize(textBuf);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)strlen(textBuf));
  state.SetLabel("vs Hex_SheetZoom2_ByteLoopReference <= 8; vs Hex_SheetZoom2_MemcpyReference <= 32");
}

void Hex_SheetZoom2_ByteLoopReference(benchmark::State& state) { ByteLoop(state, SheetTextBytes()); }
void Hex_SheetZoom2_MemcpyReference(benchmark::State& state) { MemcpyReference(state, SheetTextBytes()); }

void Hex_MapZoom4(benchmark::State& state) {
  MakeBusyMap();
  for (auto _ : state) {
    FormatMapHex();
    benchmark::DoNotOptimize(textBuf);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)strlen(textBuf));
  state.SetLabel("vs Hex_MapZoom4_ByteLoopReference <= 8; vs Hex_MapZoom4_MemcpyReference <= 12");
}

void Hex_MapZoom4_ByteLoopReference(benchmark::State& state) { ByteLoop(state, MapTextBytes()); }
void Hex_MapZoom4_MemcpyReference(benchmark::State& state) { MemcpyReference(state, MapTextBytes()); }

}  // namespace

BENCHMARK(Hex_SheetZoom2);
BENCHMARK(Hex_SheetZoom2_ByteLoopReference);
BENCHMARK(Hex_SheetZoom2_MemcpyReference);
BENCHMARK(Hex_MapZoom4);
BENCHMARK(Hex_MapZoom4_ByteLoopReference);
BENCHMARK(Hex_MapZoom4_MemcpyReference);
