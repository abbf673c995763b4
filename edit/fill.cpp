// The sheet flood fill: the scan-line fill of the region of the seed's colour inside a rectangle,
// painted through PlotPoint so that the brush patterns apply.
#include <cstring>

#include "edit/edit.h"
#include "sheet/sheet.h"

// The fill is a nested scan-line fill whose nesting reaches more than 16000 levels on a uniform
// 128 x 128 view, far beyond what the call stack takes. The nesting is kept on an explicit stack
// instead: one frame per pending call, holding what that call keeps across its nested calls (the
// run position k, the row y, the two arming flags and where it resumes). Frames are taken in
// exactly the order the nested calls would be made, so every point is plotted in the same order,
// repetitions included. The target colour and the rectangle are the same for every nested call
// (a nested call starts only at a pixel of the target colour), so they are kept once.

// Every nested call starts at a pixel not yet visited, and on the largest view (128 x 128) the
// nesting measures at most 16256 levels, whatever the picture and brush. The stack has room for
// one frame per sheet pixel; were it ever full, the fill would stop there rather than overrun it.
const int fillStackSize = 65536;

// A paused call in one word: run position k (bits 0-7), row (bits 8-15), the above and below
// flags (bits 16, 17) and where it resumes after its nested call (bit 18).
static uint32_t fillStack[fillStackSize];

enum { resumeBelow = 0, resumeNext = 1 };

static uint32_t PackFrame(int k, int row, int above, int below, int resume) {
  return (uint32_t)k | (uint32_t)row << 8 | (uint32_t)above << 16 | (uint32_t)below << 17 |
         (uint32_t)resume << 18;
}

// The first pixel of sheet row r (rows are stored bottom-up).
static inline uint32_t* RowStart(uint32_t* pixels, int lastRow, int width, int r) {
  return pixels + (lastRow - r) * width;
}

// The steps of one call.
enum { stepEnter, stepPaint, stepBelow, stepNext, stepReturn };

// ---- the solid fill ----------------------------------------------------------------------------
// With the solid brush in sheet mode every pixel the nested fill visits takes the fill colour at
// once, so no pixel of the target colour is ever visited, the visited flags never stop it, and
// what it leaves is the whole region in the colour with exactly the region's flags set; only the
// order of the plots depends on the nesting. When nothing traces that order, a plain span fill
// gives the same sheet and the same flags in a fraction of the time. It starts only when the
// rectangle's flags are all clear, as the caller leaves them; otherwise the nested fill runs.

// Pending span seeds, x in the low byte and y in the high byte. A pixel is pushed at most once
// from the span of the row above it and once from the span below it (a painted pixel never joins
// another span), so the seeds of one fill never outnumber twice the pixels of the rectangle.
static uint16_t spanSeeds[2 * 65536 + 1];

static int RectangleUnvisited(int xmin, int xmax, int ymin, int ymax) {
  int32_t any = 0;
  for (int y = ymin; y < ymax; y++) {
    const int32_t* vis = &VisitMap[y * 256];
    for (int x = xmin; x < xmax; x++) any |= vis[x];
  }
  return any == 0;
}

// The scans below look at eight pixels at a time while the answer cannot change inside them,
// as two 4-pixel vectors (GCC's vector types: SSE2 on x86-64, plain code where there is none),
// and finish pixel by pixel.
typedef uint32_t Pixels4 __attribute__((vector_size(16)));
typedef int32_t Lanes4 __attribute__((vector_size(16)));

// Whether any of the eight pixels from p differs from the target / equals it.
static inline int AnyDiffer8(const uint32_t* p, uint32_t target) {
  Pixels4 a, b;
  memcpy(&a, p, 16);
  memcpy(&b, p + 4, 16);
  Pixels4 d = (a ^ target) | (b ^ target);
  uint64_t w[2];
  memcpy(w, &d, 16);
  return (w[0] | w[1]) != 0;
}

static inline int AnySame8(const uint32_t* p, uint32_t target) {
  Pixels4 a, b;
  memcpy(&a, p, 16);
  memcpy(&b, p + 4, 16);
  Lanes4 e = (a == target) | (b == target);
  uint64_t w[2];
  memcpy(w, &e, 16);
  return (w[0] | w[1]) != 0;
}

// The first i' >= i, below end, whose pixel is not the target; end when there is none.
static inline int SkipTarget(const uint32_t* row, int i, int end, uint32_t target) {
  while (i + 8 <= end && !AnyDiffer8(row + i, target)) i += 8;
  while (i < end && row[i] == target) i++;
  return i;
}

// The first i' >= i, below end, whose pixel is the target; end when there is none.
static inline int SkipOther(const uint32_t* row, int i, int end, uint32_t target) {
  while (i + 8 <= end && !AnySame8(row + i, target)) i += 8;
  while (i < end && row[i] != target) i++;
  return i;
}

// The last i' <= i, not below begin, such that row[i'..i] are all the target (i itself is).
static inline int RunStart(const uint32_t* row, int i, int begin, uint32_t target) {
  while (i - 8 >= begin && !AnyDiffer8(row + i - 8, target)) i -= 8;
  while (i - 1 >= begin && row[i - 1] == target) i--;
  return i;
}

// Pushes one seed, at its first pixel from the left, for every run of target pixels in
// row[l..r]; a run that starts left of l is seeded at l.
static inline int PushRuns(const uint32_t* row, int l, int r, int y, uint32_t target, int top) {
  int i = SkipOther(row, l, r + 1, target);
  while (i <= r) {
    spanSeeds[top++] = (uint16_t)(i | y << 8);
    i = SkipTarget(row, i, r + 1, target);
    i = SkipOther(row, i, r + 1, target);
  }
  return top;
}

static void FillSolidSpans(int x, int y, uint32_t colour, uint32_t target, int xmin, int xmax,
                           int ymin, int ymax) {
  uint32_t* const pixels = ChrSheet;
  const int width = sheetWidth, lastRow = sheetHeight - 1;
  int top = 0;
  spanSeeds[top++] = (uint16_t)(x | y << 8);
  while (top > 0) {
    uint16_t s = spanSeeds[--top];
    int sx = s & 0xFF, sy = s >> 8;
    uint32_t* row = RowStart(pixels, lastRow, width, sy);
    if (row[sx] != target) continue;  // painted since it was pushed
    int l = RunStart(row, sx, xmin, target);
    int r = SkipTarget(row, sx, xmax, target) - 1;
    int32_t* vis = &VisitMap[sy * 256];
    for (int i = l; i <= r; i++) {
      row[i] = colour;
      vis[i] = 1;
    }
    if (sy - 1 >= ymin) top = PushRuns(row + width, l, r, sy - 1, target, top);  // bottom-up rows
    if (sy + 1 <= ymax - 1) top = PushRuns(row - width, l, r, sy + 1, target, top);
  }
}

// The nested fill from seed (x, y) of the target colour, kept on fillStack (see above). With
// solid set the pixels are stored directly instead of through PlotPoint.
static int FillNested(int x, int y, uint32_t colour, uint32_t target, int xmin, int xmax, int ymin,
                      int ymax, int solid) {
  // Plotting changes only pixel values, never the block or its size, so the sheet's layout is
  // read once.
  uint32_t* const pixels = ChrSheet;
  const int width = sheetWidth, lastRow = sheetHeight - 1;
  int depth = 0;
  int k = x, row = y, above = 1, below = 1;
  uint32_t* cur = RowStart(pixels, lastRow, width, row);       // the run's row in the sheet
  int32_t* vis = &VisitMap[row * 256];  // and in the visited flags
  // Each step falls through to the next one; a nested call starts again at stepEnter and a
  // finished call goes on where its caller paused.
  int step = stepEnter;
  for (;;) {
    switch (step) {
      case stepEnter:
        // A new call at seed (k, row): find the right end of its run.
        cur = RowStart(pixels, lastRow, width, row);
        vis = &VisitMap[row * 256];
        while (k + 1 <= xmax - 1 && cur[k + 1] == target) k++;
        above = below = 1;
        if (k < xmin) {
          step = stepReturn;
          continue;
        }
        [[fallthrough]];

      case stepPaint:
        vis[k] = 1;
        if (solid) {
          cur[k] = colour;
        } else {
          PlotPoint(k, row, colour);
        }
        if (row - 1 >= ymin) {
          uint32_t up = cur[k + width];  // rows are stored bottom-up
          if (above == 1 && up == target) {
            above = 0;
            if (vis[k - 256] == 0) {
              if (depth == fillStackSize) return 0;  // see fillStackSize
              fillStack[depth++] = PackFrame(k, row, above, below, resumeBelow);
              row = row - 1;
              step = stepEnter;
              continue;
            }
          } else if (up != target) {
            above = 1;
          }
        }
        [[fallthrough]];

      case stepBelow:
        if (row + 1 <= ymax - 1) {
          uint32_t down = cur[k - width];
          if (below == 1 && down == target) {
            below = 0;
            if (vis[k + 256] == 0) {
              if (depth == fillStackSize) return 0;
              fillStack[depth++] = PackFrame(k, row, above, below, resumeNext);
              row = row + 1;
              step = stepEnter;
              continue;
            }
          } else if (down != target) {
            below = 1;
          }
        }
        [[fallthrough]];

      case stepNext:
        k--;
        if (k >= xmin && cur[k] == target) {
          step = stepPaint;
          continue;
        }
        [[fallthrough]];

      case stepReturn: {
        if (depth == 0) return 0;
        uint32_t f = fillStack[--depth];
        k = (int)(f & 0xFF);
        row = (int)(f >> 8 & 0xFF);
        above = (int)(f >> 16 & 1);
        below = (int)(f >> 17 & 1);
        cur = RowStart(pixels, lastRow, width, row);
        vis = &VisitMap[row * 256];
        step = (f >> 18 & 1) == resumeBelow ? stepBelow : stepNext;
        continue;
      }
    }
  }
}

int FillSheet(int x, int y, uint32_t colour, int xmin, int xmax, int ymin, int ymax) {
  // The visited flags are indexed x + y * 256, so the rectangle must lie in the first 256 x 256
  // pixels of the sheet, and the seed in the rectangle.
  if (!ChrSheet) return -1;
  if (xmin < 0) xmin = 0;
  if (ymin < 0) ymin = 0;
  if (xmax > sheetWidth) xmax = sheetWidth;
  if (ymax > sheetHeight) ymax = sheetHeight;
  if (xmax > sheetSide) xmax = sheetSide;
  if (ymax > sheetSide) ymax = sheetSide;
  if (x < xmin || x >= xmax || y < ymin || y >= ymax) return -1;

  uint32_t target = SheetPixel(x, y);
  if (target == colour) return -1;

  // With the solid brush (and, in the tests' build, nobody tracing the plots), PlotPoint would
  // only store the colour: the fill stores it itself, which spares a call per pixel.
#ifdef DOTTARIO_TEST_SEAMS
  const int solid = brush == 0 && mapMode == 0 && plotTraceOn == 0;
#else
  const int solid = brush == 0 && mapMode == 0;
#endif
  if (solid && RectangleUnvisited(xmin, xmax, ymin, ymax)) {
    FillSolidSpans(x, y, colour, target, xmin, xmax, ymin, ymax);
    return 0;
  }

  return FillNested(x, y, colour, target, xmin, xmax, ymin, ymax, solid);
}
